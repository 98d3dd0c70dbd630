// Moves a sprite linearly from its local position at the first step to an end position
// over a duration.
#pragma once

#include "Vostrel/animation/IAction.h"
#include "Vostrel/core/Vector2.h"
#include "game/objects/SpriteMoveProgress.h"

namespace Vostrel {
class Sprite;
}

namespace Tumbel {

// The sprite must outlive the action.
class Action_TranslateSprite : public Vostrel::IAction {
public:
    Action_TranslateSprite(Vostrel::Sprite* sprite, Vostrel::Vector2 const& to, float duration);

    void executeSetup(float dt) override;
    bool execute(float dt) override;

private:
    Vostrel::Sprite* mSprite;
    Vostrel::Vector2 mTo;
    SpriteMoveProgress mProgress;
    Vostrel::Vector2 mFrom;
};

} // namespace Tumbel
