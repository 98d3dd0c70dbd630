// Scales a sprite from its local scale at the first step to an end scale over a duration,
// eased in and out (Vector2::slerp) or linearly.
#pragma once

#include "Vostrel/animation/IAction.h"
#include "Vostrel/core/Vector2.h"
#include "game/objects/SpriteMoveProgress.h"

namespace Vostrel {
class Sprite;
}

namespace Tumbel {

// The sprite must outlive the action.
class Action_ScaleSprite : public Vostrel::IAction {
public:
    Action_ScaleSprite(Vostrel::Sprite* sprite, Vostrel::Vector2 const& to, float duration, bool eased);

    void executeSetup(float dt) override;
    bool execute(float dt) override;

private:
    Vostrel::Sprite* mSprite;
    Vostrel::Vector2 mTo;
    SpriteMoveProgress mProgress;
    Vostrel::Vector2 mFrom;
    bool mEased;
};

} // namespace Tumbel
