/*
 * Hands the stored name to the sprite and reports done at once; it does not wait for the
 * animation, and a null sprite makes it a no-op.
 */
#include "game/objects/Action_PlaySpriteAnimation.h"

#include "Vostrel/graphics/Sprite.h"

#include <utility>

namespace Tumbel {

using Vostrel::AnimationEventType;
using Vostrel::SharedPtr;
using Vostrel::Sprite;

Action_PlaySpriteAnimation::Action_PlaySpriteAnimation(Sprite* sprite, std::string name)
    : mSprite(sprite), mAnimationName(std::move(name)) {}

bool Action_PlaySpriteAnimation::execute(float) {
    if (mSprite) {
        mSprite->playAnimation(mAnimationName);
    }
    return true;
}

} // namespace Tumbel
