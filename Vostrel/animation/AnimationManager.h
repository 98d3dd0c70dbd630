// Keeps the named animations of one owner, plays one of them as the current animation,
// blends from one to another over a given time (a cross-fade) and reports animation events
// to callbacks registered under owner pointers. A skeleton's manager derives from it and
// extends playing and pausing the current animation.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Vostrel/animation/Animation.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Utilities.h"

namespace Vostrel {

class AnimationManager : private Utilities::noncopyable_::noncopyable {
public:
    // How a loader treats the animations already there.
    enum AnimationLoadBehavior {
        ALB_REPLACE = 1, // clear the manager first
        ALB_ADD = 2,     // keep them (any value other than 1)
    };

    AnimationManager();

    // Calls between these operations go through the virtual table (short forms call the
    // long forms), so a derived manager sees every play and pause.
    virtual ~AnimationManager();
    // Advances the current animation (and, during a cross-fade, the outgoing one) and
    // reports the current animation's events.
    virtual void update(float dt);
    // Takes ownership and stores the animation under its name. An animation stored under
    // that name before is deleted (when it was current or outgoing it no longer is);
    // adding the stored animation again changes nothing.
    virtual void addAnimation(Animation* animation);
    // A new empty animation stored under the name, replacing (and deleting) one of that name.
    virtual Animation* createAnimation(std::string const& name);
    // The named animation takes the track; for an unknown name (logged) the caller keeps it.
    virtual void addNumericTrackToAnimation(std::string const& name, NumericAnimationTrack* track);
    virtual void addNodeTrackToAnimation(std::string const& name, NodeAnimationTrack* track);
    // Plays the named animation from the start time as the only animation (a running
    // cross-fade is abandoned), takes its start pose at once and reports AET_BEGAN.
    virtual void playAnimation(std::string const& name, AnimationPlaybackMode mode, int loops);
    virtual void playAnimation(std::string const& name, float startTime, AnimationPlaybackMode mode, int loops);
    // Fades from the current animation to the named one over `duration` seconds. Without a
    // current animation it plays the named one instead. An animation faded into itself
    // plays as a private copy while the stored one fades out; when the fade ends the
    // stored one takes over the copy's state.
    virtual void crossFade(std::string const& name, float duration, AnimationPlaybackMode mode, int loops);
    virtual void crossFade(std::string const& name, float startTime, float duration, AnimationPlaybackMode mode,
                           int loops);
    // The current animation's play / stop / pause, reported as AET_BEGAN / AET_STOPPED /
    // AET_PAUSED; nothing without a current animation.
    virtual void playCurrentAnimation();
    virtual void stopCurrentAnimation();
    virtual void pauseCurrentAnimation();
    virtual bool isCurrentAnimationPlaying() const;

    // The stored animation, or null (logged).
    Animation* getAnimation(std::string const& name);
    // One callback per owner (a later one replaces it), invoked with
    // AnimationCallbackParameters in ascending order of owner pointer. A callback may
    // register or unregister owners; the walk goes on with the next owner after its own.
    void registerEventCallback(void* owner, SharedPtr<Callback> callback);
    void unregisterEventCallback(void* owner);
    // Deletes every animation (and a private copy) and unloads the named curve collection;
    // the name stays.
    void clear();
    std::string getCurveCollectionName() const { return mCurveCollectionName; }
    void setCurveCollectionName(std::string const& name) { mCurveCollectionName = name; }

    Animation* getCurrentAnimation() const { return mCurrentAnimation; }
    Animation* getOutgoingAnimation() const { return mOutgoingAnimation; }
    bool isCurrentAnimationPrivateCopy() const { return mCurrentIsPrivateCopy; }
    std::map<std::string, Animation*> const& getAnimations() const { return mAnimations; }
    float getFadeElapsed() const { return mFadeElapsed; }
    float getFadeDuration() const { return mFadeDuration; }
    // Negates numeric tracks (a skeleton drawn in screen space).
    void setNegate(bool negate) { mNegate = negate; }
    bool getNegate() const { return mNegate; }

    void _fireCallback(Animation* animation, AnimationEventType type, int value);
    // Reports the current animation's events of one step: looped, finished, then each
    // marker hit in order.
    void _handleAnimationEventCallbackWithBitmask(unsigned bits);
    // The same for a given animation.
    void _reportEvents(Animation* animation, unsigned bits);

protected:
    // Counts the manager operations in progress; animations dropped meanwhile are deleted
    // once the outermost one returns, so an animation that is being updated or reported
    // (a callback or a cue may replace it) stays valid until then.
    class BusyScope {
    public:
        explicit BusyScope(AnimationManager& manager) : mManager(manager) { ++mManager.mBusyDepth; }
        ~BusyScope();
        BusyScope(BusyScope const&) = delete;
        BusyScope& operator=(BusyScope const&) = delete;

    private:
        AnimationManager& mManager;
    };

private:
    // The stored animation of that name, or null after the log line "Cannot <operation>.
    // Animation [<name>] does not exist!".
    Animation* _findOrLog(std::string const& name, char const* operation) const;
    // Deletes an animation the manager no longer holds, now or when it is no longer busy.
    void _dispose(Animation* animation);
    void _disposePrivateCopy();
    // Runs a play-state operation on the current animation and reports it; nothing without
    // a current animation.
    void _runOnCurrent(void (Animation::*operation)(), AnimationEventType report);
    // Stores the animation under its name, dropping what was stored there.
    void _store(Animation* animation);
    // An animation about to be deleted stops being current or outgoing; a fade that loses
    // one of its two animations ends.
    void _forget(Animation* animation);

    std::map<std::string, Animation*> mAnimations;
    Animation* mCurrentAnimation;
    Animation* mOutgoingAnimation;
    std::map<void*, SharedPtr<Callback>> mEventCallbacks;
    std::string mCurveCollectionName;
    float mFadeElapsed;
    float mFadeDuration;
    bool mCurrentIsPrivateCopy;
    bool mNegate;
    int mBusyDepth;
    std::vector<Animation*> mDisposed;
};

} // namespace Vostrel
