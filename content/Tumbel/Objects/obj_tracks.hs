<?xml version="1.0" encoding="UTF-8"?>
<!-- The track the level lays under an object that moves along a straight-legged motor
     path: a thin rail drawn as a repeating texture, that fluids pass through. -->
<InteractiveObject>
  <DefaultProperties>
    <Property name="Type" value="pipe"/>
    <Property name="PipeType" value="segmented"/>
    <Property name="PipeWidth" value="0.6"/>
    <Property name="SegmentedSprite_StraightName" value="/Tumbel/Textures/track_rail.png"/>
    <Property name="SegmentedSprite_StraightRepeatStep" value="2.0"/>
    <Property name="SegmentedSpritesAreForeground" value="0"/>
    <Property name="SegmentedCorners" value="180:-, 90:/Tumbel/Textures/track_joint"/>
    <Property name="SegmentedSprite_CornerScaleFactor" value="1.6"/>
    <Property name="GenerateCollision" value="0"/>
    <Property name="FluidsCollide" value="0"/>
    <Property name="IgnoreInEditorObjectSelect" value="1"/>
  </DefaultProperties>
</InteractiveObject>
