<?xml version="1.0" encoding="UTF-8"?>
<!-- A portal: the arch is a background sprite; main sprite 0 marks where the doors stand and
     main sprite 1 is the beam. Fluid passes through it. -->
<InteractiveObject>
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
