/*
 * Plays a set of owned tracks against one clock. An update moves the real time by the signed
 * speed, fires the markers it reached, settles a loop, turn or end, and only then derives the
 * applied time at which the tracks are applied. The marker index and the cue tracks remember how
 * far playback has come, so a start with a given time repositions them. Markers, loops and the
 * finish are reported twice: through the callback as they happen, and as bits returned from the
 * update.
 */
#include "Vostrel/animation/Animation.h"

#include <algorithm>
#include <cmath>

#include "Vostrel/animation/SkeletonActor.h"
#include "Vostrel/core/Logger.h"

namespace Vostrel {

namespace {

// Deep copies of a list of owned tracks, made the given animation's.
template <class Track>
void copyTracks(std::vector<std::unique_ptr<Track>> const& from, std::vector<std::unique_ptr<Track>>& to,
                Animation* owner) {
    to.clear();
    to.reserve(from.size());
    for (std::unique_ptr<Track> const& track : from) {
        to.emplace_back(new Track(*track));
        to.back()->setAnimation(owner);
    }
}

// Takes ownership of a track, makes it the owner's and appends it.
template <class Track>
Track* adoptTrack(std::vector<std::unique_ptr<Track>>& list, Track* track, Animation* owner) {
    // The track is used at once, so it must not be null. The returned pointer is only borrowed,
    // since the list now owns the track.
    track->setAnimation(owner);
    list.emplace_back(track);
    return track;
}

} // namespace

Animation::Animation(std::string const& name, AnimationManager* manager)
    : mName(name), mManager(manager), mBlendMode(ABM_SET), mPlaybackMode(APM_ONCE), mLength(0.0f),
      mRealTime(0.0f), mAppliedTime(0.0f), mSpeed(1.0f), mFrameRate(0.0f), mLoopCount(0), mLoopsRemaining(0),
      mLastHitIndex(-1), mPlaying(false), mForward(true), mSpriteTracksSuspended(false), mFixedFrameRate(false) {}

Animation::Animation(Animation const& other) : Animation(other.mName, other.mManager) {
    _copyFrom(other);
}

Animation& Animation::operator=(Animation const& other) {
    // Copying onto itself would clear the track lists before reading from them.
    if (this != &other) {
        _copyFrom(other);
    }
    return *this;
}

Animation::~Animation() {}

// The play state comes along, so a copy of a running animation goes on from the same time and
// marker. The callback is shared, not cloned; it can tell the animations apart by the pointer in
// its parameters.
void Animation::_copyFrom(Animation const& other) {
    copyTracks(other.mNumericTracks, mNumericTracks, this);
    copyTracks(other.mNodeTracks, mNodeTracks, this);
    copyTracks(other.mSpriteTracks, mSpriteTracks, this);
    copyTracks(other.mAnimationCueTracks, mAnimationCueTracks, this);
    // These tracks have no back pointer to their animation.
    mSkeletonActorCueTracks.clear();
    for (std::unique_ptr<SkeletonActorCueAnimationTrack> const& track : other.mSkeletonActorCueTracks) {
        mSkeletonActorCueTracks.emplace_back(new SkeletonActorCueAnimationTrack(*track));
    }
    mName = other.mName;
    mMarkers = other.mMarkers;
    mCallback = other.mCallback;
    mManager = other.mManager;
    mBlendMode = other.mBlendMode;
    mPlaybackMode = other.mPlaybackMode;
    mLength = other.mLength;
    mRealTime = other.mRealTime;
    mAppliedTime = other.mAppliedTime;
    mSpeed = other.mSpeed;
    mFrameRate = other.mFrameRate;
    // Loops already counted and markers just hit belong to the source; the copy starts both
    // afresh.
    mLoopCount = 0;
    mLoopsRemaining = other.mLoopsRemaining;
    mLastHitIndex = other.mLastHitIndex;
    mMarkersHit.clear();
    mPlaying = other.mPlaying;
    mForward = other.mForward;
    mSpriteTracksSuspended = other.mSpriteTracksSuspended;
    mFixedFrameRate = other.mFixedFrameRate;
}

// ---- building -------------------------------------------------------------------------

void Animation::_raiseLength(float length) {
    // Adding a track can only lengthen the animation: ends at 1.5, 3 and 2 leave a length of 3.
    if (length > mLength) {
        mLength = length;
    }
}

void Animation::addNumericTrack(NumericAnimationTrack* track) {
    _raiseLength(adoptTrack(mNumericTracks, track, this)->getEndTime());
}

void Animation::addNodeTrack(NodeAnimationTrack* track) {
    _raiseLength(adoptTrack(mNodeTracks, track, this)->getTrackLength());
}

void Animation::addSpriteTrack(SpriteAnimationTrack* track) {
    _raiseLength(adoptTrack(mSpriteTracks, track, this)->getLastEventTime());
}

void Animation::addAnimationCueTrack(AnimationCueAnimationTrack* track) {
    _raiseLength(adoptTrack(mAnimationCueTracks, track, this)->getLastEventTime());
}

void Animation::addSkeletonActorCueTrack(SkeletonActorCueAnimationTrack* track) {
    mSkeletonActorCueTracks.emplace_back(track);
    _raiseLength(track->getLastEventTime());
}

void Animation::addMarker(float time, int id) {
    mMarkers.push_back(std::make_pair(time, id));
    // Time order lets the update stop at the first marker not yet reached. The stable sort keeps
    // markers that compare equal in the order they were added.
    std::stable_sort(mMarkers.begin(), mMarkers.end(), &Animation::_markerCompare);
}

// ---- playing --------------------------------------------------------------------------

void Animation::_fireCallback(AnimationEventType type, int value) {
    if (mCallback) {
        // Held by a copy: the callback may replace it.
        SharedPtr<Callback> callback = mCallback;
        // The value is the marker id for marker events and -1 for the others. The record lives on
        // the stack, so a callback must not keep its address.
        AnimationCallbackParameters params{this, value, type};
        callback->invoke(&params);
    }
}

void Animation::_rewindCueTracks() {
    for (std::unique_ptr<SpriteAnimationTrack>& track : mSpriteTracks) {
        track->rewind();
    }
    for (std::unique_ptr<AnimationCueAnimationTrack>& track : mAnimationCueTracks) {
        track->rewind();
    }
    for (std::unique_ptr<SkeletonActorCueAnimationTrack>& track : mSkeletonActorCueTracks) {
        track->rewind();
    }
}

// Resumes with the time, mode, loops and marker position as they stand; the other overload sets
// all of these anew.
void Animation::play() {
    mPlaying = true;
    _fireCallback(AET_BEGAN, -1);
}

// In the repeating modes, loops counts the repeats after the first pass: 2 gives three passes, 0
// gives one, and a negative number never runs out.
void Animation::play(AnimationPlaybackMode mode, float startTime, int loops, AnimationBlendMode blend) {
    if (!std::isfinite(startTime)) {
        // A start offset from a file that is no time: from the beginning.
        startTime = 0.0f;
    }
    mRealTime = startTime;
    mPlaying = true;
    mPlaybackMode = mode;
    mBlendMode = blend;
    mLoopsRemaining = loops;
    if (startTime == 0.0f) {
        mLastHitIndex = -1;
        _rewindCueTracks();
    } else {
        // Markers before the start count as passed; one exactly at it fires next update.
        mLastHitIndex = -1;
        // With markers at 0.5, 1 and 2 and a start of 1, the index ends at 0, so the marker at 1
        // is next.
        for (size_t i = 0; i < mMarkers.size() && mMarkers[i].first < startTime; ++i) {
            mLastHitIndex = static_cast<int>(i);
        }
        // The sprite cues reached by the start fire now, so the right sprite animation runs
        // from the right offset; animation cues are only moved.
        for (std::unique_ptr<SpriteAnimationTrack>& track : mSpriteTracks) {
            track->apply(startTime);
        }
        for (std::unique_ptr<AnimationCueAnimationTrack>& track : mAnimationCueTracks) {
            track->trackTo(startTime);
        }
    }
    _fireCallback(AET_BEGAN, -1);
}

void Animation::pause() {
    mPlaying = false;
    _fireCallback(AET_PAUSED, -1);
}

void Animation::stop() {
    mPlaying = false;
    mRealTime = 0.0f;
    _fireCallback(AET_STOPPED, -1);
}

unsigned Animation::update(float dt, float weight, bool negate) {
    mMarkersHit.clear();
    unsigned bits = 0;
    if (mPlaying) {
        mRealTime += mForward ? dt * mSpeed : -dt * mSpeed;
        // Must come before the applied time is derived, because a loop or turn changes the real
        // time.
        bits = _checkForEventsAndHandleTime();
        // Held to whole frames only with a usable rate; otherwise the real time is applied.
        if (mFixedFrameRate && mFrameRate > 0.0f && std::isfinite(mFrameRate)) {
            // At 10 frames per second, a real time of 0.37 is applied as 0.3.
            mAppliedTime = std::floor(mFrameRate * mRealTime) / mFrameRate;
        } else {
            mAppliedTime = mRealTime;
        }
    }
    // Runs even when not playing. The applied time then stays as it was, so a paused or stopped
    // animation keeps being applied at its last position.
    applyTracks(weight, negate);
    return bits;
}

unsigned Animation::_checkForEventsAndHandleTime() {
    unsigned bits = 0;
    const int markerCount = static_cast<int>(mMarkers.size());
    // Markers come before the end check, so those near the end still fire in the update that
    // loops. Markers just after the wrap wait for the next update.
    while (mLastHitIndex + 1 < markerCount && mRealTime >= mMarkers[mLastHitIndex + 1].first) {
        Logger::printf("KPX_ANIMATION", 1,
                       "Event Loop: markerSize: %d   mLastHitIndex: %d   numMarkers: %d  mRealTime: %f\n",
                       markerCount, mLastHitIndex, markerCount, static_cast<double>(mRealTime));
        // Advanced before the callback runs, so a callback that restarts the animation keeps the
        // index it set.
        ++mLastHitIndex;
        int id = mMarkers[mLastHitIndex].second;
        _fireCallback(AET_MARKER, id);
        mMarkersHit.push_back(id);
        bits |= AET_MARKER;
    }

    bool finish = false;
    if (mRealTime > mLength) {
        if (mPlaybackMode == APM_LOOP) {
            // A negative count is not reduced below, which makes it endless.
            if (mLoopsRemaining != 0) {
                if (mLoopsRemaining > 0) {
                    --mLoopsRemaining;
                }
                ++mLoopCount;
                // Keeps the overshoot: at length 2, a time of 2.1 becomes 0.1. The length is
                // subtracted once, so an update makes at most one loop.
                mRealTime -= mLength;
                _fireCallback(AET_LOOPED, -1);
                mLastHitIndex = -1;
                _rewindCueTracks();
                bits |= AET_LOOPED;
            } else {
                finish = true;
            }
        } else if (mPlaybackMode == APM_PING_PONG) {
            // The turn at the end is silent and rewinds nothing.
            mForward = false;
            // Mirrors the overshoot at the end: at length 2, a time of 2.3 becomes 1.7.
            mRealTime = mLength - (mRealTime - mLength);
        } else if (mPlaybackMode == APM_ONCE) {
            finish = true;
        }
    } else if (mRealTime < 0.0f && mPlaybackMode == APM_PING_PONG) {
        // A ping-pong round counts when it is back at the start, so the loops are checked here and
        // not at the turn.
        if (mLoopsRemaining != 0) {
            mForward = true;
            mRealTime = -mRealTime;
            if (mLoopsRemaining > 0) {
                --mLoopsRemaining;
            }
            ++mLoopCount;
            _fireCallback(AET_LOOPED, -1);
            // The marker position stays: markers fire on the first forward pass only.
            _rewindCueTracks();
            bits |= AET_LOOPED;
        } else {
            finish = true;
        }
    }
    if (finish) {
        // Cleared before the callback, so a callback that starts the animation again leaves it
        // playing.
        mPlaying = false;
        _fireCallback(AET_FINISHED, -1);
        bits |= AET_FINISHED;
    }
    return bits;
}

// Blend mode, weight and negate reach only the numeric and node tracks; the cue tracks get just
// the time.
void Animation::applyTracks(float weight, bool negate) {
    for (std::unique_ptr<NumericAnimationTrack>& track : mNumericTracks) {
        track->apply(mBlendMode, mAppliedTime, weight, 1.0f, negate);
    }
    for (std::unique_ptr<NodeAnimationTrack>& track : mNodeTracks) {
        track->apply(mBlendMode, mAppliedTime, weight, 1.0f, negate);
    }
    if (!mSpriteTracksSuspended) {
        for (std::unique_ptr<SpriteAnimationTrack>& track : mSpriteTracks) {
            track->apply(mAppliedTime);
        }
    }
    for (std::unique_ptr<AnimationCueAnimationTrack>& track : mAnimationCueTracks) {
        track->apply(mAppliedTime);
    }
    for (std::unique_ptr<SkeletonActorCueAnimationTrack>& track : mSkeletonActorCueTracks) {
        track->apply(mAppliedTime);
    }
}

// Takes over settings, markers and play state, loop count included, but keeps its own tracks,
// unlike an assignment.
void Animation::copyProperties(Animation const& other) {
    // Compared before the name is overwritten; afterwards the two would always match.
    const bool sameName = mName == other.mName;
    mName = other.mName;
    mLength = other.mLength;
    mCallback = other.mCallback;
    mManager = other.mManager;
    mBlendMode = other.mBlendMode;
    mPlaybackMode = other.mPlaybackMode;
    mRealTime = other.mRealTime;
    mAppliedTime = other.mAppliedTime;
    mSpeed = other.mSpeed;
    mFrameRate = other.mFrameRate;
    mLoopCount = other.mLoopCount;
    mLoopsRemaining = other.mLoopsRemaining;
    mMarkers = other.mMarkers;
    mLastHitIndex = other.mLastHitIndex;
    mPlaying = other.mPlaying;
    mForward = other.mForward;
    mSpriteTracksSuspended = other.mSpriteTracksSuspended;
    mFixedFrameRate = other.mFixedFrameRate;
    if (sameName) {
        // Sprite tracks are paired by index up to the shorter list, so with 3 here and 2 there the
        // third keeps its cue position.
        for (size_t i = 0; i < mSpriteTracks.size() && i < other.mSpriteTracks.size(); ++i) {
            mSpriteTracks[i]->setCuePosition(other.mSpriteTracks[i]->getCuePosition());
        }
    }
}

} // namespace Vostrel
