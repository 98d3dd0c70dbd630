// A connected group of cloud particles, regrouped every physics step by the cloud
// tracker, and the water particles it holds (at most one per cloud particle).
#pragma once

#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "game/simulation/FluidParticle.h"

#include <vector>

namespace Vostrel {
class Curve;
}

namespace Tumbel {

class Cloud : public FluidPool {
public:
    // The curve the bounce follows; a missing file leaves the manager's empty curve
    // (the bounce then holds its enlarged scale).
    static char const* const BOUNCE_CURVE_PATH; // "/Tumbel/Curves/zero_to_one_with_bounce.xml"
    static constexpr float BOUNCE_SCALE = 1.18f;
    static constexpr float BOUNCE_SECONDS = 2.0f;

    Cloud();
    ~Cloud() override;
    Cloud(Cloud const& other) = default;
    Cloud& operator=(Cloud const& other) = default;

    bool hasWater() const { return mHasWater; }
    bool isBurning() const { return mBurning; }
    void setBurning(bool burning) { mBurning = burning; }

    // Empties the particles, the held water and the box; clears both flags.
    void reset();
    // Holds p (and links it to this cloud) while the cloud has room; null or a full
    // cloud changes nothing.
    void addWaterToCloud(FluidParticle* p);
    bool isFull() const { return static_cast<int>(mContainedFluids.size()) == static_cast<int>(mParticles.size()); }
    // Negative when the cloud shrank below the water it holds.
    int capcityRemaining() const {
        return static_cast<int>(mParticles.size()) - static_cast<int>(mContainedFluids.size());
    }
    // Held water per cloud particle; 0 for a cloud without particles.
    float percentageFull() const;
    void removeDeadContainedFluids();
    // Pulls every held particle within radius of the point towards it with a damped
    // spring (rest length 0.9 of its distance, stiffness 30, damping 1).
    void magnetFluidsToPosition(Vostrel::Vector2 const& point, float radius);
    // Takes the held particle with the lowest y out of the list (the first among
    // equals); null when none is held. The particle stays in the simulation.
    FluidParticle* removeLowestWaterParticle();
    // Starts the bounce of every particle that is not bouncing already.
    void bounceCloud();
    // Advances the running bounces.
    void update(float dt);

    bool mHasWater = false;
    bool mBurning = false;
    Vostrel::SharedPtr<Vostrel::Curve> mBounceCurve;
    std::vector<FluidParticle*> mContainedFluids;

private:
    float _bounceScaleAt(float t) const;
};

} // namespace Tumbel
