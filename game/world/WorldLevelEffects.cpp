// What the loader and the dig ask of the effects: the terrain render target, the dig's
// particles and the first spread of cloud particle sizes.
#include "game/world/World.h"

#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "game/simulation/Cloud.h"
#include "game/simulation/FluidParticle.h"
#include "game/world/WorldEffectSpawn.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstdlib>

namespace Tumbel {

using namespace TumbelConstants;
using Vostrel::Vector2;

// Prepares the texture the terrain is drawn into, spawns the particles a dig throws up, and keeps
// the particle sizes inside each cloud near a fixed mix of 40, 50 and 10 percent. The two spawn
// methods roll random values and pass them to EffectSpawn::take on the effect set that
// World::update advances, and they do nothing while that set is null. redistributeCloudPoolSizes
// also runs unforced from postUpdate every frame, so it first tests whether a cloud's mix is off
// before it changes a particle.
void World::_setupRenderTextureBuffer() {
    mRockRTT = Vostrel::createRenderTexture2D(1024, 1024, Vostrel::TIMC_RGBA4444);
    if (mRockRTT) {
        Vostrel::TextureSettings settings(6);
        // Clamping keeps samples at the border from blending in texels of the opposite edge, as a
        // repeating texture would.
        settings.mWrapU = GL_CLAMP_TO_EDGE;
        settings.mWrapV = GL_CLAMP_TO_EDGE;
        settings.mParamsChanged = true;
        mRockRTT->setSettings(settings);
    }
}

void World::_spawnDigParticle(Vector2 const& centre) {
    if (!mEffects.mEffectParticles) {
        return;
    }
    // The y offset is negative for every draw, 0.045 to 0.075 below the centre, while x can fall
    // up to 0.1 to either side.
    Vector2 const previous =
        centre + Vector2(Vostrel::randomRange(-0.1f, 0.1f), Vostrel::randomRange(-0.075f, -0.045f));
    float const angle = static_cast<float>(std::rand() % 360);
    float const d = Vostrel::randomRange(2.0f, 2.5f);
    float const life = Vostrel::randomRange(0.25f, 1.0f);
    // The opposite sign of EffectSpawn::randomSpin's draw; the slot keeps its drawing state.
    float const spin = -EffectSpawn::randomSpin(30, 59);
    // Picks 0 to 12; _spawnRockChip starts at 13, so the two kinds do not share a texture index.
    int const texture = std::rand() % 13;
    EffectSpawn::take(*mEffects.mEffectParticles, 0.5f, centre, previous, angle, Vector2(d, d), Vector2::Zero,
                      life, spin, texture);
}

void World::_spawnRockChip(Vector2 const& centre, Vector2 const& from) {
    if (!mEffects.mEffectParticles) {
        return;
    }
    // One unit further from the finger; a cell centred on the finger has no direction.
    Vector2 const away = centre - from;
    float const length = away.length();
    // Dividing by the length gives a step of exactly one unit, and the threshold avoids a division
    // by zero. With centre (3, 4) and from (0, 0) the length is 5 and previous becomes (3.6, 4.8).
    Vector2 const previous = length > 1e-6f ? centre + away * (1.0f / length) : centre;
    float const angle = static_cast<float>(std::rand() % 360);
    float const d = Vostrel::randomRange(3.0f, 3.5f);
    float const life = Vostrel::randomRange(0.25f, 1.0f);
    // The opposite sign of EffectSpawn::randomSpin's draw; the slot keeps its drawing state.
    float const spin = -EffectSpawn::randomSpin(30, 59);
    int const texture = 13 + std::rand() % 10;
    EffectSpawn::take(*mEffects.mEffectParticles, 0.5f, centre, previous, angle, Vector2(d, d), Vector2::Zero,
                      life, spin, texture);
}

void World::redistributeCloudPoolSizes(bool force) {
    static float const kSizes[3] = {3.0f, 4.0f, 6.0f};
    static float const kShares[3] = {0.4f, 0.5f, 0.1f};
    static float const kCumulative[3] = {0.4f, 0.9f, 1.0f};
    for (int c = 0; c < mCloudTracker.getCloudCount(); ++c) {
        std::vector<FluidParticle*>& particles = mCloudTracker.getCloud(c).mParticles;
        int const n = static_cast<int>(particles.size());
        if (n == 0) {
            continue;
        }
        bool redistribute = force;
        if (!force) {
            // Below ten particles one particle shifts a share by more than a tenth, so small
            // clouds are sized only when forced.
            if (n < 10) {
                continue;
            }
            int counts[3] = {0, 0, 0};
            int unmatched = 0;
            for (FluidParticle* p : particles) {
                int match = -1;
                for (int i = 0; i < 3; ++i) {
                    // Exact float comparison works here because the sizes are assigned from this
                    // same table; a particle with another size counts as unmatched and triggers a
                    // new spread.
                    if (p->mTargetSize.x == kSizes[i] && p->mTargetSize.y == kSizes[i]) {
                        match = i;
                    }
                }
                (match < 0 ? unmatched : counts[match]) += 1;
            }
            redistribute = unmatched > 0;
            for (int i = 0; i < 3 && !redistribute; ++i) {
                float share = static_cast<float>(counts[i]) / static_cast<float>(n);
                if (i == 2) {
                    share = std::min(std::max(share, 0.0f), 0.1f);
                }
                float const target = i == 0 ? kCumulative[0] : kCumulative[i] - kCumulative[i - 1];
                // A share may lie up to 0.2 under its target. With 3 of 20 particles at size 3,
                // 0.15 + 0.2 is below 0.4 and the cloud is redone; with 5 of 20, 0.45 is enough.
                redistribute = share + 0.2f < target;
            }
        }
        if (!redistribute) {
            continue;
        }
        std::vector<int> available; // indexes into kSizes
        int left[3];
        for (int i = 0; i < 3; ++i) {
            // Quotas are cut to whole numbers: 20 particles give 8, 10 and 2, while a single
            // particle gives 0, 1 and 0 and so gets size 4.
            left[i] = static_cast<int>(static_cast<float>(n + 1) * kShares[i]);
            if (left[i] >= 1) {
                available.push_back(i);
            }
        }
        auto useUp = [&](int i) {
            if (--left[i] < 1) {
                available.erase(std::remove(available.begin(), available.end(), i), available.end());
            }
        };
        std::vector<FluidParticle*> pending;
        for (FluidParticle* p : particles) {
            int kept = -1;
            for (int i : available) {
                if (p->mTargetSize.x == kSizes[i] && p->mTargetSize.y == kSizes[i]) {
                    kept = i;
                }
            }
            if (kept >= 0) {
                // Called after the loop over available has ended, because useUp may erase from
                // that vector.
                useUp(kept);
            } else {
                pending.push_back(p);
            }
        }
        for (int i = static_cast<int>(pending.size()) - 1; i > 0; --i) {
            std::swap(pending[size_t(i)], pending[size_t(std::rand() % (i + 1))]);
        }
        // Quotas can run out first: 16 particles give 6 + 8 + 1 = 15, and the one left over keeps
        // its present size.
        while (!pending.empty() && !available.empty()) {
            FluidParticle* p = pending.back();
            pending.pop_back();
            int const i = available[size_t(std::rand()) % available.size()];
            useUp(i);
            p->mTargetSize = Vector2(kSizes[i], kSizes[i]);
            // The radius must follow the size, for example 3.2 for size 4.
            p->mTargetInteractionRadius = 0.8f * kSizes[i];
        }
    }
}

} // namespace Tumbel
