<?xml version="1.0" encoding="UTF-8"?>
<!-- A portal: the arch is a background sprite; main sprite 0 marks where the doors stand and
     main sprite 1 is the beam. Fluid passes through it. Its one shape is the box its sprites
     cover (arch and beam), so the box, the results window's size and the editor's picking
     stay what the sprites give. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-4 -4"/>
      <Point pos="-4 5"/>
      <Point pos="4 5"/>
      <Point pos="4 -4"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tumbel/Sprites/obj_portal_body.xml" pos="0 0" angle="0" gridSize="8 8" isBackground="yes"/>
    <Sprite filename="/Tumbel/Sprites/obj_portal_guide.xml" pos="0 -1" angle="0" gridSize="1 1"/>
    <Sprite filename="/Tumbel/Sprites/obj_portal_beam.xml" pos="0 2" angle="0" gridSize="2 6" drawLayer="mid"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="portal"/>
    <Property name="DoorGuideSpriteIndex" value="0"/>
    <Property name="BeamSpriteIndex" value="1"/>
    <Property name="NumberDoors" value="1"/>
    <Property name="FluidsCollide" value="0"/>
  </DefaultProperties>
</InteractiveObject>
