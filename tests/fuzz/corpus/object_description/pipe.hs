<?xml version="1.0" encoding="UTF-8"?>
<!-- A pipe (the byte-order mark first picks the pipe row): a segmented path with a
     repeated point, corners, endcaps, a repeat step and short end segments. -->
<InteractiveObject>
  <DefaultProperties>
    <Property name="PipeType" value="segmented"/>
    <Property name="SegmentedCorners" value="180:-, 90:/Tumbel/Textures/pipe_elbow_90, 45:x, bad"/>
    <Property name="SegmentedSpritesAddEndcaps" value="1"/>
    <Property name="SegmentedSprite_StraightRepeatStep" value="2"/>
    <Property name="SegmentedSprite_EndSegmentMinDistance" value="3"/>
    <Property name="PathPoints" value="0 0, 0 0, 1 0, 1 4, -2 1, 6 1"/>
  </DefaultProperties>
</InteractiveObject>
