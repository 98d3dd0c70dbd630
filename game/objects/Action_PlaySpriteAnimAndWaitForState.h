// Plays a named sprite animation and waits for one of its events: the animation starts
// in the first step and the action finishes in the first step after the sprite reported
// the event. From its first step until it is destroyed the action owns the sprite's event
// callback; destroying it clears that callback, so the sprite never calls into a released
// wait. The sprite must outlive the action (owners clear their timelines first).
#pragma once

#include "Vostrel/animation/ActionSequence.h"
#include "Vostrel/graphics/SpriteAnimation.h"

#include <string>

namespace Vostrel {
class Sprite;
}

namespace Tumbel {

class Action_WaitForSpriteAnimState;

class Action_PlaySpriteAnimAndWaitForState : public Vostrel::ActionSequence {
public:
    Action_PlaySpriteAnimAndWaitForState(Vostrel::Sprite* sprite, std::string name,
                                         Vostrel::AnimationEventType event);
    ~Action_PlaySpriteAnimAndWaitForState() override;

    // Installs the wait's callback on the sprite.
    void executeSetup(float dt) override;

    void _giveSpriteStateCallback();

private:
    // Owned by the sequence.
    Action_WaitForSpriteAnimState* mWaitAction;
    Vostrel::Sprite* mSprite;
};

} // namespace Tumbel
