/*
 * Chains two actions in a sequence, one starting the animation and one waiting for its event, and
 * connects the sprite's event callback to the second. The sequence owns both, while mWaitAction is
 * a plain pointer kept to reach the wait's callback.
 */
#include "game/objects/Action_PlaySpriteAnimAndWaitForState.h"

#include "Vostrel/graphics/Sprite.h"
#include "game/objects/Action_PlaySpriteAnimation.h"
#include "game/objects/Action_WaitForSpriteAnimState.h"

#include <utility>

namespace Tumbel {

using Vostrel::AnimationEventType;
using Vostrel::SharedPtr;
using Vostrel::Sprite;

// The wait action copies the name in the initialiser list, before the body moves it into the play
// action; moving it earlier would leave the wait with an unspecified name.
Action_PlaySpriteAnimAndWaitForState::Action_PlaySpriteAnimAndWaitForState(Sprite* sprite, std::string name,
                                                                           AnimationEventType event)
    : mWaitAction(new Action_WaitForSpriteAnimState(event, name)), mSprite(sprite) {
    addAction(new Action_PlaySpriteAnimation(sprite, std::move(name)));
    addAction(mWaitAction);
}

Action_PlaySpriteAnimAndWaitForState::~Action_PlaySpriteAnimAndWaitForState() {
    // Whoever installed the current callback, the sprite must not call into the wait
    // action that the sequence is about to release.
    if (mSprite) {
        mSprite->setEventCallback(SharedPtr<Vostrel::Callback>());
    }
    clear();
}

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
