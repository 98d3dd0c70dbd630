// Waits until a sprite reports one event of one named animation (for example the end of
// "BLINK" with AET_STOPPED). Whoever owns the sprite installs getCallback() as the
// sprite's event callback; an event that comes before the first step still counts.
#pragma once

#include "Vostrel/animation/IAction.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/graphics/SpriteAnimation.h"
#include "game/objects/ActionCallback.h"

#include <string>

namespace Tumbel {

class Action_WaitForSpriteAnimState : public Vostrel::IAction {
public:
    Action_WaitForSpriteAnimState(Vostrel::AnimationEventType event, std::string name);
    // Disarms the callback: a sprite still holding it calls nothing.
    ~Action_WaitForSpriteAnimState() override;

    // True once the awaited event of the awaited animation has been reported.
    bool execute(float dt) override;

    // The callback to give the sprite; the same object every time.
    Vostrel::SharedPtr<Vostrel::Callback> getCallback() const { return mEventCallback; }

    // Receives Sprite::SpriteEventCallbackParameters.
    void _animStateCallback(void* record);

    bool hasReached() const { return mReached; }

private:
    Vostrel::SharedPtr<Vostrel::Callback> mEventCallback;
    ActionCallback<Action_WaitForSpriteAnimState>* mCallbackHandle = nullptr;
    Vostrel::AnimationEventType mAwaitedEvent;
    bool mReached;
    std::string mAnimationName;
};

} // namespace Tumbel
