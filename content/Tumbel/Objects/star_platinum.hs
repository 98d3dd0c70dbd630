<?xml version="1.0" encoding="UTF-8"?>
<!-- A platinum star seed: a water star seed offered to level authors beside the plain
     one; the editor's object palette marks it with a blue disc. Shapes and sprites as the
     plain star's: shape 0 the body the fluid must touch, shape 1 the outer radius it
     watches. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="0.0000 1.3000"/>
      <Point pos="0.4975 1.2010"/>
      <Point pos="0.9192 0.9192"/>
      <Point pos="1.2010 0.4975"/>
      <Point pos="1.3000 0.0000"/>
      <Point pos="1.2010 -0.4975"/>
      <Point pos="0.9192 -0.9192"/>
      <Point pos="0.4975 -1.2010"/>
      <Point pos="0.0000 -1.3000"/>
      <Point pos="-0.4975 -1.2010"/>
      <Point pos="-0.9192 -0.9192"/>
      <Point pos="-1.2010 -0.4975"/>
      <Point pos="-1.3000 -0.0000"/>
      <Point pos="-1.2010 0.4975"/>
      <Point pos="-0.9192 0.9192"/>
      <Point pos="-0.4975 1.2010"/>
    </Shape>
    <Shape>
      <Point pos="0.0000 6.0000"/>
      <Point pos="2.2961 5.5433"/>
      <Point pos="4.2426 4.2426"/>
      <Point pos="5.5433 2.2961"/>
      <Point pos="6.0000 0.0000"/>
      <Point pos="5.5433 -2.2961"/>
      <Point pos="4.2426 -4.2426"/>
      <Point pos="2.2961 -5.5433"/>
      <Point pos="0.0000 -6.0000"/>
      <Point pos="-2.2961 -5.5433"/>
      <Point pos="-4.2426 -4.2426"/>
      <Point pos="-5.5433 -2.2961"/>
      <Point pos="-6.0000 -0.0000"/>
      <Point pos="-5.5433 2.2961"/>
      <Point pos="-4.2426 4.2426"/>
      <Point pos="-2.2961 5.5433"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tumbel/Sprites/obj_star_glow.xml" pos="0 0" angle="0" gridSize="4.5 4.5"/>
    <Sprite filename="/Tumbel/Sprites/obj_star_back.xml" pos="0 0" angle="0" gridSize="3.3 3.3"/>
    <Sprite filename="/Tumbel/Sprites/obj_star_body.xml" pos="0 0" angle="0" gridSize="3 3"/>
    <Sprite filename="/Tumbel/Sprites/obj_star_shine.xml" pos="0 0" angle="0" gridSize="3 3"/>
    <Sprite filename="/Tumbel/Sprites/obj_star_mouth.xml" pos="0 -0.45" angle="0" gridSize="0.75 0.375"/>
    <Sprite filename="/Tumbel/Sprites/obj_star_eyes.xml" pos="0 0.1" angle="0" gridSize="1.2 0.6"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="star"/>
    <Property name="GnomeType" value="water"/>
    <Property name="AllowedFluid" value="water"/>
  </DefaultProperties>
</InteractiveObject>
