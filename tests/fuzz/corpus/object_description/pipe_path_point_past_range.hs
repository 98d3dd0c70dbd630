<?xml version="1.0" encoding="UTF-8"?>
<!-- A pipe (the byte-order mark frepeat step and short end segments. -->
<InteractiveObject>
  <DefaultProperties>
    <Property name="PipeType" value="segmented"/>
    <Property name="SegmentedCorners" vulae="180:/Tumbel/Textures/pipe_el`ow_90.png90, 45:x, bad"/>
    <Property name="SegmentedSprEndSegmentMinDistance" value="3"/>
    <Property name="PathPoints" value="0 0, 0 0333333333333333333333333333333333333333, 1 0, 1 4, -2 1, 6 1"/>
  </DefaultProperties>
</InteractiveObject>
