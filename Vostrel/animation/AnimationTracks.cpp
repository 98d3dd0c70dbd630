/*
 * Carries an animation's time to its targets: curves are evaluated and written to numbers or to a
 * node's transform, and cue lists start sprite animations or animations of a manager. For curve
 * tracks, set and add scale the value by weight times factor, while blend moves the target from
 * its present value toward the curve. Curves come from the curve manager, whose callbacks raise
 * the length of the animation holding the track. Cue tracks remember the last fired cue, begin at
 * -1 and move only forward in apply, so cues must be added in ascending time.
 */
#include <climits>
#include <cmath>

#include "Vostrel/animation/Animation.h"
#include "Vostrel/animation/AnimationManager.h"
#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/Node.h"
#include "Vostrel/graphics/Sprite.h"

namespace Vostrel {

namespace {

// How close a sprite cue may lie after the applied time and still fire.
const float kSpriteCueTolerance = 0.00001f;

// Truncation toward zero, held to the int range (a broken curve may hold any value).
int truncateToInt(float v) {
    // Only NaN differs from itself. Converting it to int is undefined, so it becomes 0.
    if (!(v == v)) {
        return 0;
    }
    // 2147483520 is the largest float below 2 to the power 31; INT_MAX itself has no exact float,
    // so the limit is tested here instead.
    if (v >= 2147483520.0f) {
        return INT_MAX;
    }
    // This limit is exactly INT_MIN as a float. Between both limits the cast is defined, and -2.7
    // gives -2.
    if (v <= -2147483648.0f) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}

} // namespace

// ---- numeric track ------------------------------------------------------------------

NumericAnimationTrack::NumericAnimationTrack()
    : mValueKind(NVK_FLOAT), mTarget(nullptr), mAnimation(nullptr) {}

// The pointer type chooses the value kind, by which apply casts the target back. The target is
// written on each effective apply, so it must stay valid as long as the track is in use.
NumericAnimationTrack::NumericAnimationTrack(SharedPtr<Curve> curve, int* target)
    : mCurve(curve), mValueKind(NVK_INT), mTarget(target), mAnimation(nullptr) {}

NumericAnimationTrack::NumericAnimationTrack(SharedPtr<Curve> curve, float* target)
    : mCurve(curve), mValueKind(NVK_FLOAT), mTarget(target), mAnimation(nullptr) {}

// The defaults are needed first, because the assignment takes kind and target only from a known
// kind. The copy belongs to no animation.
NumericAnimationTrack::NumericAnimationTrack(NumericAnimationTrack const& other)
    : mCurve(other.mCurve), mValueKind(NVK_FLOAT), mTarget(nullptr), mAnimation(nullptr) {
    *this = other;
}

// Kind and target change together or not at all, so the cast in apply keeps matching the target.
// The animation this track belongs to is not touched.
NumericAnimationTrack& NumericAnimationTrack::operator=(NumericAnimationTrack const& other) {
    mCurve = other.mCurve;
    if (other.mValueKind == NVK_FLOAT || other.mValueKind == NVK_INT) {
        mValueKind = other.mValueKind;
        mTarget = other.mTarget;
    }
    return *this;
}

void NumericAnimationTrack::apply(AnimationBlendMode blend, float time, float weight, float factor,
                                  bool negate) {
    // An unknown blend mode is ignored, as is a track whose curve or target is not there.
    if (!mCurve || !mTarget || (blend != ABM_SET && blend != ABM_ADD && blend != ABM_BLEND)) {
        return;
    }
    float sign = negate ? -1.0f : 1.0f;
    if (blend == ABM_BLEND) {
        // Weight is the share of the way from the present value to the curve's. With a target of
        // 10, a curve value of 20, factor 1 and weight 0.25, a float becomes 12.5 and an int 12.
        const float full = sign * mCurve->evaluate(time) * factor;
        if (mValueKind == NVK_FLOAT) {
            float* target = static_cast<float*>(mTarget);
            *target += (full - *target) * weight;
        } else if (mValueKind == NVK_INT) {
            int* target = static_cast<int*>(mTarget);
            *target = truncateToInt(static_cast<float>(*target) + (full - static_cast<float>(*target)) * weight);
        }
        return;
    }
    // Here the weight scales the value itself: a curve value of 20 at weight 0.25 sets 5 or adds
    // 5, whatever the target held.
    float v = mCurve->evaluate(time) * (weight * factor);
    if (mValueKind == NVK_FLOAT) {
        float* target = static_cast<float*>(mTarget);
        *target = blend == ABM_SET ? sign * v : *target + sign * v;
    } else if (mValueKind == NVK_INT) {
        int* target = static_cast<int*>(mTarget);
        int part = (negate ? -1 : 1) * truncateToInt(v);
        *target = blend == ABM_SET ? part : *target + part;
    }
}

// The manager gets the address of the curve slot and a callback bound to this track. Until the
// slot is filled, apply does nothing and the end time is 0.
void NumericAnimationTrack::loadCurve(std::string const& path) {
    CurveManager::getManager()->getCurve(&mCurve, path,
                                         CreateMemberCallbackPtr(*this, &NumericAnimationTrack::_curveLoaded));
}

void NumericAnimationTrack::_curveLoaded(void* data) {
    CurveManager::CurveLoadedCallbackParameters* report =
        static_cast<CurveManager::CurveLoadedCallbackParameters*>(data);
    // A report without a curve, or for a track outside an animation, changes no length.
    if (mAnimation && report->mCurve) {
        mAnimation->_raiseLength(report->mCurve->getLastTime());
    }
}

float NumericAnimationTrack::getEndTime() const {
    return mCurve ? mCurve->getLastTime() : 0.0f;
}

// ---- node track ---------------------------------------------------------------------

NodeAnimationTrack::NodeAnimationTrack() : NodeAnimationTrack(nullptr) {}

// No channel group is set at first, so apply leaves the node alone until curves are loaded or set.
NodeAnimationTrack::NodeAnimationTrack(Node* node)
    : mChannelGroups(0), mTrackLength(0.0f), mAnimation(nullptr), mNode(node) {}

// A slot without a curve counts as 0, for scale as well.
float NodeAnimationTrack::_value(CurveSlot slot, float time) const {
    return mCurves[slot] ? mCurves[slot]->evaluate(time) : 0.0f;
}

// The negate flag has no effect on node tracks. Groups that were not loaded or set keep the node's
// own values.
void NodeAnimationTrack::apply(AnimationBlendMode blend, float time, float weight, float factor, bool negate) {
    (void)negate;
    if (!mNode || (blend != ABM_SET && blend != ABM_ADD && blend != ABM_BLEND)) {
        return;
    }
    if (blend == ABM_BLEND) {
        _blend(time, weight, factor);
        return;
    }
    const bool set = blend == ABM_SET;
    // Set with a weight below 1 scales the result instead of mixing it: position 10 at weight 0.5
    // is written as 5.
    const float w = weight * factor;
    if (mChannelGroups & NCG_POSITION) {
        Vector3 v(_value(NCS_POSITION_X, time), _value(NCS_POSITION_Y, time), _value(NCS_POSITION_Z, time));
        set ? mNode->setLocalPosition(v * w) : mNode->applyPositionOffset(v * w);
    }
    if (mChannelGroups & NCG_SCALE) {
        Vector3 v(_value(NCS_SCALE_X, time), _value(NCS_SCALE_Y, time), _value(NCS_SCALE_Z, time));
        set ? mNode->setLocalScale(v * w) : mNode->applyScaleOffset(v * w);
    }
    if (mChannelGroups & NCG_ANGLES) {
        // Angles are wrapped before weighting, so a part weight takes a share of the short turn:
        // 1.5 pi becomes -0.5 pi, and at weight 0.5 gives -0.25 pi, not 0.75 pi.
        Vector3 v(normalizeAngle_PI(_value(NCS_ANGLE_X, time)), normalizeAngle_PI(_value(NCS_ANGLE_Y, time)),
                  normalizeAngle_PI(_value(NCS_ANGLE_Z, time)));
        set ? mNode->setLocalAngles(v * w) : mNode->applyAnglesOffset(v * w);
    }
    if (mChannelGroups & NCG_SKEW) {
        float v = normalizeAngle_PI(_value(NCS_SKEW, time)) * w;
        set ? mNode->setLocalSkew(v) : mNode->applySkewOffset(v);
    }
    if (mChannelGroups & NCG_PIVOT) {
        Vector3 v(_value(NCS_PIVOT_X, time), _value(NCS_PIVOT_Y, time), _value(NCS_PIVOT_Z, time));
        set ? mNode->setLocalPivot(v * w) : mNode->applyPivotOffset(v * w);
    }
}

// Needs a node; apply has checked that. Each group starts from what the node holds now, so the
// result depends on what was applied before: from 4 toward 10 at weight 0.5 gives 7.
void NodeAnimationTrack::_blend(float time, float weight, float factor) {
    Node& node = *mNode;
    if (mChannelGroups & NCG_POSITION) {
        Vector3 v(_value(NCS_POSITION_X, time), _value(NCS_POSITION_Y, time), _value(NCS_POSITION_Z, time));
        Vector3 const& from = node.getLocalPosition();
        node.setLocalPosition(from + (v * factor - from) * weight);
    }
    if (mChannelGroups & NCG_SCALE) {
        Vector3 v(_value(NCS_SCALE_X, time), _value(NCS_SCALE_Y, time), _value(NCS_SCALE_Z, time));
        Vector3 const& from = node.getLocalScale();
        node.setLocalScale(from + (v * factor - from) * weight);
    }
    if (mChannelGroups & NCG_ANGLES) {
        // The short way round.
        Vector3 const& from = node.getLocalAngles();
        // The difference is wrapped, not the angles. From 3.0 to -3.0 it is -6.0, which wraps to
        // about 0.283, so half weight gives about 3.14 instead of turning back through 0.
        Vector3 step(normalizeAngle_PI(_value(NCS_ANGLE_X, time) * factor - from.x),
                     normalizeAngle_PI(_value(NCS_ANGLE_Y, time) * factor - from.y),
                     normalizeAngle_PI(_value(NCS_ANGLE_Z, time) * factor - from.z));
        node.setLocalAngles(from + step * weight);
    }
    if (mChannelGroups & NCG_SKEW) {
        const float from = node.getLocalSkew();
        // Skew is an angle too and takes the short way like the angles above.
        node.setLocalSkew(from + normalizeAngle_PI(_value(NCS_SKEW, time) * factor - from) * weight);
    }
    if (mChannelGroups & NCG_PIVOT) {
        Vector3 v(_value(NCS_PIVOT_X, time), _value(NCS_PIVOT_Y, time), _value(NCS_PIVOT_Z, time));
        Vector3 const& from = node.getLocalPivot();
        node.setLocalPivot(from + (v * factor - from) * weight);
    }
}

// The slots of a group must follow each other in CurveSlot, since path i goes to slot first + i.
// The group counts as driven at once, even while its curves are still to come.
void NodeAnimationTrack::_loadCurves(uint32_t group, CurveSlot first, std::string const* paths, int count,
                                     SharedPtr<Curve> const& forEmptyPath) {
    mChannelGroups |= group;
    CurveManager* curves = CurveManager::getManager();
    for (int i = 0; i < count; ++i) {
        SharedPtr<Curve>& slot = mCurves[first + i];
        if (paths[i].empty()) {
            slot = forEmptyPath;
        } else {
            curves->getCurve(&slot, paths[i],
                             CreateMemberCallbackPtr(*this, &NodeAnimationTrack::_curveFinishedLoading));
        }
    }
}

void NodeAnimationTrack::loadCurvesPosition(std::string const& x, std::string const& y, std::string const& z) {
    std::string const paths[] = {x, y, z};
    _loadCurves(NCG_POSITION, NCS_POSITION_X, paths, 3, CurveManager::getEmptyCurve());
}

// An absent scale path gets the one curve rather than the empty one, because a zero scale would
// flatten the node on that axis.
void NodeAnimationTrack::loadCurvesScale(std::string const& x, std::string const& y, std::string const& z) {
    std::string const paths[] = {x, y, z};
    _loadCurves(NCG_SCALE, NCS_SCALE_X, paths, 3, CurveManager::getOneCurve());
}

void NodeAnimationTrack::loadCurvesAngle(std::string const& x, std::string const& y, std::string const& z) {
    std::string const paths[] = {x, y, z};
    _loadCurves(NCG_ANGLES, NCS_ANGLE_X, paths, 3, CurveManager::getEmptyCurve());
}

// The single path is passed as an array of one.
void NodeAnimationTrack::loadCurveSkewGradient(std::string const& path) {
    _loadCurves(NCG_SKEW, NCS_SKEW, &path, 1, CurveManager::getEmptyCurve());
}

void NodeAnimationTrack::loadCurvesPivot(std::string const& x, std::string const& y, std::string const& z) {
    std::string const paths[] = {x, y, z};
    _loadCurves(NCG_PIVOT, NCS_PIVOT_X, paths, 3, CurveManager::getEmptyCurve());
}

// Null curves are allowed and read as 0. Curves handed over directly bring no load callback, so
// the track length is worked out here.
void NodeAnimationTrack::setCurvePosition(SharedPtr<Curve> x, SharedPtr<Curve> y, SharedPtr<Curve> z) {
    mChannelGroups |= NCG_POSITION;
    mCurves[NCS_POSITION_X] = x;
    mCurves[NCS_POSITION_Y] = y;
    mCurves[NCS_POSITION_Z] = z;
    _setTrackLength();
}

// Taken anew over all slots, so the length can also shrink; without curves it is 0.
void NodeAnimationTrack::_setTrackLength() {
    float length = 0.0f;
    for (SharedPtr<Curve> const& curve : mCurves) {
        if (curve && curve->getLastTime() > length) {
            length = curve->getLastTime();
        }
    }
    mTrackLength = length;
}

void NodeAnimationTrack::_curveFinishedLoading(void* data) {
    CurveManager::CurveLoadedCallbackParameters* report =
        static_cast<CurveManager::CurveLoadedCallbackParameters*>(data);
    // Only result 1 counts as loaded; after any other the lengths stay as they are.
    if (report->mResult != 1) {
        return;
    }
    // Curves may report one by one, so each report looks at all slots: ends at 1.5 and 2 give 2 in
    // either order.
    _setTrackLength();
    if (mAnimation) {
        mAnimation->_raiseLength(mTrackLength);
    }
}

// ---- sprite track -------------------------------------------------------------------

SpriteAnimationTrack::SpriteAnimationTrack() : SpriteAnimationTrack(nullptr) {}

// Position -1 means that no cue has fired. The saved mode has a meaning only while a looping cue
// is current.
SpriteAnimationTrack::SpriteAnimationTrack(Sprite* sprite)
    : mSprite(sprite), mAnimation(nullptr), mSavedPlaybackMode(APM_ONCE), mCuePosition(-1) {}

// Cues are appended without sorting. Apply stops at the first one not yet due, so a cue added out
// of order would wait behind later ones.
void SpriteAnimationTrack::addSpriteAnimationEvent(float time, std::string const& name, bool loop,
                                                   float playOffset, bool singleFrame) {
    mCues.push_back(SpriteAnimationEvent{time, playOffset, name, loop, singleFrame});
}

void SpriteAnimationTrack::apply(float time) {
    if (!mSprite) {
        return;
    }
    // Fires every due cue in turn, so a large time step that passes several still ends on the
    // right one.
    while (mCuePosition + 1 < getCueCount()) {
        SpriteAnimationEvent const& next = mCues[mCuePosition + 1];
        // The tolerance catches rounding: a cue at 1.0 already fires at 0.999995.
        if (!(std::fabs(time - next.mTime) < kSpriteCueTolerance || time > next.mTime)) {
            break;
        }
        if (mCurrentSpriteAnimation) {
            mCurrentSpriteAnimation->stop();
            // The looping cue wrote APM_LOOP into the sprite's animation, so its former mode is
            // put back. This must come before the position moves on, while it still names the cue
            // being ended.
            if (mCuePosition != -1 && mCues[mCuePosition].mLoop) {
                mCurrentSpriteAnimation->mPlaybackMode = static_cast<AnimationPlaybackMode>(mSavedPlaybackMode);
            }
        }
        ++mCuePosition;
        SpriteAnimationEvent const& cue = mCues[mCuePosition];
        // A single frame is shown by starting at the offset and pausing; how late the cue fires
        // does not matter.
        if (cue.mSingleFrame) {
            mCurrentSpriteAnimation = mSprite->playAnimation(cue.mAnimationName, cue.mPlayOffset);
            if (mCurrentSpriteAnimation) {
                mCurrentSpriteAnimation->pause();
            }
        } else {
            // The delay since the cue's time is added so that the sprite stays in step: time 1.25,
            // cue 1.0 and offset 0.5 start it at 0.75.
            mCurrentSpriteAnimation =
                mSprite->playAnimation(cue.mAnimationName, (time - cue.mTime) + cue.mPlayOffset);
            if (mCurrentSpriteAnimation && cue.mLoop) {
                // Saved before it is overwritten, for the next cue to restore.
                mSavedPlaybackMode = mCurrentSpriteAnimation->mPlaybackMode;
                mCurrentSpriteAnimation->mPlaybackMode = APM_LOOP;
            }
        }
    }
}

// The last cue added is taken as the latest, which relies on ascending order.
float SpriteAnimationTrack::getLastEventTime() const {
    return mCues.empty() ? 0.0f : mCues.back().mTime;
}

// ---- animation-cue track ------------------------------------------------------------

AnimationCueAnimationTrack::AnimationCueAnimationTrack(AnimationManager* manager)
    : mManager(manager), mAnimation(nullptr), mCuePosition(-1) {}

// Cues must be added in ascending time; they are not sorted.
void AnimationCueAnimationTrack::addAnimationEvent(float time, std::string const& name, AnimationPlaybackMode mode,
                                                   int loops) {
    mCues.push_back(CueAnimationEvent{time, name, mode, loops});
}

void AnimationCueAnimationTrack::apply(float time) {
    // Unlike sprite cues, at most one cue fires per call and the time must be strictly past it, so
    // a cue at 0 waits for the first time above 0.
    if (mCuePosition + 1 >= getCueCount() || !(time > mCues[mCuePosition + 1].mTime)) {
        return;
    }
    // Moved before the manager is called, so that this cue is not due again if playing leads back
    // here. It moves on without a manager too.
    ++mCuePosition;
    CueAnimationEvent const& cue = mCues[mCuePosition];
    if (mManager) {
        mManager->playAnimation(cue.mAnimationName, cue.mPlaybackMode, cue.mLoops);
    }
}

// Sets the position for a jump in time without playing anything. The strict comparison matches
// apply: with cues at 1, 2 and 3, time 2 gives position 0, and the cue at 2 is still to fire.
void AnimationCueAnimationTrack::trackTo(float time) {
    mCuePosition = -1;
    for (int i = 0; i < getCueCount() && time > mCues[i].mTime; ++i) {
        mCuePosition = i;
    }
}

float AnimationCueAnimationTrack::getLastEventTime() const {
    return mCues.empty() ? 0.0f : mCues.back().mTime;
}

} // namespace Vostrel
