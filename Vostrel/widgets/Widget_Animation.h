// A widget hosting one skeleton actor, shown at the widget's position. Once the actor has
// loaded it plays an idle animation or group, plays a tapped one when touched and then
// returns to idle; screens play named animations with a completion callback and queue
// more to follow.
#pragma once

#include <list>
#include <string>

#include "Vostrel/animation/SkeletonActor.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/widgets/Widget.h"

namespace Vostrel {

class Widget_Animation : public Widget {
public:
    // One request waiting for its turn.
    struct QueuedAnimationInformation {
        std::string name;
        SharedPtr<Callback> callback;
        AnimationPlaybackMode playbackMode;
        int loopCount;
    };

    // The skeleton name the hosted actor loads its skeleton under.
    static char const* const kSkeletonName;

    Widget_Animation(int id, Vector2 pos, Vector2 size);
    // A copy hosts its own actor (made with the other's requests), and takes the names,
    // the queued requests and the current callback.
    Widget_Animation(Widget_Animation const& other);
    // The same for a widget that exists (a layout's copy of a prototype): this widget's
    // actor lets go of what it had and repeats the other's requests for itself.
    Widget_Animation& operator=(Widget_Animation const& other);
    ~Widget_Animation() override;
    // Reads the kind's own layout attributes.
    void readLayout(LayoutReader const& layout) override;

    void setIdleAnimationOrGroup(std::string const& name) { mIdleAnimationOrGroup = name; }
    void setTappedAnimationOrGroup(std::string const& name) { mTappedAnimationOrGroup = name; }
    std::string getTappedAnimationGroup() const { return mTappedAnimationOrGroup; }
    std::string const& getIdleAnimationOrGroup() const { return mIdleAnimationOrGroup; }
    std::string const& getSceneName() const { return mSceneName; }

    // Loads the skeleton file and then the actor description with the '|' filters; the
    // actor is placed and the idle animation starts once the description has been read.
    void loadSkeletonActor(std::string const& skeletonFile, std::string const& animationFile,
                           std::string const& scene, std::string const& groupsToLoad,
                           std::string const& scenesToLoad);
    void onFinishedLoading(void* data);

    // Empties the queue and plays the group (a random member) or animation of that name;
    // false, starting nothing, for an unknown name or one that is both. The callback,
    // which replaces the current one in any case, hears every loop and the end.
    bool playAnimation(std::string const& name, AnimationPlaybackMode mode, int loopCount,
                       SharedPtr<Callback> callback);
    // Plays after the current animation loops or ends.
    void enqueueAnimation(std::string const& name, AnimationPlaybackMode mode, int loopCount,
                          SharedPtr<Callback> callback);
    void clearAnimationQueue();
    size_t getQueueLength() const { return mAnimationQueue.size(); }
    // During idle: plays the tapped animation and queues idle after it.
    void playTapAnimation();
    // The skeleton's local scale: scale times (screen height / design height).
    void setSkeletonScale(Vector2 const& scale);

    void setLocalScale2D(Vector2 const& scale) override;
    void draw(SpriteBatch* batch) override;
    bool update(float dt, WidgetActionRet& record) override;
    bool acceptNewFingerDown(int id, FingerInfo* finger) override;

    SkeletonActor& getActor() { return mActor; }

    bool _playAnimation(std::string const& name, AnimationPlaybackMode mode, int loopCount,
                        SharedPtr<Callback> callback, bool clearQueue);
    void _animationEventCallback(void* data);

    // Screen height over design height; 1 without a design height.
    static float _screenScale();

private:
    // Everything but the widget base, from the other.
    void _copyFrom(Widget_Animation const& other);
    // Places the actor, listens to it and starts idle (once it has loaded).
    void _setUpLoadedActor();

    SkeletonActor mActor;
    std::string mIdleAnimationOrGroup;
    std::string mTappedAnimationOrGroup;
    std::string mSceneName;
    std::list<QueuedAnimationInformation> mAnimationQueue;
    SharedPtr<Callback> mCurrentCallback;
};

} // namespace Vostrel
