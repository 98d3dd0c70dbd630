// ---- stand-ins (star): owned by actions; removed at merge ----
// Plays a sprite animation and finishes one step after the sprite reports the awaited
// event for that animation. The star seed's moods queue it on their tracks. This header
// only holds what the star needs until the game's timeline actions land.
#pragma once

#include "Vostrel/animation/ActionSequence.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/SpriteAnimation.h"

#include <string>

namespace Tumbel {

class Action_PlaySpriteAnimation : public Vostrel::IAction {
public:
    Action_PlaySpriteAnimation(Vostrel::Sprite* sprite, std::string name) : mSprite(sprite), mName(std::move(name)) {}
    bool execute(float) override {
        if (mSprite) {
            mSprite->playAnimation(mName);
        }
        return true;
    }

private:
    Vostrel::Sprite* mSprite;
    std::string mName;
};

class Action_WaitForSpriteAnimState : public Vostrel::IAction {
public:
    Action_WaitForSpriteAnimState(Vostrel::AnimationEventType event, std::string name)
        : mCallback(Vostrel::CreateMemberCallbackPtr(*this, &Action_WaitForSpriteAnimState::_animStateCallback)),
          mEvent(event), mName(std::move(name)) {}
    Vostrel::SharedPtr<Vostrel::Callback> getCallback() const { return mCallback; }
    void _animStateCallback(void* record) {
        auto* p = static_cast<Vostrel::Sprite::SpriteEventCallbackParameters*>(record);
        if (p && p->mEvent == mEvent && p->mAnimation && p->mAnimation->getName() == mName) {
            mReached = true;
        }
    }
    bool execute(float) override { return mReached; }

private:
    Vostrel::SharedPtr<Vostrel::Callback> mCallback;
    Vostrel::AnimationEventType mEvent;
    bool mReached = false;
    std::string mName;
};

class Action_PlaySpriteAnimAndWaitForState : public Vostrel::ActionSequence {
public:
    Action_PlaySpriteAnimAndWaitForState(Vostrel::Sprite* sprite, std::string name, Vostrel::AnimationEventType event)
        : mWait(new Action_WaitForSpriteAnimState(event, name)), mSprite(sprite) {
        addAction(new Action_PlaySpriteAnimation(sprite, name));
        addAction(mWait);
    }
    ~Action_PlaySpriteAnimAndWaitForState() override {
        if (mSprite) {
            mSprite->setEventCallback(Vostrel::SharedPtr<Vostrel::Callback>());
        }
        clear();
    }
    void executeSetup(float) override { _giveSpriteStateCallback(); }
    void _giveSpriteStateCallback() {
        if (mSprite) {
            mSprite->setEventCallback(mWait->getCallback());
        }
    }

private:
    Action_WaitForSpriteAnimState* mWait;
    Vostrel::Sprite* mSprite;
};

} // namespace Tumbel
// ---- end of stand-ins (star) ----
