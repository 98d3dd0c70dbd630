/*
 * Hosts a skeleton actor in a widget and chains its animations. Loading ends in onFinishedLoading,
 * which initialises the actor, registers for its events and starts idle. Playback requests then go
 * through _playAnimation, and the actor's loop and finish events advance the queue: the current
 * callback hears the event first, then the next queued request starts. A tap uses the same queue
 * to get back to idle. The event callback is bound to this object, so a copy registers its own and
 * the destructor unregisters it.
 */
#include "Vostrel/widgets/Widget_Animation.h"

#include "Vostrel/animation/Skeleton.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/widgets/LayoutReader.h"

namespace Vostrel {

char const* const Widget_Animation::kSkeletonName = "MrBones";

Widget_Animation::Widget_Animation(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_ANIMATION, pos, size, PortraitUp, 1) {}

Widget_Animation::Widget_Animation(Widget_Animation const& other) : Widget(other) {
    _copyFrom(other);
}

Widget_Animation& Widget_Animation::operator=(Widget_Animation const& other) {
    // Self-assignment must do nothing, since the next line would drop the actor's event
    // registration. Otherwise the old registration goes first, and _copyFrom registers again if
    // the copied actor is already loaded.
    if (this != &other) {
        mActor.unregisterEventCallback(this);
        Widget::operator=(other);
        _copyFrom(other);
    }
    return *this;
}

void Widget_Animation::_copyFrom(Widget_Animation const& other) {
    mIdleAnimationOrGroup = other.mIdleAnimationOrGroup;
    mTappedAnimationOrGroup = other.mTappedAnimationOrGroup;
    mSceneName = other.mSceneName;
    // The actor repeats the other's loads for itself; its completion belongs to this widget.
    mActor = other.mActor;
    // An actor that is already loaded is set up here; otherwise that is left to onFinishedLoading.
    if (mActor.isLoaded()) {
        _setUpLoadedActor();
    }
    // Starting idle emptied the queue and the callback the copy takes over.
    mAnimationQueue = other.mAnimationQueue;
    mCurrentCallback = other.mCurrentCallback;
}

Widget_Animation::~Widget_Animation() {
    // The registered callback points at this widget, so it is removed before the members it uses
    // are destroyed.
    mActor.unregisterEventCallback(this);
    clearAnimationQueue();
    mCurrentCallback.reset();
}

// Scales by height alone: a 1080 high screen with a 720 high design gives 1.5.
float Widget_Animation::_screenScale() {
    const float design = ScreenCoord::getDesignResolution().y;
    return design == 0.0f ? 1.0f : ScreenCoord::getScreenResolution().y / design;
}

void Widget_Animation::loadSkeletonActor(std::string const& skeletonFile, std::string const& animationFile,
                                         std::string const& scene, std::string const& groupsToLoad,
                                         std::string const& scenesToLoad) {
    // Kept in a member because actor.init needs the scene name later, when onFinishedLoading runs.
    mSceneName = scene;
    mActor.loadSkeleton(kSkeletonName, skeletonFile);
    mActor.loadAnimationDescription(animationFile, groupsToLoad, scenesToLoad,
                                    CreateMemberCallbackPtr(*this, &Widget_Animation::onFinishedLoading));
}

void Widget_Animation::onFinishedLoading(void* /*data*/) {
    const float k = _screenScale();
    // The negative y scale mirrors the skeleton vertically relative to the widget's coordinates.
    mActor.init(getLocalPosition2D(), mSceneName, Vector2(k, -k), true);
    _setUpLoadedActor();
}

void Widget_Animation::_setUpLoadedActor() {
    mActor.registerEventCallback(this, CreateMemberCallbackPtr(*this, &Widget_Animation::_animationEventCallback));
    // With no idle name nothing starts, and the queue and current callback stay as they are.
    if (!mIdleAnimationOrGroup.empty()) {
        playAnimation(mIdleAnimationOrGroup, APM_ONCE, 0, SharedPtr<Callback>());
    }
}

bool Widget_Animation::playAnimation(std::string const& name, AnimationPlaybackMode mode, int loopCount,
                                     SharedPtr<Callback> callback) {
    return _playAnimation(name, mode, loopCount, callback, true);
}

bool Widget_Animation::_playAnimation(std::string const& name, AnimationPlaybackMode mode, int /*loopCount*/,
                                      SharedPtr<Callback> callback, bool clearQueue) {
    if (clearQueue) {
        clearAnimationQueue();
    }
    // Set before the name is looked up, so a request that fails below has still replaced the
    // previous callback.
    mCurrentCallback = callback;
    // The actor always repeats for as long as the mode says: the loop count stays with
    // the request.
    if (mActor.groupExists(name)) {
        // A name that is both a group and an animation is ambiguous and starts nothing.
        if (mActor.animationExists(name)) {
            return false;
        }
        mActor.playAnimationFromGroup(name, mode, -1, false);
        return true;
    }
    if (mActor.animationExists(name)) {
        mActor.playAnimation(name, 0.0f, mode, -1, false);
        return true;
    }
    return false;
}

void Widget_Animation::enqueueAnimation(std::string const& name, AnimationPlaybackMode mode, int loopCount,
                                        SharedPtr<Callback> callback) {
    mAnimationQueue.push_back(QueuedAnimationInformation{name, callback, mode, loopCount});
}

void Widget_Animation::clearAnimationQueue() {
    mAnimationQueue.clear();
}

void Widget_Animation::_animationEventCallback(void* data) {
    SkeletonActor::SkeletonActorCallbackParameters* params =
        static_cast<SkeletonActor::SkeletonActorCallbackParameters*>(data);
    // Other actor events neither reach the callback nor advance the queue.
    if (params->mEvent != AET_LOOPED && params->mEvent != AET_FINISHED) {
        return;
    }
    if (mCurrentCallback) {
        // Held by a copy: the callback may play something else and replace it.
        SharedPtr<Callback> callback = mCurrentCallback;
        callback->invoke(params);
    }
    // Tested after the callback has run, so requests it queued or cleared already count.
    if (!mAnimationQueue.empty()) {
        // Copied out because pop_front destroys the element. The queue is not cleared by this
        // play, so later requests keep their turn.
        QueuedAnimationInformation next = mAnimationQueue.front();
        mAnimationQueue.pop_front();
        _playAnimation(next.name, next.playbackMode, next.loopCount, next.callback, false);
    }
}

void Widget_Animation::playTapAnimation() {
    if (mTappedAnimationOrGroup.empty()) {
        return;
    }
    // A tap counts only while idle is showing, either as a member of the idle group or as the
    // animation of that name. Tapping again during the tapped animation therefore does not restart
    // it.
    if (!mActor.isCurrentAnimationMemberOfGroup(mIdleAnimationOrGroup) &&
        mActor.getCurrentAnimationName() != mIdleAnimationOrGroup) {
        return;
    }
    // Idle must be queued after this call, which empties the queue. The tapped animation's next
    // loop or finish event then starts idle.
    _playAnimation(mTappedAnimationOrGroup, APM_ONCE, 0, SharedPtr<Callback>(), true);
    enqueueAnimation(mIdleAnimationOrGroup, APM_ONCE, 0, SharedPtr<Callback>());
}

void Widget_Animation::setSkeletonScale(Vector2 const& scale) {
    if (Skeleton* skeleton = mActor.getSkeleton()) {
        // The signs of the scale are kept: y is not negated here as it is in onFinishedLoading.
        skeleton->setLocalScale2D(scale * _screenScale());
    }
}

void Widget_Animation::setLocalScale2D(Vector2 const& scale) {
    // Changes the base widget's scale and passes nothing to the actor; setSkeletonScale is the way
    // to resize the skeleton.
    Widget::setLocalScale2D(scale);
}

bool Widget_Animation::update(float dt, WidgetActionRet& /*record*/) {
    if (mActor.isLoaded()) {
        mActor.update(dt);
    }
    // Returns false with the record untouched; animation progress is reported through the
    // callbacks instead.
    return false;
}

void Widget_Animation::draw(SpriteBatch* batch) {
    if (mActor.isLoaded()) {
        // Set again at each draw so that the actor follows a widget that has moved since loading.
        mActor.setPosition(getLocalPosition2D());
        mActor.draw(batch, SkeletonActor::DF_SKELETON | SkeletonActor::DF_PROPS | SkeletonActor::DF_EMITTERS);
    }
    Widget::draw(batch);
}

bool Widget_Animation::acceptNewFingerDown(int /*id*/, FingerInfo* /*finger*/) {
    if (!mEnabled) {
        return false;
    }
    playTapAnimation();
    // The finger is taken even when playTapAnimation declined to play anything.
    return true;
}

void Widget_Animation::readLayout(LayoutReader const& layout) {
    std::string text;
    // Both names are stored before loading is requested, because the load's completion reads the
    // idle name.
    if (layout.readText("idleAnimationGroup", text))
        setIdleAnimationOrGroup(text);
    if (layout.readText("tappedAnimationGroup", text))
        setTappedAnimationOrGroup(text);
    std::string skeleton;
    std::string description;
    // Without both files no load is requested, though the names read above stay set.
    if (!layout.readText("skeleton", skeleton) || !layout.readText("animationFile", description))
        return;
    // The actor's files are named by content: they reach only the managers that confine them.
    loadSkeletonActor(skeleton, description, layout.text("scene"), layout.text("groupsToLoad"),
                      layout.text("scenesToLoad"));
}

} // namespace Vostrel
