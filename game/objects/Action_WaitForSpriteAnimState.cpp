/*
 * Turns a sprite's event callback into a flag that execute() polls. The constructor wires a
 * callback object to this action, the sprite's owner installs it, and a matching event sets
 * mReached, which nothing here clears.
 */
#include "game/objects/Action_WaitForSpriteAnimState.h"

#include "Vostrel/graphics/Sprite.h"

#include <utility>

namespace Tumbel {

using Vostrel::AnimationEventType;
using Vostrel::SharedPtr;
using Vostrel::Sprite;

Action_WaitForSpriteAnimState::Action_WaitForSpriteAnimState(AnimationEventType event, std::string name)
    : mAwaitedEvent(event), mReached(false), mAnimationName(std::move(name)) {
    mEventCallback = ActionCallback<Action_WaitForSpriteAnimState>::make(
        this, &Action_WaitForSpriteAnimState::_animStateCallback, mCallbackHandle);
}

Action_WaitForSpriteAnimState::~Action_WaitForSpriteAnimState() {
    // A shared callback can outlive the action while its target pointer cannot, so the link is cut
    // here.
    mCallbackHandle->disarm();
}

bool Action_WaitForSpriteAnimState::execute(float) {
    return mReached;
}

void Action_WaitForSpriteAnimState::_animStateCallback(void* record) {
    auto* event = static_cast<Sprite::SpriteEventCallbackParameters*>(record);
    if (!event || event->mEvent != mAwaitedEvent || !event->mAnimation) {
        return;
    }
    if (event->mAnimation->getName() == mAnimationName) {
        mReached = true;
    }
}

} // namespace Tumbel
