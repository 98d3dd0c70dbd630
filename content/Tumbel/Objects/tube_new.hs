<?xml version="1.0" encoding="UTF-8"?>
<!-- The pipe as the editor's object palette offers it: pipe.hs's defaults with a shape to
     pick it by. A pipe replaces shape 0 from its path once it is laid. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-4.000000 -4.000000"/>
      <Point pos="-4.000000 4.000000"/>
      <Point pos="4.000000 4.000000"/>
      <Point pos="4.000000 -4.000000"/>
    </Shape>
  </Shapes>
  <DefaultProperties>
    <Property name="Type" value="pipe"/>
    <Property name="PipeType" value="segmented"/>
    <Property name="PipeWidth" value="1.8"/>
    <Property name="SegmentedSprite_StraightName" value="/Tumbel/Textures/pipes_texture.png"/>
    <Property name="SegmentedCorners" value="180:-, 135:/Tumbel/Textures/pipe_elbow_45, 90:/Tumbel/Textures/pipe_elbow_90"/>
    <Property name="SegmentedSprite_CornerScaleFactor" value="1.4"/>
    <Property name="GenerateCollision" value="1"/>
  </DefaultProperties>
</InteractiveObject>
