<?xml version="1.0" encoding="UTF-8"?>
<!-- A generator: the tank (main sprite 0) plays the kill and meter animations; its gear
     (main sprite 1) turns while fluid arrives. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-2.000000 -2.000000"/>
      <Point pos="-2.000000 2.000000"/>
      <Point pos="2.000000 2.000000"/>
      <Point pos="2.000000 -2.000000"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tumbel/Sprites/obj_generator.xml" pos="0 0" angle="0" gridSize="4 4"/>
    <Sprite filename="/Tumbel/Sprites/obj_gear.xml" pos="1.4 1.4" angle="0" gridSize="1.5 1.5" drawLayer="front"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="generator"/>
    <Property name="GeneratorSprites" value="0"/>
    <Property name="GearSpriteIndex" value="1"/>
    <Property name="AllowedFluids" value="water"/>
  </DefaultProperties>
</InteractiveObject>
