/*
 * Groups cloud particles by a flood fill over the fluid grid. Each update saves the old boxes,
 * clears every particle's cloud link, and then lets each live particle that is still unlinked seed
 * the next cloud. _fillCloud spreads from the seed through neighbouring cells, and the link
 * doubles as the mark that a particle is taken. Bounces advance last, once membership is settled.
 */
#include "game/simulation/CloudTracker.h"

#include "game/simulation/FluidSimulation.h"
#include "game/simulation/SimulationWorld.h"

namespace Tumbel {

namespace {

void growBox(Vostrel::AABB& box, FluidParticle const& p) {
    Vostrel::Vector2 const half = p.mSize * 0.5f;
    box.expandToInclude(p.mPosition - half);
    box.expandToInclude(p.mPosition + half);
}

} // namespace

// The clouds are all made here because particles keep pointers to them: resizing mClouds later
// would leave those links dangling.
CloudTracker::CloudTracker(SimulationWorld* world)
    : mClouds(static_cast<size_t>(MAXIMUM_CLOUD_POOLS)), mWorld(world), mFluidSimulation(nullptr), mCount(0) {
    mPreviousBoxes.reserve(static_cast<size_t>(MAXIMUM_CLOUD_POOLS));
}

CloudTracker::~CloudTracker() {}

void CloudTracker::update(float dt) {
    if (!mWorld || !mWorld->getGrid() || !mFluidSimulation) {
        return;
    }
    mPreviousBoxes.clear();
    for (int i = 0; i < mCount; ++i) {
        mPreviousBoxes.push_back(mClouds[static_cast<size_t>(i)].mBox);
    }

    FluidParticleSet* pool = mFluidSimulation->getParticlesForFluid(TumbelConstants::FLUID_CLOUD);
    if (!pool || pool->getCapacity() == 0) {
        mCount = 0;
        return;
    }
    int const highest = pool->getHighestIndex();
    // A link left from the last step would make its particle look taken, so all links go before
    // the first seed is chosen. The highest index reads 0 for an empty pool, hence the capacity
    // test above.
    for (int i = 0; i <= highest; ++i) {
        pool->getParticle(i)->mCloud = nullptr;
    }
    mCount = 0;
    for (int i = 0; i <= highest && mCount < MAXIMUM_CLOUD_POOLS; ++i) {
        FluidParticle* p = pool->getParticle(i);
        if (p->mAlive && !p->mCloud) {
            Cloud& cloud = mClouds[static_cast<size_t>(mCount)];
            cloud.reset();
            _fillCloud(cloud, *p);
            ++mCount;
        }
    }
    // Only this step's clouds: a cloud beyond the count still lists the particles it
    // had, and updating it too would advance their bounces twice.
    for (int i = 0; i < mCount; ++i) {
        mClouds[static_cast<size_t>(i)].update(dt);
    }
}

int CloudTracker::_cellIndexOf(FluidParticle const& p) const {
    // A particle added since the last step has not been bucketed yet: its cell comes
    // from its position.
    Grid const& grid = mFluidSimulation->getFluidGrid();
    int const cells = grid.columns * grid.rows;
    if (p.mCellIndex >= 0 && p.mCellIndex < cells) {
        return p.mCellIndex;
    }
    GridCell const cell = grid.getCellForPos(p.mPosition);
    // Cells are numbered row by row: cell (3, 2) in a grid of 10 columns is 3 + 2 x 10 = 23.
    return cell.x + cell.y * grid.columns;
}

void CloudTracker::_fillCloud(Cloud& cloud, FluidParticle& seed) {
    cloud.mBox = Vostrel::AABB();
    growBox(cloud.mBox, seed);
    // The seed's radius decides the reach for the whole cloud, even where other members have a
    // different one.
    float const radiusSq = seed.mInteractionRadius * seed.mInteractionRadius;
    cloud.mParticles.push_back(&seed);
    seed.mCloud = &cloud;
    Grid const& grid = mFluidSimulation->getFluidGrid();
    if (grid.columns <= 0 || grid.rows <= 0) {
        return;
    }
    // The member list is also the work queue: particles appended below are visited later in this
    // same loop. It runs by index because push_back may move the list's storage; the member
    // reference stays valid, as it refers to the particle and not to the list entry.
    for (size_t n = 0; n < cloud.mParticles.size(); ++n) {
        FluidParticle const& member = *cloud.mParticles[n];
        FluidSimulation::NeighborList const& neighbors =
            mFluidSimulation->getNeighborListForFluidCellIndex(static_cast<unsigned>(_cellIndexOf(member)));
        for (int c = 0; c < neighbors.count; ++c) {
            FluidSimulation::ParticleList const list =
                mFluidSimulation->getParticleListForFluidCellIndex(static_cast<unsigned>(neighbors.cells[c]));
            for (FluidParticle* k : list) {
                if (k->mFluidType != TumbelConstants::FLUID_CLOUD || k->mCloud || k->mMarkedForDeletion ||
                    !mWorld->isParticleNeighboring(*k, member, radiusSq)) {
                    continue;
                }
                cloud.mParticles.push_back(k);
                // Linking at once keeps the particle from being added again when another member
                // finds it.
                k->mCloud = &cloud;
                growBox(cloud.mBox, *k);
            }
        }
    }
}

bool CloudTracker::cloudOnScreen(int i, Vostrel::AABB const& box) const {
    // The unsigned cast turns a negative index into a huge one, so one comparison covers both
    // ends. An index from mCount up to the limit passes and reads whatever box that slot last had.
    if (static_cast<unsigned>(i) >= static_cast<unsigned>(MAXIMUM_CLOUD_POOLS)) {
        return false;
    }
    return mClouds[static_cast<size_t>(i)].mBox.intersects(box);
}

Vostrel::Vector2 CloudTracker::getCloudPos(int i) const {
    if (static_cast<unsigned>(i) >= static_cast<unsigned>(MAXIMUM_CLOUD_POOLS)) {
        return Vostrel::Vector2::Zero;
    }
    return mClouds[static_cast<size_t>(i)].mBox.getCenter();
}

void CloudTracker::draw(Vostrel::SpriteBatch* /*batch*/) {}

} // namespace Tumbel
