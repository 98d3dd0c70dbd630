#include "Vostrel/animation/AnimationManager.h"

#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/core/Logger.h"

namespace Vostrel {

namespace {
const char* const kTag = "KPX";
} // namespace

AnimationManager::BusyScope::~BusyScope() {
    if (--mManager.mBusyDepth == 0) {
        std::vector<Animation*> disposed;
        disposed.swap(mManager.mDisposed);
        for (Animation* animation : disposed) {
            delete animation;
        }
    }
}

AnimationManager::AnimationManager()
    : mCurrentAnimation(nullptr), mOutgoingAnimation(nullptr), mFadeElapsed(0.0f), mFadeDuration(0.0f),
      mCurrentIsPrivateCopy(false), mNegate(false), mBusyDepth(0) {}

AnimationManager::~AnimationManager() {
    clear();
    for (Animation* animation : mDisposed) {
        delete animation;
    }
}

// ---- the stored animations ------------------------------------------------------------

void AnimationManager::_dispose(Animation* animation) {
    if (mBusyDepth > 0) {
        mDisposed.push_back(animation);
    } else {
        delete animation;
    }
}

void AnimationManager::_disposePrivateCopy() {
    if (mCurrentIsPrivateCopy) {
        _dispose(mCurrentAnimation);
        mCurrentAnimation = nullptr;
        mCurrentIsPrivateCopy = false;
    }
}

void AnimationManager::_forget(Animation* animation) {
    if (animation == mCurrentAnimation) {
        mCurrentAnimation = nullptr;
        mOutgoingAnimation = nullptr;
    }
    if (animation == mOutgoingAnimation) {
        mOutgoingAnimation = nullptr;
        if (mCurrentIsPrivateCopy) {
            // The copy stood for the animation that goes.
            _disposePrivateCopy();
        } else if (mCurrentAnimation) {
            mCurrentAnimation->setBlendMode(ABM_SET);
        }
    }
}

void AnimationManager::_store(Animation* animation) {
    Animation*& slot = mAnimations[animation->getName()];
    if (slot == animation) {
        return;
    }
    if (slot) {
        _forget(slot);
        _dispose(slot);
    }
    slot = animation;
}

void AnimationManager::addAnimation(Animation* animation) {
    if (!animation) {
        return;
    }
    animation->setManager(this);
    _store(animation);
}

Animation* AnimationManager::createAnimation(std::string const& name) {
    Animation* animation = new Animation(name, this);
    _store(animation);
    return animation;
}

Animation* AnimationManager::_findOrLog(std::string const& name, char const* operation) const {
    std::map<std::string, Animation*>::const_iterator found = mAnimations.find(name);
    if (found == mAnimations.end()) {
        Logger::printf(kTag, 5, "Cannot %s. Animation [%s] does not exist!\n", operation, name.c_str());
        return nullptr;
    }
    return found->second;
}

Animation* AnimationManager::getAnimation(std::string const& name) {
    return _findOrLog(name, "getAnimation");
}

void AnimationManager::addNumericTrackToAnimation(std::string const& name, NumericAnimationTrack* track) {
    if (Animation* animation = _findOrLog(name, "addNumericTrackToAnimation")) {
        animation->addNumericTrack(track);
    }
}

void AnimationManager::addNodeTrackToAnimation(std::string const& name, NodeAnimationTrack* track) {
    if (Animation* animation = _findOrLog(name, "addNodeTrackToAnimation")) {
        animation->addNodeTrack(track);
    }
}

void AnimationManager::clear() {
    for (std::map<std::string, Animation*>::value_type& entry : mAnimations) {
        _dispose(entry.second);
    }
    mAnimations.clear();
    if (mCurrentIsPrivateCopy) {
        _dispose(mCurrentAnimation);
    }
    mCurrentAnimation = nullptr;
    mOutgoingAnimation = nullptr;
    mCurrentIsPrivateCopy = false;
    if (!mCurveCollectionName.empty()) {
        CurveManager::getManager()->unloadCurveCollection(mCurveCollectionName);
    }
}

// ---- events ---------------------------------------------------------------------------

void AnimationManager::registerEventCallback(void* owner, SharedPtr<Callback> callback) {
    mEventCallbacks[owner] = callback;
}

void AnimationManager::unregisterEventCallback(void* owner) {
    mEventCallbacks.erase(owner);
}

void AnimationManager::_fireCallback(Animation* animation, AnimationEventType type, int value) {
    AnimationCallbackParameters params{animation, value, type};
    // The next owner is looked up after each call, so a callback that registers or
    // unregisters owners leaves the walk valid.
    std::map<void*, SharedPtr<Callback>>::iterator it = mEventCallbacks.begin();
    while (it != mEventCallbacks.end()) {
        void* owner = it->first;
        SharedPtr<Callback> callback = it->second;
        if (callback) {
            callback->invoke(&params);
        }
        it = mEventCallbacks.upper_bound(owner);
    }
}

void AnimationManager::_handleAnimationEventCallbackWithBitmask(unsigned bits) {
    _reportEvents(mCurrentAnimation, bits);
}

void AnimationManager::_reportEvents(Animation* animation, unsigned bits) {
    if (bits == 0 || mEventCallbacks.empty() || !animation) {
        return;
    }
    // Taken before the first call: a callback may play or replace animations (the manager
    // is busy, so the animation itself stays valid).
    std::vector<int> markers = animation->getMarkersHit();
    if (bits & AET_LOOPED) {
        _fireCallback(animation, AET_LOOPED, -1);
    }
    if (bits & AET_FINISHED) {
        _fireCallback(animation, AET_FINISHED, -1);
    }
    if (bits & AET_MARKER) {
        for (int id : markers) {
            _fireCallback(animation, AET_MARKER, id);
        }
    }
}

// ---- playing --------------------------------------------------------------------------

void AnimationManager::update(float dt) {
    BusyScope busy(*this);
    // Each report names the animation that made the events, even when one of its cues has
    // played another animation meanwhile.
    Animation* current = mCurrentAnimation;
    if (!mOutgoingAnimation) {
        if (current) {
            _reportEvents(current, current->update(dt, 1.0f, mNegate));
        }
        return;
    }
    mFadeElapsed += dt;
    if (mFadeElapsed <= mFadeDuration) {
        // A fade of no length met with a zero step is complete: no 0 / 0 weight.
        float incoming = mFadeDuration > 0.0f ? mFadeElapsed / mFadeDuration : 1.0f;
        // The outgoing pose in full, then the incoming one approached by its weight: targets
        // only one of them drives neither fall toward zero nor pile up frame after frame.
        // The outgoing animation's events stay with the animation itself.
        mOutgoingAnimation->update(dt, 1.0f, mNegate);
        _reportEvents(current, current->update(dt, incoming, mNegate));
        return;
    }
    // The fade is over; this frame applies nothing and reports nothing.
    if (mCurrentIsPrivateCopy) {
        mOutgoingAnimation->copyProperties(*mCurrentAnimation);
        _dispose(mCurrentAnimation);
        mCurrentAnimation = mOutgoingAnimation;
        mCurrentIsPrivateCopy = false;
    }
    mCurrentAnimation->setBlendMode(ABM_SET);
    mOutgoingAnimation = nullptr;
}

void AnimationManager::playAnimation(std::string const& name, AnimationPlaybackMode mode, int loops) {
    playAnimation(name, 0.0f, mode, loops);
}

void AnimationManager::playAnimation(std::string const& name, float startTime, AnimationPlaybackMode mode,
                                     int loops) {
    Animation* animation = _findOrLog(name, "playAnimation");
    if (!animation) {
        return;
    }
    BusyScope busy(*this);
    _disposePrivateCopy();
    mOutgoingAnimation = nullptr;
    mCurrentAnimation = animation;
    animation->setSpriteTracksSuspended(false);
    animation->play(mode, startTime, loops, ABM_SET);
    // The start pose at once; markers at the start time fire.
    unsigned bits = animation->update(0.0f, 1.0f, mNegate);
    _fireCallback(animation, AET_BEGAN, -1);
    _reportEvents(animation, bits);
}

void AnimationManager::crossFade(std::string const& name, float duration, AnimationPlaybackMode mode, int loops) {
    crossFade(name, 0.0f, duration, mode, loops);
}

void AnimationManager::crossFade(std::string const& name, float startTime, float duration,
                                 AnimationPlaybackMode mode, int loops) {
    BusyScope busy(*this);
    if (!mCurrentAnimation) {
        playAnimation(name, mode, loops);
        if (mCurrentAnimation) {
            _fireCallback(mCurrentAnimation, AET_BEGAN, -1);
        }
        return;
    }
    Animation* incoming = _findOrLog(name, "crossFade");
    if (!incoming) {
        return;
    }

    // Outgoing: the animation playing now; for a private copy, the stored animation it was
    // made from, which takes over the copy's state.
    if (mCurrentIsPrivateCopy) {
        mOutgoingAnimation->copyProperties(*mCurrentAnimation);
    } else {
        mOutgoingAnimation = mCurrentAnimation;
    }
    mOutgoingAnimation->setBlendMode(ABM_SET);

    // Incoming: a fade of an animation into itself plays a private copy, so the stored
    // animation can fade out from where it is.
    if (mCurrentAnimation->getName() == name) {
        if (!mCurrentIsPrivateCopy) {
            mCurrentAnimation = new Animation(*mOutgoingAnimation);
            mCurrentIsPrivateCopy = true;
        }
    } else {
        _disposePrivateCopy();
        mCurrentAnimation = incoming;
    }

    mOutgoingAnimation->setSpriteTracksSuspended(true);
    mCurrentAnimation->setSpriteTracksSuspended(false);
    Animation* played = mCurrentAnimation;
    played->play(mode, startTime, loops, ABM_BLEND);
    // A zero step with weight 0: positions the events and adds nothing to the targets.
    unsigned bits = played->update(0.0f, 0.0f, false);
    _fireCallback(played, AET_BEGAN, -1);
    _reportEvents(played, bits);
    mFadeElapsed = 0.0f;
    mFadeDuration = duration;
}

void AnimationManager::_runOnCurrent(void (Animation::*operation)(), AnimationEventType report) {
    Animation* animation = mCurrentAnimation;
    if (!animation) {
        return;
    }
    BusyScope busy(*this);
    (animation->*operation)();
    _fireCallback(animation, report, -1);
}

void AnimationManager::playCurrentAnimation() {
    _runOnCurrent(&Animation::play, AET_BEGAN);
}

void AnimationManager::stopCurrentAnimation() {
    _runOnCurrent(&Animation::stop, AET_STOPPED);
}

void AnimationManager::pauseCurrentAnimation() {
    _runOnCurrent(&Animation::pause, AET_PAUSED);
}

bool AnimationManager::isCurrentAnimationPlaying() const {
    return mCurrentAnimation ? mCurrentAnimation->isPlaying() : false;
}

} // namespace Vostrel
