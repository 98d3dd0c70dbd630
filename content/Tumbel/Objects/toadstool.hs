<?xml version="1.0" encoding="UTF-8"?>
<!-- A toadstool: water that enters its cap turns into acid water; fluid passes through it. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-2.000000 -0.250000"/>
      <Point pos="-1.500000 1.200000"/>
      <Point pos="0.000000 2.000000"/>
      <Point pos="1.500000 1.200000"/>
      <Point pos="2.000000 -0.250000"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tumbel/Sprites/obj_toadstool.xml" pos="0 0" angle="0" gridSize="4 4"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="toadstool"/>
  </DefaultProperties>
</InteractiveObject>
