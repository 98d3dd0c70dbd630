// Starts a named animation on a sprite and finishes in the same step.
#pragma once

#include "Vostrel/animation/IAction.h"

#include <string>

namespace Vostrel {
class Sprite;
}

namespace Tumbel {

// The sprite must outlive the action.
class Action_PlaySpriteAnimation : public Vostrel::IAction {
public:
    Action_PlaySpriteAnimation(Vostrel::Sprite* sprite, std::string name);

    // Plays the animation from its start (a name the sprite lacks starts nothing).
    bool execute(float dt) override;

private:
    Vostrel::Sprite* mSprite;
    std::string mAnimationName;
};

} // namespace Tumbel
