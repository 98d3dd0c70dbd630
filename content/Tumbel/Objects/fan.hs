<?xml version="1.0" encoding="UTF-8"?>
<!-- A fan: blows wind particles along its facing direction (+x) from points 2 units apart
     on a line across its face. Its housing pushes fluid out and lets cloud through; the
     fan itself is seen only through its wind. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-3.000000 -4.000000"/>
      <Point pos="-3.000000 4.000000"/>
      <Point pos="0.000000 4.000000"/>
      <Point pos="0.000000 -4.000000"/>
    </Shape>
  </Shapes>
  <DefaultProperties>
    <Property name="Type" value="windgenerator"/>
    <Property name="WindGeneratorType" value="fan"/>
    <Property name="WindSpeed" value="0.2"/>
    <Property name="WindDistance" value="80"/>
    <Property name="numStepsOnGenLine" value="4"/>
    <Property name="lengthOfGenLine" value="8"/>
  </DefaultProperties>
</InteractiveObject>
