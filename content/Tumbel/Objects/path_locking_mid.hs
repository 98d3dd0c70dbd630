<?xml version="1.0" encoding="UTF-8"?>
<!-- A locking track piece: the level editor lays a row of them between two selected objects.
     The picture is 3.875 by 1.25 cells (3.1 by 1 world units at the level's 0.8 cells):
     pieces are laid 3.0 apart, each overlapping the next by 0.1. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-1.937500 -0.500000"/>
      <Point pos="-1.937500 0.500000"/>
      <Point pos="1.937500 0.500000"/>
      <Point pos="1.937500 -0.500000"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tumbel/Sprites/obj_path_locking.xml" pos="0 0" angle="0" gridSize="3.875 1.25"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="object"/>
  </DefaultProperties>
</InteractiveObject>
