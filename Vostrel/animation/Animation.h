// Keyframe animations: a play time that advances with the frame step, a length, a playback
// mode with a loop count, time markers, and tracks that turn the play time into effects
// (numbers, scene-node transforms, sprite animations, plays of other animations and of
// skeleton actors). A skeleton's animations are read from animation list files (XML or
// binary, see AnimationBinary.h) by the static readers below.
// Animations are kept and played by an AnimationManager.
#pragma once

#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Vostrel/animation/Curve.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/graphics/SpriteAnimation.h"

namespace Vostrel {

class Animation;
class AnimationManager;
class BasicBinaryReader;
class Node;
class Skeleton;
class SkeletonActorCueAnimationTrack;
class Sprite;

// How numeric and node tracks write their targets. Any other value writes nothing (the
// underlying type is fixed, so such values are valid).
enum AnimationBlendMode : int {
    ABM_SET = 0, // replace the target value
    ABM_ADD = 1, // add to it
    // Move it toward the value by the weight: a cross-fade's incoming animation, so a target
    // the outgoing animation does not drive eases from where it stands instead of piling up.
    ABM_BLEND = 2,
};

// What every animation event callback receives by address, valid only during the call.
struct AnimationCallbackParameters {
    Animation* mAnimation;
    // The marker id for AET_MARKER, -1 otherwise.
    int mValue;
    AnimationEventType mEventType;
};

// Writes curve(time) x weight into a float or an int (truncated toward zero), or adds it.
// The target is not owned and must outlive the track's use.
class NumericAnimationTrack {
public:
    enum ValueKind { NVK_FLOAT = 0, NVK_INT = 1 };

    // No curve and no target: the user sets mCurve, mValueKind and mTarget.
    NumericAnimationTrack();
    NumericAnimationTrack(SharedPtr<Curve> curve, int* target);
    NumericAnimationTrack(SharedPtr<Curve> curve, float* target);
    // A copy has no animation yet, and takes the target only for a float or int kind.
    NumericAnimationTrack(NumericAnimationTrack const& other);
    NumericAnimationTrack& operator=(NumericAnimationTrack const& other);

    // v = curve(time) x weight x factor, negated when asked; any other blend mode or value
    // kind writes nothing.
    void apply(AnimationBlendMode blend, float time, float weight, float factor, bool negate);
    // Takes the curve from the curve manager; once it is there the owning animation's
    // length is raised to the curve's last key time.
    void loadCurve(std::string const& path);
    void setAnimation(Animation* animation) { mAnimation = animation; }
    // The curve's last key time (0 without a curve).
    float getEndTime() const;

    void _curveLoaded(void* data);

    SharedPtr<Curve> mCurve;
    // A ValueKind; other values write nothing.
    int mValueKind;
    // A float* for NVK_FLOAT, an int* for NVK_INT.
    void* mTarget;
    Animation* mAnimation;
};

// Drives a scene node's transform from thirteen curves in five channel groups.
class NodeAnimationTrack {
public:
    enum ChannelGroup : uint32_t {
        NCG_POSITION = 1,
        NCG_SCALE = 2,
        NCG_ANGLES = 4,
        NCG_SKEW = 8,
        NCG_PIVOT = 16,
    };
    enum CurveSlot {
        NCS_POSITION_X = 0,
        NCS_POSITION_Y,
        NCS_POSITION_Z,
        NCS_SCALE_X,
        NCS_SCALE_Y,
        NCS_SCALE_Z,
        NCS_ANGLE_X,
        NCS_ANGLE_Y,
        NCS_ANGLE_Z,
        NCS_SKEW,
        NCS_PIVOT_X,
        NCS_PIVOT_Y,
        NCS_PIVOT_Z,
        NCS_COUNT
    };

    NodeAnimationTrack();
    explicit NodeAnimationTrack(Node* node);

    // For each enabled group, in the order position, scale, angles, skew, pivot: the curve
    // values x weight x factor set (ABM_SET) or added (ABM_ADD) through the node's
    // operations, or the values x factor approached by the weight (ABM_BLEND); angles and
    // skew are first brought into (-pi, pi]. `negate` has no effect.
    void apply(AnimationBlendMode blend, float time, float weight, float factor, bool negate);

    // Each sets its group bit and fills its slots: a path asks the curve manager, an empty
    // path takes the shared empty curve (0), or for scale the constant-one curve.
    void loadCurvesPosition(std::string const& x, std::string const& y, std::string const& z);
    void loadCurvesScale(std::string const& x, std::string const& y, std::string const& z);
    void loadCurvesAngle(std::string const& x, std::string const& y, std::string const& z);
    void loadCurveSkewGradient(std::string const& path);
    void loadCurvesPivot(std::string const& x, std::string const& y, std::string const& z);
    // Sets the position bit and the three position curves.
    void setCurvePosition(SharedPtr<Curve> x, SharedPtr<Curve> y, SharedPtr<Curve> z);
    void setAnimation(Animation* animation) { mAnimation = animation; }

    float getTrackLength() const { return mTrackLength; }
    uint32_t getChannelGroups() const { return mChannelGroups; }
    SharedPtr<Curve> const& getCurve(CurveSlot slot) const { return mCurves[slot]; }
    Node* getNode() const { return mNode; }

    // The largest last key time over the slots (an empty slot counts 0).
    void _setTrackLength();
    // A loaded curve raises the track's and the owning animation's length.
    void _curveFinishedLoading(void* data);

private:
    // ABM_BLEND: each driven channel moved from the node's value toward curve x factor.
    void _blend(float time, float weight, float factor);
    void _loadCurves(uint32_t group, CurveSlot first, std::string const* paths, int count,
                     SharedPtr<Curve> const& forEmptyPath);
    float _value(CurveSlot slot, float time) const;

    uint32_t mChannelGroups;
    float mTrackLength;
    SharedPtr<Curve> mCurves[NCS_COUNT];
    Animation* mAnimation;
    Node* mNode;
};

// Starts sprite animations at given times. Cues are appended in time order.
class SpriteAnimationTrack {
public:
    struct SpriteAnimationEvent {
        float mTime;
        // Seconds into the sprite animation.
        float mPlayOffset;
        std::string mAnimationName;
        // Play the sprite animation looping while it is this cue's.
        bool mLoop;
        // Show the animation's frame at the offset, paused.
        bool mSingleFrame;
    };

    SpriteAnimationTrack();
    explicit SpriteAnimationTrack(Sprite* sprite);

    void addSpriteAnimationEvent(float time, std::string const& name, bool loop, float playOffset,
                                 bool singleFrame);
    // Fires every cue reached by `time` (within 0.00001 or earlier), in order; a late cue
    // starts its animation as far in as it is late. Only the last one's animation runs on.
    void apply(float time);
    // The time of the last cue in the list, 0 when it is empty.
    float getLastEventTime() const;
    void rewind() { mCuePosition = -1; }
    void setAnimation(Animation* animation) { mAnimation = animation; }

    int getCuePosition() const { return mCuePosition; }
    void setCuePosition(int position) { mCuePosition = position; }
    int getCueCount() const { return static_cast<int>(mCues.size()); }
    SharedPtr<SpriteAnimation> const& getCurrentSpriteAnimation() const { return mCurrentSpriteAnimation; }

private:
    Sprite* mSprite;
    SharedPtr<SpriteAnimation> mCurrentSpriteAnimation;
    Animation* mAnimation;
    std::vector<SpriteAnimationEvent> mCues;
    // The sprite animation's own mode before a looping cue made it loop.
    int mSavedPlaybackMode;
    // Index of the last cue fired, -1 before the first.
    int mCuePosition;
};

// Plays named animations of a manager at given times. Cues are appended in time order.
class AnimationCueAnimationTrack {
public:
    struct CueAnimationEvent {
        float mTime;
        std::string mAnimationName;
        AnimationPlaybackMode mPlaybackMode;
        int mLoops;
    };

    explicit AnimationCueAnimationTrack(AnimationManager* manager = nullptr);

    void addAnimationEvent(float time, std::string const& name, AnimationPlaybackMode mode, int loops);
    // Fires at most one cue, and only one strictly earlier than `time`: the manager's
    // playAnimation(name, mode, loops).
    void apply(float time);
    // Moves the cue position to the last cue strictly earlier than `time`, firing nothing.
    void trackTo(float time);
    float getLastEventTime() const;
    void rewind() { mCuePosition = -1; }
    void setAnimation(Animation* animation) { mAnimation = animation; }

    int getCuePosition() const { return mCuePosition; }
    int getCueCount() const { return static_cast<int>(mCues.size()); }

private:
    AnimationManager* mManager;
    Animation* mAnimation;
    std::vector<CueAnimationEvent> mCues;
    int mCuePosition;
};

class Animation {
public:
    explicit Animation(std::string const& name, AnimationManager* manager = nullptr);
    // Copies every track and every field but the loop count (0) and the markers hit.
    Animation(Animation const& other);
    // The same as copy construction.
    Animation& operator=(Animation const& other);
    ~Animation();

    // Each takes ownership, makes the track this animation's and raises the length to the
    // track's end time when that is larger.
    void addNumericTrack(NumericAnimationTrack* track);
    void addNodeTrack(NodeAnimationTrack* track);
    void addSpriteTrack(SpriteAnimationTrack* track);
    void addAnimationCueTrack(AnimationCueAnimationTrack* track);
    // Plays and pauses a skeleton actor's animations at scripted times (SkeletonActor.h).
    void addSkeletonActorCueTrack(SkeletonActorCueAnimationTrack* track);

    // Adds a marker, keeping the markers sorted by time (equal times keep their order).
    void addMarker(float time, int id);

    // Playing, from the current time; fires AET_BEGAN.
    void play();
    // Plays from startTime with the mode, loops remaining and blend mode given; the
    // direction and the loop count are kept. Markers and cues are moved to the start time
    // (a marker exactly at it fires on the next update); fires AET_BEGAN.
    void play(AnimationPlaybackMode mode, float startTime, int loops, AnimationBlendMode blend);
    // Not playing, time kept; fires AET_PAUSED.
    void pause();
    // Not playing, time 0 (tracks and markers are not rewound); fires AET_STOPPED.
    void stop();

    // Advances a playing animation by dt x speed, handles markers and the end, then applies
    // the tracks (also when not playing: a stopped animation holds its last pose). Returns
    // the event bits of this step (AET_LOOPED, AET_FINISHED, AET_MARKER).
    unsigned update(float dt, float weight, bool negate);
    void applyTracks(float weight, bool negate);

    // Takes over another animation's play state (used when a cross-fade of an animation into
    // itself ends); with equal names also the sprite tracks' cue positions.
    void copyProperties(Animation const& other);

    std::string const& getName() const { return mName; }
    AnimationManager* getManager() const { return mManager; }
    void setManager(AnimationManager* manager) { mManager = manager; }
    // Receives this animation's own events (AnimationCallbackParameters).
    void setCallback(SharedPtr<Callback> callback) { mCallback = callback; }

    AnimationBlendMode getBlendMode() const { return mBlendMode; }
    void setBlendMode(AnimationBlendMode blend) { mBlendMode = blend; }
    AnimationPlaybackMode getPlaybackMode() const { return mPlaybackMode; }
    float getLength() const { return mLength; }
    float getRealTime() const { return mRealTime; }
    float getAppliedTime() const { return mAppliedTime; }
    float getSpeed() const { return mSpeed; }
    void setSpeed(float speed) { mSpeed = speed; }
    float getFrameRate() const { return mFrameRate; }
    void setFrameRate(float fps) { mFrameRate = fps; }
    bool isFixedFrameRate() const { return mFixedFrameRate; }
    void setFixedFrameRate(bool fixed) { mFixedFrameRate = fixed; }
    int getLoopCount() const { return mLoopCount; }
    int getLoopsRemaining() const { return mLoopsRemaining; }
    int getLastHitIndex() const { return mLastHitIndex; }
    // The ids of the markers fired during the latest update, in order.
    std::vector<int> const& getMarkersHit() const { return mMarkersHit; }
    std::vector<std::pair<float, int>> const& getMarkers() const { return mMarkers; }
    bool isPlaying() const { return mPlaying; }
    bool isForward() const { return mForward; }
    bool areSpriteTracksSuspended() const { return mSpriteTracksSuspended; }
    void setSpriteTracksSuspended(bool suspended) { mSpriteTracksSuspended = suspended; }

    size_t getNumericTrackCount() const { return mNumericTracks.size(); }
    size_t getNodeTrackCount() const { return mNodeTracks.size(); }
    size_t getSpriteTrackCount() const { return mSpriteTracks.size(); }
    size_t getAnimationCueTrackCount() const { return mAnimationCueTracks.size(); }
    NumericAnimationTrack* getNumericTrack(size_t index) const { return mNumericTracks[index].get(); }
    NodeAnimationTrack* getNodeTrack(size_t index) const { return mNodeTracks[index].get(); }
    SpriteAnimationTrack* getSpriteTrack(size_t index) const { return mSpriteTracks[index].get(); }
    AnimationCueAnimationTrack* getAnimationCueTrack(size_t index) const {
        return mAnimationCueTracks[index].get();
    }
    size_t getSkeletonActorCueTrackCount() const { return mSkeletonActorCueTracks.size(); }
    SkeletonActorCueAnimationTrack* getSkeletonActorCueTrack(size_t index) const {
        return mSkeletonActorCueTracks[index].get();
    }

    // ---- animation files: readers of one animation of a skeleton's animation list -----
    // An "Animation" element: node tracks on the skeleton's bones, sprite tracks on its
    // sprites. Tracks naming a bone or sprite the skeleton lacks are skipped (bones with a
    // log line). A new animation without a manager, owned by the caller; null for an
    // element without "name".
    static Animation* createAnimationFromXmlNode(xmlNodePtr element, Skeleton* skeleton);
    // One entry of a binary list, the reader positioned after the entry size. Every count
    // is checked against the bytes left before it is used; null when the entry is cut
    // short or lies about its counts (nothing of it is kept then).
    static Animation* createAnimationFromBinary(BasicBinaryReader& reader, std::string const& name,
                                                Skeleton* skeleton);
    // Reads an entry body as createAnimationFromBinary does, building nothing (the
    // structure check of a whole list); false when it does not fit.
    static bool _skipBinaryEntryBody(BasicBinaryReader& reader);
    // Fills a node track from the curve-path attributes of a "NodeAnimationTrack" element;
    // every channel group is enabled.
    static void _parseNodeTrack(NodeAnimationTrack* track, xmlNodePtr element);
    // Reads the curve names the channel bits announce (one per set bit; the single-angle
    // bit 6 stands for bits 7 to 9) and, with a track, fills it with the base path joined
    // to each. False when the names are cut short.
    static bool _buildTrackFromFlags(NodeAnimationTrack* track, uint32_t bits, std::string const& basePath,
                                     BasicBinaryReader& reader);

    // Raises the length to `length` when that is larger (tracks whose curves arrive late).
    void _raiseLength(float length);
    // Invokes the own callback, when set, with the event record.
    void _fireCallback(AnimationEventType type, int value);
    // Markers passed and the end of the animation; returns the event bits.
    unsigned _checkForEventsAndHandleTime();
    static bool _markerCompare(std::pair<float, int> const& a, std::pair<float, int> const& b) {
        return a.first < b.first;
    }

private:
    // Cue positions of every cue track back to before their first cue.
    void _rewindCueTracks();
    void _copyFrom(Animation const& other);

    std::string mName;
    std::vector<std::unique_ptr<NumericAnimationTrack>> mNumericTracks;
    std::vector<std::unique_ptr<NodeAnimationTrack>> mNodeTracks;
    std::vector<std::unique_ptr<SpriteAnimationTrack>> mSpriteTracks;
    std::vector<std::unique_ptr<AnimationCueAnimationTrack>> mAnimationCueTracks;
    std::vector<std::unique_ptr<SkeletonActorCueAnimationTrack>> mSkeletonActorCueTracks;
    // (time, id), sorted by time.
    std::vector<std::pair<float, int>> mMarkers;
    SharedPtr<Callback> mCallback;
    AnimationManager* mManager;
    AnimationBlendMode mBlendMode;
    AnimationPlaybackMode mPlaybackMode;
    float mLength;
    float mRealTime;
    // The time handed to the tracks: mRealTime, or mRealTime held to whole frames.
    float mAppliedTime;
    float mSpeed;
    // Frames per second, used with mFixedFrameRate.
    float mFrameRate;
    // Loops completed; only grows.
    int mLoopCount;
    // Loops still allowed; negative loops for ever.
    int mLoopsRemaining;
    int mLastHitIndex;
    std::vector<int> mMarkersHit;
    bool mPlaying;
    bool mForward;
    // Set on the outgoing animation of a cross-fade.
    bool mSpriteTracksSuspended;
    bool mFixedFrameRate;
};

} // namespace Vostrel
