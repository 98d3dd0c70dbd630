#include "Vostrel/animation/Action_PlayGroupSound.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/sound/SoundEffectInstance.h"
#include "Vostrel/sound/SoundManager.h"

namespace Vostrel {

namespace {

// Hands the sound manager's answer to the action only while the request is running: an
// answer that came later could reach an action already released, and is dropped.
class RequestAnswer : public Callback {
public:
    explicit RequestAnswer(Action_PlayGroupSound* action) : mAction(action) {}
    void invoke(void* data) override {
        if (mAction) {
            mAction->_gotSound(data);
        }
    }
    void detach() { mAction = nullptr; }

private:
    Action_PlayGroupSound* mAction;
};

} // namespace

Action_PlayGroupSound::Action_PlayGroupSound(int soundGroup, bool wait)
    : mSoundGroup(soundGroup), mWait(wait), mReady(!wait) {
    if (!mWait) {
        return;
    }
    SharedPtr<RequestAnswer> answer(new RequestAnswer(this));
    SoundManager::getInstancePtr()->newSoundFromGroup(mSoundGroup, SharedPtr<Callback>(answer), PropertyList());
    answer->detach();
    // No answer inside the request means none will come.
    mReady = true;
}

void Action_PlayGroupSound::_gotSound(void* data) {
    SoundManager::SoundEffectInstanceLoadedParameters* record =
        static_cast<SoundManager::SoundEffectInstanceLoadedParameters*>(data);
    if (record && record->mInstance) {
        mSound = record->mInstance;
        mSound->play(1.0f);
    }
    mReady = true;
}

bool Action_PlayGroupSound::execute(float dt) {
    (void)dt;
    if (!mWait) {
        SoundManager::getInstancePtr()->playSoundFromGroup(mSoundGroup, 1.0f, 1.0f);
        return true;
    }
    if (!mReady) {
        return false;
    }
    if (mSound) {
        return mSound->getState() == SoundEffectInstance::ES_Stopped;
    }
    Logger::printf("Actions", 4, "Action_PlayGroupSound - couldn't load the sound properly.\n");
    return true;
}

} // namespace Vostrel
