/*
 * Keeps a cloud's held water within one entry per cloud particle and runs the bounce that enlarges
 * its particles and lets them settle. CloudTracker resets a cloud, fills its particle list and
 * then calls update. The held list contains plain pointers into reusable slots, so dead entries
 * are swept out before water is pulled or taken. Bounce timers and scales live in the particles,
 * which lets a bounce carry on when the particles are regrouped into another Cloud object.
 */
#include "game/simulation/Cloud.h"

#include "Vostrel/animation/Curve.h"
#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/core/VectorTools.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

char const* const Cloud::BOUNCE_CURVE_PATH = "/Tumbel/Curves/zero_to_one_with_bounce.xml";

Cloud::Cloud() {
    Vostrel::CurveManager::getManager()->getCurve(mBounceCurve, BOUNCE_CURVE_PATH);
}

Cloud::~Cloud() {}

void Cloud::reset() {
    mParticles.clear();
    mContainedFluids.clear();
    mHasWater = false;
    mBurning = false;
    mBox = Vostrel::AABB();
}

void Cloud::addWaterToCloud(FluidParticle* p) {
    // The limit is the present size of mParticles, so a cloud without particles takes no water.
    if (!p || mContainedFluids.size() >= mParticles.size()) {
        return;
    }
    mContainedFluids.push_back(p);
    mHasWater = true;
    p->mCloud = this;
}

float Cloud::percentageFull() const {
    if (mParticles.empty()) {
        return 0.0f;
    }
    return static_cast<float>(mContainedFluids.size()) / static_cast<float>(mParticles.size());
}

void Cloud::removeDeadContainedFluids() {
    mContainedFluids.erase(std::remove_if(mContainedFluids.begin(), mContainedFluids.end(),
                                          [](FluidParticle* p) { return p && !p->mAlive; }),
                           mContainedFluids.end());
}

void Cloud::magnetFluidsToPosition(Vostrel::Vector2 const& point, float radius) {
    removeDeadContainedFluids();
    float const radiusSq = radius * radius;
    for (FluidParticle* p : mContainedFluids) {
        if (!p) {
            continue;
        }
        float const distanceSq = (p->mPosition - point).squaredLength();
        if (distanceSq > radiusSq) {
            continue;
        }
        // The root is taken only for particles in range. The rest length follows the distance, so
        // a tenth of it is always left as stretch: at distance 2 the spring rests at 1.8.
        float const distance = std::sqrt(distanceSq);
        p->mForce += Vostrel::VectorTools::calculateSpringForce(p->mPosition, p->mVelocity, point,
                                                                Vostrel::Vector2::Zero, 0.9f * distance, 30.0f, 1.0f);
    }
}

FluidParticle* Cloud::removeLowestWaterParticle() {
    removeDeadContainedFluids();
    // The list size stands for "none found yet".
    size_t lowest = mContainedFluids.size();
    for (size_t i = 0; i < mContainedFluids.size(); ++i) {
        FluidParticle* p = mContainedFluids[i];
        if (p && (lowest == mContainedFluids.size() || p->mPosition.y < mContainedFluids[lowest]->mPosition.y)) {
            lowest = i;
        }
    }
    if (lowest == mContainedFluids.size()) {
        mHasWater = false;
        return nullptr;
    }
    FluidParticle* taken = mContainedFluids[lowest];
    mContainedFluids.erase(mContainedFluids.begin() + static_cast<std::ptrdiff_t>(lowest));
    mHasWater = std::any_of(mContainedFluids.begin(), mContainedFluids.end(), [](FluidParticle* p) { return p; });
    return taken;
}

float Cloud::_bounceScaleAt(float t) const {
    float const value = mBounceCurve ? mBounceCurve->evaluate(t) : 0.0f;
    // A curve value of 0 gives 1.18, 0.5 gives 1.09 and 1 gives the normal size.
    return BOUNCE_SCALE - (BOUNCE_SCALE - 1.0f) * value;
}

void Cloud::bounceCloud() {
    for (FluidParticle* p : mParticles) {
        if (p && p->mBounceTimer == 0.0f) {
            // A timer of 0 means idle, so the bounce starts at 0.1 for update to pick it up. The
            // 0.05 is that time on update's curve scale, 0.1 x 0.5.
            p->mBounceTimer = 0.1f;
            p->mBounceScale = _bounceScaleAt(0.05f);
        }
    }
}

void Cloud::update(float dt) {
    for (FluidParticle* p : mParticles) {
        if (!p || !(p->mBounceTimer > 0.0f)) {
            continue;
        }
        p->mBounceTimer += dt;
        float const t = std::min(1.0f, std::max(0.0f, p->mBounceTimer * 0.5f));
        p->mBounceScale = _bounceScaleAt(t);
        // The scale for t = 1 is already stored here, so the particle keeps the curve's end value
        // while the zero timer lets it bounce again.
        if (p->mBounceTimer >= BOUNCE_SECONDS) {
            p->mBounceTimer = 0.0f;
        }
    }
}

} // namespace Tumbel
