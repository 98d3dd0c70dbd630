<?xml version="1.0" encoding="UTF-8"?>
<!-- An open spout: pours water downwards from its mouth without end, unless the level
     gives it a count ("NumberParticles") or another fluid. -->
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-1.200000 -1.600000"/>
      <Point pos="-1.200000 2.000000"/>
      <Point pos="1.200000 2.000000"/>
      <Point pos="1.200000 -1.600000"/>
    </Shape>
  </Shapes>
  <Sprites>
    <Sprite filename="/Tumbel/Sprites/obj_spout.xml" pos="0 0" angle="0" gridSize="4 4"/>
  </Sprites>
  <DefaultProperties>
    <Property name="Type" value="spout"/>
    <Property name="SpoutType" value="OpenSpout"/>
    <Property name="FluidType" value="water"/>
    <Property name="ParticlesPerSecond" value="12"/>
    <Property name="OffsetToMouth" value="0 -2.2"/>
    <Property name="ExpulsionAngle" value="-90"/>
    <Property name="OffsetVariation" value="0.3"/>
    <Property name="ParticleSpeed" value="4"/>
  </DefaultProperties>
</InteractiveObject>
