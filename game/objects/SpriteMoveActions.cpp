// The eased sprite moves: rotate, scale and translate.
#include "game/objects/Action_RotateSprite.h"
#include "game/objects/Action_ScaleSprite.h"
#include "game/objects/Action_TranslateSprite.h"

#include "Vostrel/graphics/Sprite.h"

namespace Tumbel {

using Vostrel::Sprite;
using Vostrel::Vector2;

// The moves use their sprite unchecked: it must not be null and must outlive the action.
Action_RotateSprite::Action_RotateSprite(Sprite* sprite, float to, float duration)
    : mSprite(sprite), mFrom(0.0f), mTo(to), mProgress(duration) {}

void Action_RotateSprite::executeSetup(float) {
    // The start is read at setup, so the move begins wherever earlier actions have left the
    // sprite.
    mFrom = mSprite->getLocalAngleZ();
}

bool Action_RotateSprite::execute(float dt) {
    float const t = mProgress.advance(dt);
    // The angle runs straight from one number to the other without wrapping: from 1 to 3 at t 0.25
    // gives 1.5.
    mSprite->setLocalAngleZ(mFrom + (mTo - mFrom) * t);
    // Asked after the value is set, so the last step has already applied t = 1 and the sprite ends
    // on its target.
    return mProgress.done();
}

Action_ScaleSprite::Action_ScaleSprite(Sprite* sprite, Vector2 const& to, float duration, bool eased)
    : mSprite(sprite), mTo(to), mProgress(duration), mEased(eased) {}

void Action_ScaleSprite::executeSetup(float) {
    mFrom = mSprite->getLocalScale2D();
}

bool Action_ScaleSprite::execute(float dt) {
    float const t = mProgress.advance(dt);
    // Both ways use the same start and the same t, which grows evenly with time; only the blend
    // differs.
    mSprite->setLocalScale2D(mEased ? mFrom.slerp(mTo, t) : mFrom.lerp(mTo, t));
    return mProgress.done();
}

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
