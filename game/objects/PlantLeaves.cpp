// The plant's leaves and flowers: made along the stem, carried up by growth steps,
// swaying (harder in the wind), falling and fading once the plant dies.
#include "game/objects/Plant.h"

#include "Vostrel/animation/ActionConcurrent.h"
#include "Vostrel/animation/ActionSequence.h"
#include "Vostrel/animation/Action_Delay.h"
#include "Vostrel/animation/Action_FloatLerpTo.h"
#include "Vostrel/core/VectorTools.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/Sprite.h"
#include "game/objects/Action_RotateSprite.h"
#include "game/objects/Action_ScaleSprite.h"
#include "game/objects/Action_TranslateSprite.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Tumbel {

using Vostrel::Sprite;
using Vostrel::Vector2;

namespace {

using Vostrel::kTwoPi;
// Scales and angles in radians. The vertical scales are applied negated. kFlowerPopScale is a
// little above kLeafScale, so an opening flower overshoots and then settles at its resting size.
constexpr float kLeafScale = 0.14f;
constexpr float kFlowerPopScale = 0.165f;
constexpr float kSwayLimit = 0.72f;
constexpr float kSwayReverseAngle = 0.1f;
constexpr float kWindSpeedFactor = 10.0f;

// The signed angle from (0, 1) to v, anticlockwise positive.
float angleFromUp(Vector2 const& v) {
    return std::atan2(-v.x, v.y);
}

// Inverse of angleFromUp for unit vectors: a quarter turn anticlockwise, pi/2, gives (-1, 0), and
// angleFromUp turns that back into pi/2.
Vector2 upAt(float angle) {
    return Vector2(-std::sin(angle), std::cos(angle));
}

// Of the angle and its equivalents a +- 2 pi k, the one nearest to the reference: the
// least non-negative and the greatest non-positive equivalent are compared.
float nearestEquivalent(float angle, float reference) {
    // fmod keeps the sign of its argument, so negative results are lifted into 0 to 2 pi. For
    // angle -1.571 and reference -1.0 the candidates are 4.712 and -1.571, and -1.571 wins. An
    // angle of 0 gives 0 for both.
    float positive = std::fmod(angle, kTwoPi);
    if (positive < 0.0f) {
        positive += kTwoPi;
    }
    float const negative = positive > 0.0f ? positive - kTwoPi : 0.0f;
    return std::fabs(positive - reference) <= std::fabs(negative - reference) ? positive : negative;
}

// The random values a falling leaf or flower moves with.
void rollFall(PlantPartFall& record) {
    // The drift is 0 to 8 either way, the top fall speed 7.9 to 15.5, the spin 1.95 to 5 either
    // way and the fade 60.8 to 80 per second. From alpha 255 to the cut-off at 35 a part therefore
    // lasts about 2.75 to 3.6 seconds.
    float drift = static_cast<float>(std::rand() % 101) / 100.0f * 8.0f;
    if (std::rand() & 1) {
        drift = -drift;
    }
    record.mDriftTarget = drift;
    record.mMaxFallSpeed = static_cast<float>(std::rand() % 50 + 51) / 100.0f * 15.5f;
    float spin = static_cast<float>(std::rand() % 62 + 39) / 100.0f * 5.0f;
    if (std::rand() & 1) {
        spin = -spin;
    }
    record.mSpin = spin;
    record.mFadeRate = static_cast<float>(std::rand() % 25 + 76) / 100.0f * 80.0f;
}

// One step of a falling leaf or flower; false once it is faded out (it is then hidden).
bool fall(PlantPartFall& record, Sprite* sprite, float dt) {
    sprite->setLocalAngleZ(sprite->getLocalAngleZ() + dt * record.mSpin);
    Vector2& v = record.mFallVelocity;
    if (record.mDriftTarget >= 0.0f) {
        v.x = std::min(v.x + 2.5f * dt, record.mDriftTarget);
    } else {
        v.x = record.mDriftTarget;
    }
    v.y = std::min(v.y + 5.5f * dt, record.mMaxFallSpeed);
    // The velocity is subtracted, so a positive y velocity sinks the sprite and a positive drift
    // moves it towards negative x.
    sprite->setLocalPosition2D(sprite->getLocalPosition2D() - v * dt);
    record.mAlpha -= dt * record.mFadeRate;
    // The cast is clamped at 0 because a long step can take the alpha below zero. All four
    // channels drop together.
    int const a = std::max(0, static_cast<int>(record.mAlpha));
    sprite->setTint(Vostrel::Color(a, a, a, a));
    if (record.mAlpha < 35.0f) {
        sprite->setVisible(false);
        return false;
    }
    return true;
}

} // namespace

// A sprite of the plant from a sprite file, playing "IDLE", in world space (main list,
// layer 0, not a child of the plant node).
static Sprite* addWorldSprite(InteractiveObject& plant, char const* name, char const* file,
                              Vector2 const& scale) {
    auto* sprite = new Sprite(name, Vector2::Zero, 0.0f, Vector2(1.0f, 1.0f), -1);
    sprite->loadFromXML(file, Vostrel::SharedPtr<Vostrel::Callback>());
    sprite->playAnimation("IDLE");
    plant.addSprite(sprite, Vector2::Zero, 0.0f, scale, true, InteractiveObject::DL_BACK);
    plant.removeChild(sprite);
    return sprite;
}

// Makes one leaf per LEAF_SPAWN_INTERVAL segments, alternating left and right from the foot, plus
// a top leaf in the last slot. A maximum length of 63 gives 7 side leaves, 4 left and 3 right, and
// the top one. Leaf i belongs to segment 8 * (i + 1), a relation _addLeafMoves relies on, so the
// order of the list matters while the plant grows.
void Plant::_initLeaves() {
    Vector2 const d = mGrowthDirection;
    int const count = mMaxLength / LEAF_SPAWN_INTERVAL;
    int const sideTotals[2] = {count - count / 2, count / 2};
    int made[2] = {0, 0};
    float const S = static_cast<float>(mStartLength);
    float const stemAngle = angleFromUp(d);

    mLeaves.clear();
    mLeaves.reserve(static_cast<size_t>(count + 1));
    for (int i = 0; i <= count; ++i) {
        LeafInfo leaf;
        bool const top = i == count;
        leaf.mSide = top ? LeafInfo::SIDE_TOP : (i % 2 == 0 ? LeafInfo::SIDE_LEFT : LeafInfo::SIDE_RIGHT);
        Vector2 const scale(leaf.mSide == LeafInfo::SIDE_RIGHT ? -kLeafScale : kLeafScale, -kLeafScale);
        Sprite* sprite = addWorldSprite(*this, "Leaf", LEAF_SPRITE_FILENAME, scale);
        leaf.mSprite = sprite;
        leaf.mWindAnimation = sprite->getAnimation("WIND");
        // It turns about its foot.
        if (auto current = sprite->getCurrentAnimation()) {
            current->setCurrentFrameOffset(current->getCurrentFrameOffset() +
                                           Vector2(0.0f, -0.5f * current->getFrameSize().y));
        }

        Vector2 place = mPrevTop + d * LEAF_Y_OFFSET;
        float lean = stemAngle;
        float sideAngle = stemAngle;
        float attach = static_cast<float>(mMaxLength);
        if (top) {
            place = mPrevTop + d * 1.2f;
        } else {
            int const side = leaf.mSide;
            leaf.mSideOffset = side == LeafInfo::SIDE_LEFT ? Vector2(-d.y, d.x) : Vector2(d.y, -d.x);
            float const sign = side == LeafInfo::SIDE_LEFT ? 1.0f : -1.0f;
            // Lower leaves lean more.
            lean = stemAngle + sign * Vostrel::randomRange(0.78f, 1.0f) * LEAF_ROTATION_MULTIPLIER *
                                   static_cast<float>(sideTotals[side] - made[side]);
            sideAngle = angleFromUp(leaf.mSideOffset);
            attach = static_cast<float>(LEAF_SPAWN_INTERVAL * (i + 1));
            // Adds the share of the opening that the starting segments stand for. With a start
            // length of 1 and a leaf at segment 8, that is an eighth of the gap between the lean
            // and the side angle.
            lean += sign * S * std::fabs(std::fabs(sideAngle) - std::fabs(lean)) / attach;
            ++made[side];
        }
        // Taking the equivalent nearest to the lean keeps the difference between final and rest
        // angle a short turn. _addLeafMoves spreads that difference over the steps, and a nearly
        // full circle there would spin the leaf round.
        leaf.mFinalAngle = nearestEquivalent(sideAngle, lean);

        sprite->setLocalScale2D(scale);
        sprite->setLocalAngleZ(lean);
        float const remaining = attach - S;
        if (remaining > 0.0f) {
            leaf.mSteps = static_cast<int>(remaining);
            leaf.mPlaced = false;
            // The sideways offset starts at the same share: 0.7 * 1 / 8 = 0.0875 for a leaf at
            // segment 8 and a start length of 1.
            place += leaf.mSideOffset * (LEAF_X_OFFSET * S / (remaining + S));
            leaf.mSwayCentre = lean;
        } else {
            // Its segment exists already: at its place, opened out.
            leaf.mSteps = 0;
            leaf.mPlaced = true;
            // The remaining count is zero or negative here, so this moves the leaf back down the
            // stem. With a start length of 10 and a leaf at segment 8 it is -2, which is 3 units
            // down at 1.5 per segment.
            place += d * (mSegmentLength * remaining);
            sprite->setLocalAngleZ(leaf.mFinalAngle);
            leaf.mSwayCentre = leaf.mFinalAngle;
            place += leaf.mSideOffset * LEAF_X_OFFSET;
        }
        sprite->setLocalPosition2D(place);
        leaf.mRestAngle = sprite->getLocalAngleZ();
        leaf.mUp = upAt(leaf.mRestAngle);
        leaf.mCollisionCentre = place + leaf.mUp * LEAF_COLLISION_OFFSET;
        // The fall is rolled now, so _startFalling only has to set the flag.
        rollFall(leaf);
        leaf.mSwaySide = (std::rand() & 1) != 0;
        leaf.mSwayAcceleration = Vostrel::randomRange(0.029f, 0.04f);
        leaf.mMaxSwaySpeed = Vostrel::randomRange(0.089f, 0.13f);
        if (top) {
            // It still catches wind and falls, unseen.
            sprite->setVisible(false);
        }
        mLeaves.push_back(leaf);
    }
}

// Adds one growth step's moves for each leaf not yet in place. Targets are worked out from where
// the sprite is now, so the previous step's moves must have finished before the next call, or the
// leaf falls short of its segment.
void Plant::_addLeafMoves(Vostrel::ActionConcurrent& group) {
    Vector2 const d = mGrowthDirection;
    for (size_t i = 0; i < mLeaves.size(); ++i) {
        LeafInfo& leaf = mLeaves[i];
        if (leaf.mPlaced) {
            continue;
        }
        // A leaf counts as placed only on the call after its last move was queued.
        if (leaf.mStepsDone == leaf.mSteps) {
            leaf.mPlaced = true;
            continue;
        }
        Sprite* sprite = leaf.mSprite;
        float const steps = static_cast<float>(std::max(leaf.mSteps, 1));
        Vector2 const to =
            sprite->getLocalPosition2D() + d * mSegmentLength + leaf.mSideOffset * (LEAF_X_OFFSET / steps);
        group.addAction(new Action_TranslateSprite(sprite, to, mGrowthTime));
        ++leaf.mStepsDone;
        if (leaf.mSide == LeafInfo::SIDE_TOP) {
            continue;
        }
        // This is the same in each step and equals the leaf's step count, so the equal shares
        // below add up to the whole opening. A leaf at segment 8 with a start length of 1 turns a
        // seventh of it per step.
        float const remaining =
            static_cast<float>(LEAF_SPAWN_INTERVAL * (static_cast<int>(i) + 1) - mStartLength);
        if (!(remaining > 0.0f)) {
            continue;
        }
        float const sign = leaf.mSide == LeafInfo::SIDE_LEFT ? 1.0f : -1.0f;
        float const opening = std::fabs(leaf.mFinalAngle - leaf.mRestAngle);
        // The action writes through a pointer into mLeaves, so the list must not be reallocated or
        // shifted while it runs.
        group.addAction(new Vostrel::Action_FloatLerpTo(
            &leaf.mSwayCentre, leaf.mSwayCentre + sign * opening / remaining, mGrowthTime));
        // A leaf in the wind gets no turn of its own here, as the sway is moving its angle. Its
        // centre still advances, so the sway follows the opening.
        if (!leaf.mWindHit) {
            group.addAction(new Action_RotateSprite(
                sprite, sprite->getLocalAngleZ() + sign * opening / 1.2f / remaining, mGrowthTime));
        }
    }
}

// Runs one step for the leaves and flowers: refreshes the collision data, moves the falling parts,
// then sways the leaves still attached. The collision centres are taken before this step's
// movement, so they describe where the sprites stood when the call began.
void Plant::_updateLeaves(float dt) {
    for (LeafInfo& leaf : mLeaves) {
        leaf.mUp = upAt(leaf.mSprite->getLocalAngleZ());
        leaf.mCollisionCentre = leaf.mSprite->getLocalPosition2D() + leaf.mUp * LEAF_COLLISION_OFFSET;
    }
    // The predicate also does the moving; remove_if calls it exactly once per element, so each
    // falling part advances one step. Erasing drops the record only, and the hidden sprite stays
    // with the plant.
    mLeaves.erase(
        std::remove_if(mLeaves.begin(), mLeaves.end(),
                       [dt](LeafInfo& leaf) { return leaf.mFalling && !fall(leaf, leaf.mSprite, dt); }),
        mLeaves.end());
    mFlowers.erase(
        std::remove_if(mFlowers.begin(), mFlowers.end(),
                       [dt](Flower& flower) { return flower.mFalling && !fall(flower, flower.mSprite, dt); }),
        mFlowers.end());

    for (LeafInfo& leaf : mLeaves) {
        if (leaf.mFalling) {
            continue;
        }
        if (leaf.mWindAnimation) {
            if (leaf.mWindHit && !leaf.mWindAnimation->mPlaying) {
                leaf.mWindAnimation->play();
            } else if (!leaf.mWindHit && leaf.mWindAnimation->mPlaying) {
                leaf.mWindAnimation->pause();
            }
        }
        Sprite* sprite = leaf.mSprite;
        float const angle = sprite->getLocalAngleZ();
        float const centre = leaf.mSwayCentre;
        // A leaf on the positive side of its centre is pushed further out until it is more than
        // kSwayReverseAngle away, then pushed back. The reversing flag holds that inward push
        // until the leaf crosses the centre, where the side flips and the cycle repeats mirrored.
        float push = dt * leaf.mSwayAcceleration;
        if (!leaf.mSwaySide) {
            push = -push;
        }
        if (std::fabs(angle - centre) > kSwayReverseAngle || leaf.mSwayReversing) {
            push = -push;
            leaf.mSwayReversing = true;
        }
        float factor = 1.0f;
        if (leaf.mWindHit) {
            float const before = push;
            push += (leaf.mWindPushesClockwise ? -1.0f : 1.0f) * dt * ANGLE_CHANGE_FROM_WIND;
            // The signs agree with the flag still clear only when the wind blows the leaf
            // outwards. Setting it makes the leaf's own push work against the wind from the next
            // step until the centre is crossed.
            if ((push >= 0.0f) == (before >= 0.0f)) {
                leaf.mSwayReversing = true;
            }
            factor = kWindSpeedFactor;
        }
        // The tenfold limit holds only in a step with a wind hit. In the first step without one
        // the velocity is clamped straight back to the calm limit.
        float const limit = leaf.mMaxSwaySpeed * factor;
        leaf.mSwayVelocity = std::min(std::max(leaf.mSwayVelocity + push, -limit), limit);
        float const turned =
            std::min(std::max(angle + leaf.mSwayVelocity * dt, centre - kSwayLimit), centre + kSwayLimit);
        sprite->setLocalAngleZ(turned);
        if ((leaf.mSwaySide && turned < centre) || (!leaf.mSwaySide && turned > centre)) {
            leaf.mSwaySide = !leaf.mSwaySide;
            leaf.mSwayReversing = false;
        }
        // A hit lasts for one step, so steady wind has to call windHitLeaf again before each
        // update.
        leaf.mWindHit = false;
    }
}

// Records the hit and the way it turns the leaf; _updateLeaves applies it. The index refers to the
// current list, and since faded leaves are erased there, it must not be kept across updates.
void Plant::windHitLeaf(int index, Vector2 const& direction) {
    if (index < 0 || index >= static_cast<int>(mLeaves.size())) {
        return;
    }
    LeafInfo& leaf = mLeaves[static_cast<size_t>(index)];
    leaf.mWindHit = true;
    Vector2 const u = upAt(leaf.mSprite->getLocalAngleZ());
    Vector2 const left(-u.y, u.x);
    Vector2 const right(u.y, -u.x);
    // Picks whichever side of the leaf faces more along the wind. For an upright leaf and wind (1,
    // 0) the products are -1 and 1, so it is pushed right. Wind exactly along the leaf counts as
    // left.
    Vector2 const push = left.dotProduct(direction) >= right.dotProduct(direction) ? left : right;
    leaf.mWindPushesClockwise = !Vostrel::VectorTools::isCCW(u, push);
}

// Only parts that exist now start to fall; a flower spawned afterwards would stay attached.
void Plant::_startFalling() {
    for (LeafInfo& leaf : mLeaves) {
        leaf.mFalling = true;
        leaf.mSprite->playAnimation("DEATH");
    }
    for (Flower& flower : mFlowers) {
        flower.mFalling = true;
        flower.mSprite->playAnimation("DEATH");
    }
}

// Places flowers along the finished stem, either already open or with an opening animation. The
// height runs to mTargetTop, so it does not depend on how far the visible top has moved.
void Plant::_spawnFlowers(bool open) {
    Vector2 const d = mGrowthDirection;
    float const height = (mTargetTop - mRibbonBase).length();
    // A height of 30 gives 29.4 / 7.7, so 3 flowers, near 7.7, 15.4 and 23.1. The buffer of 0.6
    // exceeds the random shift of 0.5, which keeps the last flower below the top. A short stem
    // gives none.
    int const count =
        std::max(0, static_cast<int>((height - FLOWER_PLANT_END_SPAWN_BUFFER) / FLOWER_SPAWN_DISTANCE));
    auto* openings = open ? nullptr : new Vostrel::ActionConcurrent();
    for (int k = 1; k <= count; ++k) {
        Flower flower;
        // Zero scale keeps the flower unseen until its opening runs or the resting scale is set
        // below.
        Sprite* sprite = addWorldSprite(*this, "Flower", FLOWER_SPRITE_FILENAME, Vector2::Zero);
        flower.mSprite = sprite;
        float const along =
            FLOWER_SPAWN_DISTANCE * static_cast<float>(k) +
            Vostrel::randomRange(-FLOWER_SPAWN_RANDOM_OFFSET_RANGE, FLOWER_SPAWN_RANDOM_OFFSET_RANGE);
        Vector2 const side = (k % 2 == 1) ? Vector2(d.y, -d.x) : Vector2(-d.y, d.x);
        sprite->setLocalPosition2D(mRibbonBase + d * along + side * FLOWER_X_OFFSET_FROM_PLANT);
        sprite->setLocalAngleZ(Vostrel::randomRange(0.0f, kTwoPi));
        rollFall(flower);
        Vector2 const rest(kLeafScale, -kLeafScale);
        if (open) {
            sprite->setLocalScale2D(rest);
        } else {
            // The actions hold the sprite and not the Flower record, so mFlowers may grow while
            // they are being built. One opening takes at most 0.75 + 0.65 + 0.15 = 1.55 seconds.
            auto* sequence = new Vostrel::ActionSequence();
            sequence->addAction(new Vostrel::Action_Delay(Vostrel::randomRange(0.0f, 0.75f)));
            sequence->addAction(new Action_ScaleSprite(sprite, Vector2(kFlowerPopScale, -kFlowerPopScale),
                                                       Vostrel::randomRange(0.5f, 0.65f), false));
            sequence->addAction(new Action_ScaleSprite(sprite, rest, 0.15f, false));
            openings->addAction(sequence);
        }
        mFlowers.push_back(flower);
    }
    if (openings) {
        // The openings go in as one concurrent group, so they overlap instead of queueing one
        // after another, and they leave the grow track alone.
        mTimeline.addActionToTrack(1, openings);
    }
}

} // namespace Tumbel
