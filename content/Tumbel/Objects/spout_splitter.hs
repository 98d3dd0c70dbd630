<?xml version="1.0" encoding="UTF-8"?>
<!-- A splitter: the fluid that falls into its funnel goes on to its connected spouts
     ("ConnectedSpout0", ...) or, when none takes it, to its first generator. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-2.000000 -0.500000"/>
      <Point pos="-2.000000 1.600000"/>
      <Point pos="2.000000 1.600000"/>
      <Point pos="2.000000 -0.500000"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tumbel/Sprites/obj_spout_splitter.xml" pos="0 0" angle="0" gridSize="4 4"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="spout"/>
    <Property name="SpoutType" value="Splitter"/>
  </DefaultProperties>
</InteractiveObject>
