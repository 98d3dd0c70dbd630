// A skeleton made a character. It plays named actor animations, each standing for one
// animation of its skeleton (its armature animation) together with what the actor
// description attaches to it: membership in groups (a member is drawn at random), weighted
// follow-up groups, the scenes it may play in, and actions run on the skeleton animation's
// events (sounds, props shown or animated, other animations, particle emitters). It owns
// the character's skeleton, props and emitters and the sounds it started, and reports the
// end (and each repetition) of its plays to registered callbacks.
//
// Actor description (XML, root "AnimationList"): "aniFiles" on the root lists the
// skeleton's animation list files; the sections "Scenes", "Groups" (with
// "NextAnimationGroup" follow-ups), "Animations" (with their own "Scenes", "Groups" and
// "Events" holding "SoundAction", "PropAction", "AnimationAction" and "EmitterAction"),
// "Props" and "Emitters". Lists inside attributes are separated by '|'.
#pragma once

#include <libxml/tree.h>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Vostrel/animation/Animation.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/SpriteAnimation.h"

namespace Vostrel {

class DrawableNode;
class ParticleEmitter;
class Skeleton;
class SoundEffectInstance;
class SpriteBatch;

class SkeletonActor {
public:
    // Whether a play's sound actions play.
    enum AnimationSoundState {
        ASS_ON = 0,   // they play
        ASS_OFF = 1,  // they do not
        ASS_ONCE = 2, // only while the last event is AET_BEGAN
    };

    enum DrawFlags {
        DF_SKELETON = 1,
        DF_PROPS = 4,
        DF_EMITTERS = 8,
    };

    enum PropType { PT_SPRITE = 1, PT_SKELETON = 2 };
    enum PropFlags {
        PF_ATTACHED = 1,      // hangs from the skeleton or one of its bones
        PF_SCENE_PROP = 2,    // shown by the scenes it is in
        PF_PAUSE_ON_START = 4 // its start animation is paused at once
    };

    // One weighted follow-up of a group.
    struct AnimationGroupData {
        int mGroupId;
        int mLoops;
        int mProbability;
        bool mCrossFade;
    };
    // The same while reading, by group name.
    struct AnimationGroupDataAux {
        std::string mGroupName;
        int mLoops;
        int mProbability;
        bool mCrossFade;
    };

    struct CallbackAnimationEvent {
        AnimationEventType mType;
        int mValue;
    };

    // A sprite or skeleton of the character besides its skeleton. A prop's name is its
    // node's name.
    struct Prop {
        Prop(DrawableNode* node, int type, unsigned flags);
        // Deletes the node (taken out of its parent's child list first).
        ~Prop();
        Prop(Prop const&) = delete;
        Prop& operator=(Prop const&) = delete;
        void setStartAnimation(std::string const& name) { mStartAnimation = name; }

        DrawableNode* mNode;
        int mType;
        unsigned mFlags;
        unsigned mSceneMask;
        std::string mStartAnimation;
    };

    // Event actions, run by the skeleton animation's events.
    enum EventActionType { EAT_SOUND = 1, EAT_PROP = 2, EAT_ANIMATION = 3, EAT_EMITTER = 4 };

    struct EventActionData {
        explicit EventActionData(short type) : mOrder(-1), mType(type) {}
        virtual ~EventActionData() {}
        // The marker id for marker events, otherwise -1.
        short mOrder;
        short mType;
    };

    struct SoundActionData : EventActionData {
        SoundActionData() : EventActionData(EAT_SOUND) {}
        int mSoundGroup = -1;
        // -1: a random sound of the group.
        int mSoundIndex = -1;
        std::string mSoundFile;
        // 0 a group sound, 1 a sound file.
        int mKind = 0;
        bool mVoiceOver = false;
    };

    struct PropActionData : EventActionData {
        enum Flags { PAF_VISIBILITY = 2, PAF_ANIMATION = 4, PAF_LAYER = 16 };
        PropActionData() : EventActionData(EAT_PROP) {}
        AnimationPlaybackMode mPlaybackMode = APM_ONCE;
        unsigned mFlags = 0;
        float mStartOffset = 0.0f;
        short mLoops = -1;
        short mLayer = -1;
        bool mVisible = true;
        // 0 none, 1 make it a scene prop, 2 make it a non-scene prop.
        int mSceneAction = 0;
        std::string mAnimation;
        std::string mPropName;
    };

    struct AnimationActionData : EventActionData {
        AnimationActionData() : EventActionData(EAT_ANIMATION) {}
        std::string mName;
        float mStartOffset = 0.0f;
        int mLoops = 0;
        bool mCrossFade = true;
        // True: the name is an actor animation; false: a group.
        bool mIsSpecific = false;
    };

    struct EmitterActionData : EventActionData {
        EmitterActionData() : EventActionData(EAT_EMITTER) {}
        int mEmitterIndex = -1;
        // -2 leaves the emitter's count, -1 no limit.
        int mParticleCount = -2;
        bool mActive = false;
    };

    typedef std::map<AnimationEventType, std::vector<SharedPtr<EventActionData>>> EventActions;

    // What the description says of one actor animation.
    struct AnimationData {
        // OR of the ids of the groups it belongs to.
        unsigned mGroupMask = 0;
        // Bits of its scenes; 0xFFFFFFFF when it is not limited to scenes.
        unsigned mSceneMask = 0xFFFFFFFFu;
        EventActions mEventActions;
        bool mCanCrossFade = true;
    };

    // What registered callbacks receive (valid during the call).
    struct SkeletonActorCallbackParameters {
        std::string mAnimationName;
        AnimationEventType mEvent;
        int mValue;
    };

    static bool eventActionPtrPredicate(SharedPtr<EventActionData> const& a, SharedPtr<EventActionData> const& b) {
        return a->mOrder < b->mOrder;
    }

    // The user-data keys of a description read's filters.
    static char const* const GROUPS_TO_LOAD_KEY;
    static char const* const SCENES_TO_LOAD_KEY;
    // Plays started from inside event actions nest at most this deep; deeper ones are
    // logged and dropped (an action replaying its own animation would recurse for ever).
    static constexpr int kMaxPlayNesting = 4;

    // Every random draw (group members, follow-ups) comes from here; std::rand by default.
    static void setRandomSource(std::function<int()> source);
    static int _random();

    SkeletonActor();
    // Shares nothing with the other actor: repeats its load requests and latest init.
    SkeletonActor(SkeletonActor const& other);
    SkeletonActor& operator=(SkeletonActor const& other);
    ~SkeletonActor();

    // ---- loading and placement ----------------------------------------------------------
    void loadSkeleton(std::string const& name, std::string const& path);
    // Reads an actor description; groups and scenes are '|' lists filtering what is taken
    // (empty: no filter). A set callback is invoked once when the description is read.
    void loadAnimationDescription(std::string const& path, std::string const& groups, std::string const& scenes,
                                  SharedPtr<Callback> loaded);
    void loadAnimationDescription(std::string const& path, SharedPtr<Callback> loaded);
    void loadSkeletonWithAnimationDescriptions(std::string const& name, std::string const& skeletonPath,
                                               std::string const& descriptionPath);
    void loadSkeletonWithAnimationDescriptions(std::string const& name, std::string const& skeletonPath,
                                               std::string const& descriptionPath, SharedPtr<Callback> loaded);
    // Places the actor and chooses its scenes; kept until the description has been read.
    void init(Vector2 const& position, std::string const& sceneName, Vector2 const& scale, bool screenSpace);
    void init(Vector2 const& position, unsigned sceneMask, Vector2 const& scale, bool screenSpace);
    bool isLoaded() const { return mDescriptionLoaded && mInitialised; }

    Skeleton* getSkeleton() const { return mSkeleton; }
    void setPosition(Vector2 const& position);
    Vector2 const& getPosition() const { return mPosition; }
    void setAngle(float angle);
    void setColor(Color const& color);

    // ---- playing ------------------------------------------------------------------------
    // By name; an unknown name is logged and plays nothing.
    void playAnimation(std::string const& name, AnimationSoundState soundState, float startOffset,
                       AnimationPlaybackMode mode, int loops, bool crossFade);
    void playAnimation(std::string const& name, float startOffset, AnimationPlaybackMode mode, int loops,
                       bool crossFade);
    // A member of the group, drawn at random among those in the actor's scenes; an
    // unknown group is logged and plays nothing.
    void playAnimationFromGroup(std::string const& group, AnimationSoundState soundState,
                                AnimationPlaybackMode mode, int loops, bool crossFade);
    void playAnimationFromGroup(std::string const& group, AnimationPlaybackMode mode, int loops, bool crossFade);
    // The animation viewer: steps the viewer cursor and plays its animation; returns its
    // armature name (empty when there are no animations).
    std::string playNextAnimation(bool forward, AnimationPlaybackMode mode, bool crossFade);
    std::string playCurrentAnimation(AnimationPlaybackMode mode, bool crossFade);
    void setViewerCursor(short cursor) { mViewerCursor = cursor; }
    short getViewerCursor() const { return mViewerCursor; }

    // ---- queries ------------------------------------------------------------------------
    // The current actor animation's name; empty before any play.
    std::string getCurrentAnimationName() const;
    // "ERR" for an unknown name.
    std::string getArmatureAnimationForActorAnimation(std::string const& name) const;
    bool animationExists(std::string const& name) const;
    bool groupExists(std::string const& name) const;
    bool isCurrentAnimationMemberOfGroup(std::string const& group) const;
    bool isAnimationMemberOfGroup(std::string const& animation, std::string const& group) const;
    // The scene's bit; 0xFFFFFFFF for an unknown scene.
    unsigned getSceneNameIdentifier(std::string const& name) const;
    int getCurrentIndex() const { return mCurrentIndex; }
    int getCurrentGroup() const { return mCurrentGroup; }
    unsigned getSceneMask() const { return mSceneMask; }
    bool isCurrentFinished() const { return mCurrentFinished; }
    AnimationEventType getLastEvent() const { return mLastEvent; }

    // ---- props, sounds, callbacks, drawing ------------------------------------------------
    void makePropSceneProp(std::string const& propName, std::vector<std::string> const& scenes,
                           std::string const& startAnimation, bool pauseOnStart);
    void clearSceneProps();
    void clearAllProps(bool allInNameOrder);
    void pauseSounds();
    void resumeSounds();
    void stopAllLoopingSFX();
    void stopAllSounds();
    // One callback per owner (a later one replaces it), invoked with
    // SkeletonActorCallbackParameters in ascending order of owner pointer.
    void registerEventCallback(void* owner, SharedPtr<Callback> callback);
    void unregisterEventCallback(void* owner);
    void update(float dt);
    // Flags: DF_SKELETON, DF_PROPS, DF_EMITTERS; drawn sorted by depth, then the batch's
    // mode is restored.
    void draw(SpriteBatch* batch, unsigned flags);

    // ---- read access (tools, tests) -------------------------------------------------------
    std::vector<std::string> const& getAnimationNames() const { return mAnimationNames; }
    std::vector<std::string> const& getArmatureNames() const { return mArmatureNames; }
    std::map<std::string, int> const& getGroupIds() const { return mGroupIds; }
    std::map<std::string, unsigned> const& getSceneMasks() const { return mSceneMasks; }
    std::map<std::string, AnimationData> const& getAnimationData() const { return mAnimationData; }
    std::map<int, std::vector<std::string>> const& getGroupMembers() const { return mGroupMembers; }
    std::map<int, std::vector<AnimationGroupData>> const& getNextGroups() const { return mNextGroups; }
    std::map<std::string, Prop*> const& getProps() const { return mProps; }
    std::map<std::string, Prop*> const& getActiveProps() const { return mActiveProps; }
    std::vector<ParticleEmitter*> const& getEmitters() const { return mEmitters; }
    std::vector<SharedPtr<SoundEffectInstance>> const& getSounds() const { return mSounds; }
    size_t getWaitingPropAnimationCount() const { return mWaitingPropAnimations.size(); }
    AnimationGroupData const& getPendingNextGroup() const { return mPendingNextGroup; }

    // ---- callbacks and steps (internal) ---------------------------------------------------
    void _skeletonLoaded(void* data);
    void _xmlFileLoaded(void* data);
    // Reads a description document in memory with the '|' filters (the read callback's
    // work; also used by fuzzing). Nothing is read for a buffer that is not a description.
    void _readDescription(char const* buffer, unsigned length, std::string const& groups,
                          std::string const& scenes);
    // What follows a description read, whether or not it could be read: the description
    // counts as loaded, a kept init is applied and the loaded callback fires.
    void _finishDescription();
    void _animationEventCallback(void* data);
    void _propSkeletonEventCallback(void* data);
    void _propSpriteEventCallback(void* data);
    void _soundLoaded(void* data);
    void _gotSoundFile(void* data);
    void _playAnimation(int index, AnimationSoundState soundState, float startOffset, AnimationPlaybackMode mode,
                        int loops, bool crossFade);
    void _playAnimationFromGroup(int groupId, AnimationSoundState soundState, AnimationPlaybackMode mode,
                                 int loops, bool crossFade);
    void _doEventAction(SharedPtr<EventActionData> const& action);
    void _aggregateEvent(AnimationEventType type, int value);
    void _fireCallback(AnimationEventType type, int value);
    void _initProp(Prop* prop);
    void _clearNonSceneProps();
    void _clearAnimationGroupData();

private:
    // Stops a prop's animation (a sprite's current one, a skeleton's current one).
    static void _stopPropAnimation(Prop* prop);
    // Takes every prop and emitter off the skeleton's tree (before the skeleton goes).
    void _detachFromSkeleton();
    void _deleteSkeleton();
    // Lets go of everything owned; _reset then gives every field its initial value.
    void _releaseAll();
    void _reset();
    // Reports the queued events and starts a pending follow-up group (update's step 4).
    void _processEventQueue();
    // False (logged the first time) without a skeleton.
    bool _haveSkeleton(char const* what);
    // The first actor animation whose armature name is the skeleton animation's; -1.
    int _indexForArmature(std::string const& armatureName) const;
    AnimationData* _dataForIndex(int index);
    // The description reader's sections (_readDescription).
    void _readScenes(xmlNodePtr section, std::set<std::string> const& groups, std::set<std::string> const& scenes);
    void _readGroups(xmlNodePtr section, std::set<std::string> const& groups);
    void _readAnimations(xmlNodePtr section, std::set<std::string> const& groups,
                         std::set<std::string> const& scenes, std::set<std::string>& needed,
                         std::map<std::string, xmlNodePtr>& events);
    void _readEvents(std::map<std::string, xmlNodePtr> const& events, std::set<std::string>& referencedProps);
    void _readProps(xmlNodePtr section, std::set<std::string> const& scenes,
                    std::set<std::string> const& referencedProps);
    void _readEmitters(xmlNodePtr section);
    unsigned _sceneBits(std::vector<std::string> const& scenes);

    short mViewerCursor;
    Skeleton* mSkeleton;
    std::map<std::string, Prop*> mProps;
    std::map<std::string, Prop*> mActiveProps;
    std::vector<ParticleEmitter*> mEmitters;
    Vector2 mPosition;
    float mAngle;
    Vector2 mScale;
    int mCurrentIndex;
    int mCurrentGroup;
    unsigned mSceneMask;
    bool mScreenSpace;
    bool mSkeletonPlaced;
    bool mCurrentFinished;
    bool mDescriptionLoaded;
    AnimationPlaybackMode mPlaybackMode;
    AnimationEventType mLastEvent;
    AnimationSoundState mSoundState;
    bool mInitialised;
    bool mPendingScreenSpace;
    Vector2 mPendingPosition;
    Vector2 mPendingScale;
    std::string mSceneName;
    unsigned mPendingSceneMask;
    std::vector<std::string> mAnimationNames;
    std::vector<std::string> mArmatureNames;
    std::map<std::string, int> mAnimationIndices;
    std::map<int, std::string> mAnimationNamesByIndex;
    std::map<std::string, int> mGroupIds;
    std::map<std::string, unsigned> mSceneMasks;
    std::map<std::string, AnimationData> mAnimationData;
    std::map<int, std::vector<std::string>> mGroupMembers;
    std::map<int, std::vector<AnimationGroupData>> mNextGroups;
    std::map<void*, SharedPtr<Callback>> mEventCallbacks;
    // Prop sprite animations (SpriteAnimation*) and prop skeleton animations (Animation*)
    // started by the current play and not finished yet.
    std::vector<void*> mWaitingPropAnimations;
    AnimationGroupData mPendingNextGroup;
    std::deque<CallbackAnimationEvent> mEventQueue;
    SharedPtr<Callback> mLoadedCallback;
    std::vector<SharedPtr<SoundEffectInstance>> mSounds;

    // What a copy repeats: the load requests and the latest init.
    struct LoadRequests {
        bool mSkeleton = false;
        std::string mSkeletonName;
        std::string mSkeletonPath;
        bool mDescription = false;
        std::string mDescriptionPath;
        std::string mGroups;
        std::string mScenes;
        // 0 none, 1 by scene name, 2 by scene mask.
        int mInit = 0;
        Vector2 mInitPosition;
        std::string mInitScene;
        unsigned mInitMask = 0;
        Vector2 mInitScale;
        bool mInitScreenSpace = false;
    } mRequests;
    int mPlayNesting;
    bool mNoSkeletonLogged;

    static std::function<int()> sRandomSource;
};

// Plays and pauses a skeleton actor's animations at scripted times (a track of a keyframe
// animation). Cues are appended in time order.
class SkeletonActorCueAnimationTrack {
public:
    struct CueAnimationEvent {
        enum Kind { CK_PLAY = 0, CK_PAUSE = 1 };
        int mKind;
        float mTime;
        std::string mAnimationName;
        AnimationPlaybackMode mPlaybackMode;
        int mLoops;
        SkeletonActor::AnimationSoundState mSoundState;
        float mStartOffset;
        bool mImmediatePause;
        bool mCrossFade;
    };

    explicit SkeletonActorCueAnimationTrack(SkeletonActor* actor = nullptr);

    void addAnimationEvent(float time, std::string const& name, AnimationPlaybackMode mode, int loops,
                           bool immediatePause, bool crossFade, SkeletonActor::AnimationSoundState soundState,
                           float startOffset);
    void addAnimationPauseEvent(float time);
    // Fires at most one cue, and only one strictly earlier than `time`.
    void apply(float time);
    float getLastEventTime() const;
    void rewind() { mCuePosition = -1; }

    int getCuePosition() const { return mCuePosition; }
    int getCueCount() const { return static_cast<int>(mCues.size()); }

private:
    SkeletonActor* mActor;
    std::vector<CueAnimationEvent> mCues;
    int mCuePosition;
};

} // namespace Vostrel
