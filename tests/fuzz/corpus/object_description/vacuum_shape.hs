<?xml version="1.0" encoding="UTF-8"?>
<!-- A vacuum over a stored shape: the vacuum shape is built on loading and must not be
     written back as a stored one. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-1 -1"/>
      <Point pos="-1 1"/>
      <Point pos="1 1"/>
      <Point pos="1 -1"/>
    </Shape>
  </Shapes>
  <DefaultProperties>
    <Property name="VacuumOn" value="1"/>
    <Property name="VacuumMaxD" value="4"/>
    <Property name="VacuumMinAngle" value="-30"/>
    <Property name="VacuumMaxAngle" value="30"/>
  </DefaultProperties>
</InteractiveObject>
