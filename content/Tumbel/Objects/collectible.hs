<?xml version="1.0" encoding="UTF-8"?>
<!-- A collectible: buried in the material, dug free by the player. Background sprite 0 is
     the turning glow, background sprite 1 the item that wiggles and bobs. Fluid passes it.
     The shape (wound clockwise) is what the world measures as uncovered. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-1.500000 -1.500000"/>
      <Point pos="-1.500000 1.500000"/>
      <Point pos="1.500000 1.500000"/>
      <Point pos="1.500000 -1.500000"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tumbel/Sprites/obj_collectible_rays.xml" pos="0 0" angle="0" gridSize="4 4" isBackground="yes"/>
    <Sprite filename="/Tumbel/Sprites/obj_collectible_lemon.xml" pos="0 0" angle="0" gridSize="3 3" isBackground="yes"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="collectible"/>
  </DefaultProperties>
</InteractiveObject>
