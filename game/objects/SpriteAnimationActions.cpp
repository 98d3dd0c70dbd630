// The sprite animation actions: play, wait for an event, play and wait.
#include "game/objects/Action_PlaySpriteAnimAndWaitForState.h"
#include "game/objects/Action_PlaySpriteAnimation.h"
#include "game/objects/Action_WaitForSpriteAnimState.h"

#include "Vostrel/graphics/Sprite.h"

#include <utility>

namespace Tumbel {

using Vostrel::AnimationEventType;
using Vostrel::SharedPtr;
using Vostrel::Sprite;

Action_PlaySpriteAnimation::Action_PlaySpriteAnimation(Sprite* sprite, std::string name)
    : mSprite(sprite), mAnimationName(std::move(name)) {}

// Done in its first step whether or not there is a sprite; it starts the animation and does not
// wait for it.
bool Action_PlaySpriteAnimation::execute(float) {
    if (mSprite) {
        mSprite->playAnimation(mAnimationName);
    }
    return true;
}

Action_WaitForSpriteAnimState::Action_WaitForSpriteAnimState(AnimationEventType event, std::string name)
    : mAwaitedEvent(event), mReached(false), mAnimationName(std::move(name)) {
    mEventCallback = ActionCallback<Action_WaitForSpriteAnimState>::make(
        this, &Action_WaitForSpriteAnimState::_animStateCallback, mCallbackHandle);
}

Action_WaitForSpriteAnimState::~Action_WaitForSpriteAnimState() {
    // The sprite may still hold the callback at this point, and disarming the handle keeps it from
    // reaching a destroyed action.
    mCallbackHandle->disarm();
}

bool Action_WaitForSpriteAnimState::execute(float) {
    return mReached;
}

// Both the event and the animation name must match, so the end of some other animation on the same
// sprite does not finish the wait. Once set, mReached stays set through later events, and execute
// picks it up on its next step.
void Action_WaitForSpriteAnimState::_animStateCallback(void* record) {
    auto* event = static_cast<Sprite::SpriteEventCallbackParameters*>(record);
    if (!event || event->mEvent != mAwaitedEvent || !event->mAnimation) {
        return;
    }
    if (event->mAnimation->getName() == mAnimationName) {
        mReached = true;
    }
}

Action_PlaySpriteAnimAndWaitForState::Action_PlaySpriteAnimAndWaitForState(Sprite* sprite, std::string name,
                                                                           AnimationEventType event)
    : mWaitAction(new Action_WaitForSpriteAnimState(event, name)), mSprite(sprite) {
    addAction(new Action_PlaySpriteAnimation(sprite, std::move(name)));
    addAction(mWaitAction);
}

// Uses mSprite, a plain pointer, so a sprite that is not null must outlive this action.
Action_PlaySpriteAnimAndWaitForState::~Action_PlaySpriteAnimAndWaitForState() {
    // Whoever installed the current callback, the sprite must not call into the wait
    // action that the sequence is about to release.
    if (mSprite) {
        mSprite->setEventCallback(SharedPtr<Vostrel::Callback>());
    }
    clear();
}

// The callback is installed when the sequence starts, not when it is built, so several of these
// can be queued for one sprite without taking the callback from the one that is running.
void Action_PlaySpriteAnimAndWaitForState::executeSetup(float dt) {
    ActionSequence::executeSetup(dt);
    _giveSpriteStateCallback();
}

void Action_PlaySpriteAnimAndWaitForState::_giveSpriteStateCallback() {
    if (mSprite) {
        mSprite->setEventCallback(mWaitAction->getCallback());
    }
}

} // namespace Tumbel
