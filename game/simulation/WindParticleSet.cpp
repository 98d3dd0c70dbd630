#include "game/simulation/WindParticleSet.h"

// Interface placeholder: the pool lands with the wind particles.

namespace Tumbel {

const float WindParticleSet::WIND_SIN_WAVELENGTH_BASE = 0.05f;
const float WindParticleSet::WIND_SIN_AMPLITUDE_BASE = 0.1f;
const float WindParticleSet::WIND_PHASE_OFFSET_FACTOR = 0.5f;

WindParticleSet::WindParticleSet(unsigned capacity, SimulationWorld* world)
    : mParticles(capacity), mCapacity(capacity), mIntegrator(0.0001f), mVertexCount(0), mWorld(world) {}
WindParticleSet::~WindParticleSet() {}
void WindParticleSet::initParticles(unsigned) {}
bool WindParticleSet::addParticle(float, Vostrel::Vector2 const&, Vostrel::Vector2 const&, float,
                                  Vostrel::Vector2 const&, Vostrel::Vector2 const&, Vostrel::Vector2 const&, float,
                                  float, int, int& outIndex, float) {
    outIndex = -1;
    return false;
}
void WindParticleSet::removeParticle(int) {}
void WindParticleSet::updateParticles(float) {}
void WindParticleSet::updateWindParticles(float) {}
void WindParticleSet::drawParticles(Vostrel::SpriteBatch*, Vostrel::SharedPtr<Vostrel::Texture> const&,
                                    Vostrel::Color const&, int, float, bool) {}
void WindParticleSet::drawParticles(Vostrel::SpriteBatch*, std::vector<Vostrel::SharedPtr<Vostrel::Texture>> const&,
                                    Vostrel::Color const&, int, float, bool) {}
void WindParticleSet::drawParticles(Vostrel::SpriteBatch*, Vostrel::SharedPtr<Vostrel::Texture> const&,
                                    Vostrel::Color const&, int) {}
void WindParticleSet::drawParticlesWithDistanceBasedAlpha(Vostrel::SpriteBatch*,
                                                          Vostrel::SharedPtr<Vostrel::Texture> const&,
                                                          Vostrel::Color const&, int, Vostrel::Vector2 const&) {}
Vostrel::Vector2 WindParticleSet::getParticleSize(WindParticle const& particle) const { return particle.mSize; }
Vostrel::Color WindParticleSet::_getParticleColor(WindParticle const&, Vostrel::Color const& color, bool) const {
    return color;
}

} // namespace Tumbel
