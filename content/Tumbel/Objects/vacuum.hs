<?xml version="1.0" encoding="UTF-8"?>
<!-- A vacuum: sends its wind out along the path the wind would take from its face (+x)
     and draws it back in; the cloud that touches its body is swallowed. Nothing of it is
     drawn. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-2.000000 -5.000000"/>
      <Point pos="-2.000000 5.000000"/>
      <Point pos="2.000000 5.000000"/>
      <Point pos="2.000000 -5.000000"/>
    </Shape>
  </Shapes>
  <DefaultProperties>
    <Property name="Type" value="windgenerator"/>
    <Property name="WindGeneratorType" value="vacuum"/>
    <Property name="WindSpeed" value="0.2"/>
    <Property name="WindDistance" value="80"/>
    <Property name="numStepsOnGenLine" value="4"/>
    <Property name="lengthOfGenLine" value="8"/>
  </DefaultProperties>
</InteractiveObject>
