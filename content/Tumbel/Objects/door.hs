<?xml version="1.0" encoding="UTF-8"?>
<!-- A portal door: the goal meter of its portal (main sprite 0 is the frame). Each portal
     makes its own doors, so the editor's object palette does not offer it. -->
<InteractiveObject>
  <Sprites>
    <Sprite filename="/Tumbel/Sprites/obj_door.xml" pos="0 0" angle="0" gridSize="3 4"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="door"/>
    <Property name="DoorFrameIndex" value="0"/>
    <Property name="FluidsCollide" value="0"/>
    <Property name="IgnoreInEditorObjectSelect" value="1"/>
  </DefaultProperties>
</InteractiveObject>
