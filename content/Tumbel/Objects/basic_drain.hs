<?xml version="1.0" encoding="UTF-8"?>
<!-- A drain: swallows every fluid but clouds. When it has loaded, the level cuts a hole
     in the dirt above it (unless "NoCutHole" is 1). -->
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
    <Sprite filename="/Tumbel/Sprites/obj_drain.xml" pos="0 0" angle="0" gridSize="4 4"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="spout"/>
    <Property name="SpoutType" value="Drain"/>
  </DefaultProperties>
</InteractiveObject>
