<?xml version="1.0" encoding="UTF-8"?>
<!-- The results page's star for the second storyline's levels: the star seed with a wider
     glow and its face set a little higher, filled with water.
     Shape 0 is the body the fluid must touch, shape 1 the outer radius the star watches.
     Sprites: 0 glow (turns) and 1 back are drawn behind; 2 the body the fill is laid
     over; 3 the overlay glint; 4 the mouth (emotion sprite B); 5 the eyes (emotion
     sprite A). -->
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
    <Sprite filename="/Tumbel/Sprites/obj_star_glow.xml" pos="0 0" angle="0" gridSize="5.2 5.2"/>
    <Sprite filename="/Tumbel/Sprites/obj_star_back.xml" pos="0 0" angle="0" gridSize="3.3 3.3"/>
    <Sprite filename="/Tumbel/Sprites/obj_star_body.xml" pos="0 0" angle="0" gridSize="3 3"/>
    <Sprite filename="/Tumbel/Sprites/obj_star_shine.xml" pos="0 0" angle="0" gridSize="3 3"/>
    <Sprite filename="/Tumbel/Sprites/obj_star_mouth.xml" pos="0 -0.3" angle="0" gridSize="0.75 0.375"/>
    <Sprite filename="/Tumbel/Sprites/obj_star_eyes.xml" pos="0 0.25" angle="0" gridSize="1.2 0.6"/>
  </Sprites>
  <DefaultProperties>
    <Property name="GnomeType" value="water"/>
    <Property name="AllowedFluid" value="water"/>
  </DefaultProperties>
</InteractiveObject>
