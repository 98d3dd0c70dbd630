// The main thread's frame loop: Game_Run starts the game and then repeats the drain of the
// platform's queued callbacks, clear, one frame (run_kpz), swap and pacing until
// _gIsRunning is cleared, and ends with two black frames.
#pragma once

#include "port/PortClock.h"

#include <cstdint>

namespace Tumbel {
class TumbelGame;
}

// The game object, set by initGame.
extern Tumbel::TumbelGame* tumbel;

void Game_Run();
// One frame: measures and limits the step (1/60 s to 1/28 s of game time), drives the game
// or, while the loader thread runs, the loading overlay, and draws.
void run_kpz();
// Presents two black frames.
void _FinalizeRender();

namespace Port {

// Without vsync (Xvfb) a swap returns at once. The pacer keeps one frame per 1/60 s of
// wall time: after a frame that came in early it waits until that frame's deadline. The
// deadlines run on from the start (k / 60 s after it), so early frames never drift; a
// late frame starts the count again from its own end.
class FramePacer {
public:
    static constexpr int64_t kFramesPerSecond = 60;

    void start(PortClock& clock);
    void afterSwap(PortClock& clock);

private:
    int64_t mBase = 0;
    int64_t mFrames = 0;
    bool mStarted = false;
};

// What the frame loop keeps between frames.
struct FrameLoopState {
    uint32_t prev = 0;                   // clock reading of the previous frame
    bool firstFrame = true;              // the first frame always steps 1/28 s
    float secondsSinceLastUpdate = 0.0f; // the limited step of the current frame
    bool gameHasDetectedAsyncLoad = false;
};
FrameLoopState& frameLoopState();

// The loop of Game_Run after the game's start-up: each frame first drains what the
// platform's callbacks queued, then runs unless _gIsRunning was cleared; at the end come
// the two black frames.
void runFrames();
// Swaps the buffers of the port's surface and counts the presented frame.
void presentFrame();
long framesPresented();

// With this environment setting at "1" the game prints "first frame presented" after its
// first frame and ends (start-up time measurements). Off by default.
constexpr char const* kExitAfterFirstFrameVariable = "TUMBEL_EXIT_AFTER_FIRST_FRAME";

} // namespace Port
