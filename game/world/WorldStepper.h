// Drives a world the way the gameplay screen does: preUpdate once per displayed frame,
// then fixed physics steps of PhysicsUpdateRate for the frame time scaled by
// PhysicsUpdateScaleFactor (the remainder carries over), then postUpdate. Tests,
// benchmarks, the gameplay screen and the level editor share it.
//
// WorldTouchScript plays a script of taps, drags and waits (in material cells) through a
// stepper as a finger would: one touch call per frame, at a steady finger speed.
#pragma once

#include "Vostrel/core/Vector2.h"
#include "game/simulation/Grid.h"

#include <utility>
#include <vector>

namespace Tumbel {

class World;

class WorldStepper {
public:
    explicit WorldStepper(World& world) : mWorld(world) {}

    // One displayed frame of dt seconds; returns the number of physics steps it ran.
    int frame(float dt) { return frame(mWorld, dt, mAccumulator); }
    // The same for a caller that keeps its own accumulator (the gameplay screen keeps one
    // across the levels it loads). A negative or non-finite dt steps nothing.
    static int frame(World& world, float dt, float& accumulator);
    float getAccumulator() const { return mAccumulator; }
    void reset() { mAccumulator = 0.0f; }
    World& getWorld() { return mWorld; }

private:
    World& mWorld;
    float mAccumulator = 0.0f;
};

class WorldTouchScript {
public:
    struct Step {
        enum Kind { Tap, Drag, Wait };
        Kind kind = Tap;
        std::vector<GridCell> cells; // one for a tap, the path of a drag
        float seconds = 0.0f;        // a wait
    };

    // World units a dragged finger moves per second.
    static constexpr float kFingerSpeed = 40.0f;
    // The finger id the script touches with.
    static constexpr int kFinger = 0;

    explicit WorldTouchScript(std::vector<Step> steps) : mSteps(std::move(steps)) {}

    // Runs the script frame by frame (dt each) and then keeps stepping until maxSeconds
    // of frame time have passed or stop() answers true after a frame. Returns the frame
    // time that passed.
    template <class Stop>
    float play(WorldStepper& stepper, float dt, float maxSeconds, Stop stop);

    // The touch calls of one frame at time t of the script; false once the script is
    // over. Exposed for tests.
    bool touchFrame(World& world, float dt);

private:
    Vostrel::Vector2 _cellPosition(World& world, GridCell const& cell) const;

    std::vector<Step> mSteps;
    size_t mStep = 0;
    // Within the current step: the frames spent, the path point reached, the finger.
    int mPhase = 0;
    float mElapsed = 0.0f;
    size_t mPathIndex = 0;
    Vostrel::Vector2 mFinger;
};

template <class Stop>
float WorldTouchScript::play(WorldStepper& stepper, float dt, float maxSeconds, Stop stop) {
    float time = 0.0f;
    while (time < maxSeconds) {
        touchFrame(stepper.getWorld(), dt);
        stepper.frame(dt);
        time += dt;
        if (stop()) {
            break;
        }
    }
    return time;
}

} // namespace Tumbel
