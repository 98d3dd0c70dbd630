<?xml version="1.0" encoding="UTF-8"?>
<!-- A pipe laid along the level's "PathPoints" (object units, "x y" pairs separated by
     commas). Segmented: one stretched straight sprite per segment and a collar over every
     joint that turns; the corner keys are matched against 180 - turn, so 180 is a straight
     joint (a one-character name draws nothing there). -->
<InteractiveObject>
  <DefaultProperties>
    <Property name="Type" value="pipe"/>
    <Property name="PipeType" value="segmented"/>
    <Property name="PipeWidth" value="1.8"/>
    <Property name="SegmentedSprite_StraightName" value="/Tumbel/Textures/pipes_texture.png"/>
    <Property name="SegmentedCorners" value="180:-, 135:/Tumbel/Textures/pipe_elbow_45, 90:/Tumbel/Textures/pipe_elbow_90"/>
    <Property name="SegmentedSprite_CornerScaleFactor" value="1.4"/>
    <Property name="GenerateCollision" value="1"/>
    <Property name="IgnoreInEditorObjectSelect" value="1"/>
  </DefaultProperties>
</InteractiveObject>
