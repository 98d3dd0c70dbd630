// Eases a volume of its own towards an end volume and pauses a sound effect at the end
// when asked. The platform's channels have no volume control, so the eased volume stays
// inside the action: what is heard is the pause at the end. A fade without a sound never
// pauses anything.
#pragma once

#include "Vostrel/animation/Action_FloatLerpTo.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/sound/SoundEffectInstance.h"

namespace Tumbel {

class Action_FadeSoundEffect : public Vostrel::Action_FloatLerpTo {
public:
    Action_FadeSoundEffect(Vostrel::SharedPtr<Vostrel::SoundEffectInstance> sound, float endVolume, float duration,
                           bool pauseAtEnd);

    bool execute(float dt) override;

    float getVolume() const { return mVolume; }

private:
    Vostrel::SharedPtr<Vostrel::SoundEffectInstance> mSound;
    // The lerp's target; any start value serves, the lerp starts from it.
    float mVolume;
    bool mPauseAtEnd;
};

} // namespace Tumbel
