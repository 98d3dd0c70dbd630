// Fades the music volume linearly from what it is when the action is made (not when it
// is first stepped) to an end volume, and optionally pauses the music at the end.
#pragma once

#include "Vostrel/animation/IAction.h"

namespace Tumbel {

class Action_FadeMusic : public Vostrel::IAction {
public:
    // Reads the sound manager's music volume now.
    Action_FadeMusic(float endVolume, float duration, bool pauseAtEnd);

    // Sets start + (end - start) x t with t = elapsed / duration held to 0..1; at t = 1
    // pauses the music when asked and finishes.
    bool execute(float dt) override;

    float getStartVolume() const { return mStartVolume; }

private:
    float mStartVolume;
    float mEndVolume;
    float mDuration;
    float mElapsed;
    // 1 pauses at the end, 0 does not.
    float mPauseAtEnd;
};

} // namespace Tumbel
