<?xml version="1.0" encoding="UTF-8"?>
<!-- A wind decay zone: wind that enters its shape dies out. Nothing is drawn in play;
     fluid passes through. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-4.000000 -4.000000"/>
      <Point pos="-4.000000 4.000000"/>
      <Point pos="4.000000 4.000000"/>
      <Point pos="4.000000 -4.000000"/>
    </Shape>
  </Shapes>
  <DefaultProperties>
    <Property name="Type" value="winddecayzone"/>
    <Property name="WindCollision" value="1"/>
  </DefaultProperties>
</InteractiveObject>
