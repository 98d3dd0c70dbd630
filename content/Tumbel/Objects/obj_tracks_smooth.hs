<?xml version="1.0" encoding="UTF-8"?>
<!-- The track under an object whose motor path is read as smooth curves (anchor, two
     control points, next anchor): one textured strip; fluids pass through it. -->
<InteractiveObject>
  <DefaultProperties>
    <Property name="Type" value="pipe"/>
    <Property name="PipeType" value="smooth"/>
    <Property name="PipeWidth" value="0.6"/>
    <Property name="Smooth_SegmentsPerCurve" value="16"/>
    <Property name="Smooth_Texture" value="/Tumbel/Textures/track_smooth.png"/>
    <Property name="GenerateCollision" value="0"/>
    <Property name="FluidsCollide" value="0"/>
    <Property name="IgnoreInEditorObjectSelect" value="1"/>
  </DefaultProperties>
</InteractiveObject>
