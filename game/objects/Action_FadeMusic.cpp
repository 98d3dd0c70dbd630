#include "game/objects/Action_FadeMusic.h"

#include "Vostrel/sound/SoundManager.h"
#include "game/settings/GameSettings.h"

#include <utility>

namespace Tumbel {

using Vostrel::SoundManager;

Action_FadeMusic::Action_FadeMusic(float endVolume, float duration, bool pauseAtEnd)
    : mStartVolume(SoundManager::getInstancePtr()->getMusicVolume()), mEndVolume(endVolume), mDuration(duration),
      mElapsed(0.0f), mPauseAtEnd(pauseAtEnd ? 1.0f : 0.0f) {}

bool Action_FadeMusic::execute(float dt) {
    SoundManager* manager = SoundManager::getInstancePtr();
    // Music the player switched off while the fade ran stays silent: a fade that would raise
    // it ends where it is (fades down run as ever).
    if (!GameSettings::musicOn && mEndVolume > 0.0f) {
        if (mPauseAtEnd != 0.0f) {
            manager->pauseMusic();
        }
        return true;
    }
    mElapsed += dt;
    // A duration of 0 or less ends the fade at the first step instead of dividing by it.
    float t = mDuration > 0.0f ? mElapsed / mDuration : 1.0f;
    if (t <= 0.0f) {
        t = 0.0f;
    } else if (t >= 1.0f) {
        t = 1.0f;
    }
    manager->setMusicVolume(mStartVolume + (mEndVolume - mStartVolume) * t);
    if (t != 1.0f) {
        return false;
    }
    if (mPauseAtEnd != 0.0f) {
        manager->pauseMusic();
    }
    return true;
}

} // namespace Tumbel
