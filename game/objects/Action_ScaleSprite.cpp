/*
 * Samples the start scale in executeSetup(), then writes a blend of start and end from execute()
 * until the progress object reports done; mEased picks the curve.
 */
#include "game/objects/Action_ScaleSprite.h"

#include "Vostrel/graphics/Sprite.h"

namespace Tumbel {

using Vostrel::Sprite;
using Vostrel::Vector2;

Action_ScaleSprite::Action_ScaleSprite(Sprite* sprite, Vector2 const& to, float duration, bool eased)
    : mSprite(sprite), mTo(to), mProgress(duration), mEased(eased) {}

void Action_ScaleSprite::executeSetup(float) {
    mFrom = mSprite->getLocalScale2D();
}

bool Action_ScaleSprite::execute(float dt) {
    float const t = mProgress.advance(dt);
    mSprite->setLocalScale2D(mEased ? mFrom.slerp(mTo, t) : mFrom.lerp(mTo, t));
    return mProgress.done();
}

} // namespace Tumbel
