<?xml version="1.0" encoding="UTF-8"?>
<!-- A flip switch: water landing in the lever's cup (shape 0, the trigger) throws it for good.
     Acid removes the cup; the housing (shape 1) stays. Main sprite 0 is the lever, main
     sprite 1 the gear; the housing is a background sprite. Shapes are wound clockwise. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-1.800000 1.000000"/>
      <Point pos="-1.800000 2.000000"/>
      <Point pos="0.600000 2.000000"/>
      <Point pos="0.600000 1.000000"/>
    </Shape>
    <Shape>
      <Point pos="-1.800000 -2.000000"/>
      <Point pos="-1.800000 0.600000"/>
      <Point pos="1.800000 0.600000"/>
      <Point pos="1.800000 -2.000000"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tumbel/Sprites/obj_switch_base.xml" pos="0 0" angle="0" gridSize="4 4" isBackground="yes"/>
    <Sprite filename="/Tumbel/Sprites/obj_switch_flip.xml" pos="0 0" angle="0" gridSize="4 4" drawLayer="mid"/>
    <Sprite filename="/Tumbel/Sprites/obj_gear.xml" pos="1.4 -1.4" angle="0" gridSize="1.2 1.2" drawLayer="front"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="switch"/>
    <Property name="SwitchType" value="flip"/>
    <Property name="MainPieceIndex" value="0"/>
    <Property name="GearIndex" value="1"/>
    <Property name="SpoutCollisionIndex" value="0"/>
  </DefaultProperties>
</InteractiveObject>
