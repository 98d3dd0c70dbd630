/*
 * Leaves all timing to the base lerp and acts only on the step in which that lerp reports
 * completion.
 */
#include "game/objects/Action_FadeSoundEffect.h"

#include "Vostrel/sound/SoundManager.h"

#include <utility>

namespace Tumbel {

using Vostrel::SoundManager;

// The base is constructed before mVolume is set to 0, so it may keep this address but must not
// read through it yet.
Action_FadeSoundEffect::Action_FadeSoundEffect(Vostrel::SharedPtr<Vostrel::SoundEffectInstance> sound,
                                               float endVolume, float duration, bool pauseAtEnd)
    : Vostrel::Action_FloatLerpTo(&mVolume, endVolume, duration), mSound(std::move(sound)), mVolume(0.0f),
      mPauseAtEnd(pauseAtEnd) {}

bool Action_FadeSoundEffect::execute(float dt) {
    if (!Vostrel::Action_FloatLerpTo::execute(dt)) {
        return false;
    }
    if (mPauseAtEnd && mSound) {
        mSound->pause();
    }
    return true;
}

} // namespace Tumbel
