<?xml version="1.0" encoding="UTF-8"?>
<!-- A plant: grows a segment per drop of water, withers under acid. Its stem, leaves and
     flowers are made by the plant itself; the file gives the hidden foot (0) and the bud (1). -->
<InteractiveObject>
  <Sprites>
    <Sprite filename="/Tumbel/Sprites/obj_plant_base.xml" pos="0 0" angle="0" gridSize="1 1"/>
    <Sprite filename="/Tumbel/Sprites/obj_plant_top.xml" pos="0 1.3" angle="0" gridSize="3 3"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="plant"/>
    <Property name="MaxLength" value="24"/>
    <Property name="StartLength" value="1"/>
  </DefaultProperties>
</InteractiveObject>
