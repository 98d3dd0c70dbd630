#ifndef VOSTREL_ANIMATION_ACTION_PLAYGROUPSOUND_H
#define VOSTREL_ANIMATION_ACTION_PLAYGROUPSOUND_H

#include "Vostrel/animation/IAction.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/sound/SoundEffectInstance.h"

namespace Vostrel {

// Plays a random sound of a sound group at full volume.
// Without waiting: the sound is played at the first step, which finishes the action.
// With waiting: the sound is asked for and started when the action is built (not when it
// is first stepped), and the action finishes once that sound has stopped; a looping sound
// therefore keeps it busy until someone stops it. The sound manager answers inside the
// request, so a request it left unanswered (an undeclared group, a switched-off sound kind)
// gets no sound: the action then logs and finishes at its first step rather than keeping
// its track busy for good.
class Action_PlayGroupSound : public IAction {
public:
    Action_PlayGroupSound(int soundGroup, bool wait);

    bool execute(float dt) override;

    // The sound manager's answer (SoundManager::SoundEffectInstanceLoadedParameters).
    void _gotSound(void* data);

private:
    int mSoundGroup;
    bool mWait;
    SharedPtr<SoundEffectInstance> mSound;
    bool mReady;
};

} // namespace Vostrel

#endif
