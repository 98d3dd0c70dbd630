/*
 * Overwrites the sprite's position with a blend of two fixed ends, so position changes made from
 * elsewhere during the move are lost at the next step.
 */
#include "game/objects/Action_TranslateSprite.h"

#include "Vostrel/graphics/Sprite.h"

namespace Tumbel {

using Vostrel::Sprite;
using Vostrel::Vector2;

Action_TranslateSprite::Action_TranslateSprite(Sprite* sprite, Vector2 const& to, float duration)
    : mSprite(sprite), mTo(to), mProgress(duration) {}

void Action_TranslateSprite::executeSetup(float) {
    mFrom = mSprite->getLocalPosition2D();
}

bool Action_TranslateSprite::execute(float dt) {
    float const t = mProgress.advance(dt);
    mSprite->setLocalPosition2D(mFrom.lerp(mTo, t));
    return mProgress.done();
}

} // namespace Tumbel
