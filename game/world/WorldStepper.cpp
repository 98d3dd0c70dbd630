/*
 * Turns displayed frames into fixed physics steps, and plays scripted touches on the same world. A
 * frame adds its scaled time to the accumulator and runs updates until less than one step is left,
 * which the next frame picks up. The script advances through phases held between calls, so
 * touchFrame has to be called once per frame, before the stepper's frame, as play does.
 */
#include "game/world/WorldStepper.h"

#include "game/settings/TumbelConstants.h"
#include "game/world/World.h"

#include <cmath>

namespace Tumbel {

using Vostrel::Vector2;

int WorldStepper::frame(World& world, float dt, float& accumulator) {
    // An infinite step would never be used up, a NaN one would stop the steps for good,
    // a negative one would owe them.
    if (!std::isfinite(dt) || dt < 0.0f) {
        return 0;
    }
    world.preUpdate(dt);
    accumulator += dt * TumbelConstants::PhysicsUpdateScaleFactor;
    int steps = 0;
    while (accumulator >= TumbelConstants::PhysicsUpdateRate) {
        world.update(TumbelConstants::PhysicsUpdateRate);
        accumulator -= TumbelConstants::PhysicsUpdateRate;
        ++steps;
    }
    world.postUpdate(dt);
    return steps;
}

Vector2 WorldTouchScript::_cellPosition(World& world, GridCell const& cell) const {
    return world.mGrid ? world.mGrid->getCellPos(world.mGrid->clampCell(cell)) : Vector2::Zero;
}

bool WorldTouchScript::touchFrame(World& world, float dt) {
    while (mStep < mSteps.size()) {
        Step const& step = mSteps[mStep];
        if (step.kind == Step::Wait) {
            // Time beyond the end of a wait is dropped, and the next step starts within the same
            // frame.
            mElapsed += dt;
            if (mElapsed < step.seconds) {
                return true;
            }
            mElapsed = 0.0f;
            ++mStep;
            continue;
        }
        if (step.cells.empty()) {
            ++mStep;
            continue;
        }
        if (mPhase == 0) {
            // Down on the first cell.
            mFinger = _cellPosition(world, step.cells[0]);
            world.handleTouchDown(kFinger, mFinger);
            mPathIndex = 1;
            mPhase = 1;
            return true;
        }
        // A tap has one cell, so it skips this and lifts on the frame after its down.
        if (mPhase == 1 && mPathIndex < step.cells.size()) {
            // Along the path at the finger speed, one move per frame.
            float budget = kFingerSpeed * dt;
            Vector2 const previous = mFinger;
            // One frame may round several corners: at dt 0.02 the budget is 0.8 units, so a 0.5
            // leg leaves 0.3 for the next.
            while (budget > 0.0f && mPathIndex < step.cells.size()) {
                Vector2 const target = _cellPosition(world, step.cells[mPathIndex]);
                Vector2 const towards = target - mFinger;
                float const length = towards.length();
                if (length <= budget) {
                    mFinger = target;
                    budget -= length;
                    ++mPathIndex;
                } else {
                    // The length exceeds a positive budget here, so the division never meets zero.
                    mFinger = mFinger + towards * (budget / length);
                    budget = 0.0f;
                }
            }
            world.handleTouchMoved(kFinger, mFinger, previous);
            return true;
        }
        // Up where the finger is.
        world.handleTouchUp(kFinger, mFinger);
        mPhase = 0;
        ++mStep;
        return true;
    }
    return false;
}

} // namespace Tumbel
