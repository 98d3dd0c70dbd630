// Regroups the live cloud particles into connected clouds every physics step. The
// level world embeds one, sets its fluid simulation once it has made it, and calls
// update before the simulation's own step.
#pragma once

#include "Vostrel/core/AABB.h"
#include "Vostrel/core/Vector2.h"
#include "game/simulation/Cloud.h"

#include <vector>

namespace Vostrel {
class SpriteBatch;
}

namespace Tumbel {

class FluidSimulation;
class SimulationWorld;

class CloudTracker {
public:
    // More than the cloud pool can ever form (each cloud has a particle of its own).
    static constexpr int MAXIMUM_CLOUD_POOLS = 550;

    explicit CloudTracker(SimulationWorld* world);
    ~CloudTracker();
    CloudTracker(CloudTracker const&) = delete;
    CloudTracker& operator=(CloudTracker const&) = delete;

    void setFluidSimulation(FluidSimulation* simulation) { mFluidSimulation = simulation; }
    FluidSimulation* getFluidSimulation() const { return mFluidSimulation; }

    // Archives the boxes of the last step's clouds, then regroups the cloud particles
    // (clouds numbered by their lowest pool slot) and advances their bounces. Does
    // nothing without a world, its grid or the simulation.
    void update(float dt);
    // Whether cloud i's box meets the box (false for an index outside the pool).
    bool cloudOnScreen(int i, Vostrel::AABB const& box) const;
    // The centre of cloud i's box ((0, 0) for an index outside the pool).
    Vostrel::Vector2 getCloudPos(int i) const;
    // Clouds are drawn with the fluids; the tracker has nothing of its own to draw.
    void draw(Vostrel::SpriteBatch* batch);

    int getCloudCount() const { return mCount; }
    Cloud& getCloud(int i) { return mClouds[static_cast<size_t>(i)]; }
    std::vector<Cloud>& getClouds() { return mClouds; }
    std::vector<Vostrel::AABB> const& getPreviousBoxes() const { return mPreviousBoxes; }

private:
    void _fillCloud(Cloud& cloud, FluidParticle& seed);
    int _cellIndexOf(FluidParticle const& p) const;

    std::vector<Cloud> mClouds;
    std::vector<Vostrel::AABB> mPreviousBoxes;
    SimulationWorld* mWorld;
    FluidSimulation* mFluidSimulation;
    int mCount;
};

} // namespace Tumbel
