// The wind's pass over the level objects for one particle: objects that collide with wind
// turn it aside or end it, wind decay zones kill it with a fast-fading curl, and a living
// plant's leaves bend where the particle's look-ahead point reaches them.
#pragma once

#include <vector>

namespace Tumbel {

class InteractiveObject;
class WindParticle;
class WindSimulation;

// The lifetime a particle gets when it runs into a decay zone.
inline constexpr float WIND_DECAY_ZONE_LIFETIME = 1.0f;

void resolveWindParticleVsObjects(WindSimulation& wind, WindParticle& particle,
                                  std::vector<InteractiveObject*> const& objects);

} // namespace Tumbel
