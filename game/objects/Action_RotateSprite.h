// Turns a sprite linearly from its local angle at the first step to an end angle
// (radians) over a duration.
#pragma once

#include "Vostrel/animation/IAction.h"
#include "game/objects/SpriteMoveProgress.h"

namespace Vostrel {
class Sprite;
}

namespace Tumbel {

// The sprite must outlive the action.
class Action_RotateSprite : public Vostrel::IAction {
public:
    Action_RotateSprite(Vostrel::Sprite* sprite, float to, float duration);

    void executeSetup(float dt) override;
    bool execute(float dt) override;

private:
    Vostrel::Sprite* mSprite;
    float mFrom;
    float mTo;
    SpriteMoveProgress mProgress;
};

} // namespace Tumbel
