/*
 * Blends from the stored start angle on each step instead of adding to the current one, so
 * executeSetup() must run before execute().
 */
#include "game/objects/Action_RotateSprite.h"

#include "Vostrel/graphics/Sprite.h"

namespace Tumbel {

using Vostrel::Sprite;
using Vostrel::Vector2;

Action_RotateSprite::Action_RotateSprite(Sprite* sprite, float to, float duration)
    : mSprite(sprite), mFrom(0.0f), mTo(to), mProgress(duration) {}

void Action_RotateSprite::executeSetup(float) {
    mFrom = mSprite->getLocalAngleZ();
}

bool Action_RotateSprite::execute(float dt) {
    float const t = mProgress.advance(dt);
    // From 1 to 3, t = 0.5 gives 2.
    mSprite->setLocalAngleZ(mFrom + (mTo - mFrom) * t);
    return mProgress.done();
}

} // namespace Tumbel
