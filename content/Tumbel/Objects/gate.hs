<?xml version="1.0" encoding="UTF-8"?>
<!-- A gate: a bar that a switch drives along its path; its gear (the last main sprite) turns
     while it moves. Shapes are wound clockwise, so edge normals point out of the object. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-4.000000 -1.000000"/>
      <Point pos="-4.000000 1.000000"/>
      <Point pos="4.000000 1.000000"/>
      <Point pos="4.000000 -1.000000"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tumbel/Sprites/obj_gate.xml" pos="0 0" angle="0" gridSize="8 2"/>
    <Sprite filename="/Tumbel/Sprites/obj_gear.xml" pos="3 0" angle="0" gridSize="1.8 1.8" drawLayer="front"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="object"/>
    <Property name="GearIndex" value="1"/>
  </DefaultProperties>
</InteractiveObject>
