<?xml version="1.0" encoding="UTF-8"?>
<!-- A momentary switch: water on its button plate (shape 1, the trigger) holds it on until
     the water stops for the timeout. Acid removes the housing's cover (shape 0). Main
     sprite 0 is the housing, 1 the push button (button 0, sliding 2 to 3 units from the
     centre), 2 the gear. Shapes are wound clockwise. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-2.000000 -1.000000"/>
      <Point pos="-2.000000 0.500000"/>
      <Point pos="2.000000 0.500000"/>
      <Point pos="2.000000 -1.000000"/>
    </Shape>
    <Shape>
      <Point pos="-1.000000 0.500000"/>
      <Point pos="-1.000000 3.400000"/>
      <Point pos="1.000000 3.400000"/>
      <Point pos="1.000000 0.500000"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tumbel/Sprites/obj_switch_momentary.xml" pos="0 0" angle="0" gridSize="4 2"/>
    <Sprite filename="/Tumbel/Sprites/obj_switch_button.xml" pos="0 3" angle="0" gridSize="2 1"/>
    <Sprite filename="/Tumbel/Sprites/obj_gear.xml" pos="1.5 -0.5" angle="0" gridSize="1 1" drawLayer="front"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="switch"/>
    <Property name="SwitchType" value="momentary"/>
    <Property name="MainPieceIndex" value="0"/>
    <Property name="GearIndex" value="2"/>
    <Property name="Button0" value="1"/>
    <Property name="ButtonIn" value="2"/>
    <Property name="ButtonOut" value="3"/>
    <Property name="SpoutCollisionIndex" value="1"/>
  </DefaultProperties>
</InteractiveObject>
