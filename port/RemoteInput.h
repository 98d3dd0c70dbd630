// The remote: its pointer (with the OK key and the wheel) and its keys become the screen
// stack's single-finger touches, wheel steps and back key, and the exit request that ends
// the program. The platform's callbacks only queue what they are given (PlatformEvents.h);
// the handlers run in the frame loop's drain, on the main thread.
#pragma once

#include "Vostrel/core/Vector2.h"
#include "platform/tvkit/tvkit.h"

namespace Port {

struct PlatformEvent;

// The one finger (number 0) between records.
struct FingerState {
    Vostrel::Vector2 previous; // the last press, release or move, as a fraction of the screen
    bool active = false;       // between a press and a release of the OK key or the left button
};
// g_Touches[0] is the remote's finger.
extern FingerState g_Touches[1];

// Queued key and pointer records.
void handleKeyEvent(PlatformEvent const& event);
void handlePointerEvent(PlatformEvent const& event);

} // namespace Port

// The platform's key and pointer callbacks: they queue a copy and answer 1.
int KeyEventCallback(unsigned int key, TVKIT_KEY_COND_T condition, TVKIT_ADDITIONAL_INPUT_INFO_T* info);
int MouseEventCallback(int x, int y, unsigned int key, TVKIT_KEY_COND_T condition,
                       TVKIT_ADDITIONAL_INPUT_INFO_T* info);
