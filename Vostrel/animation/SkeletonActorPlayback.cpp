// The skeleton actor while it plays: starting plays, drawing group members, running event
// actions, waiting for prop animations, loops, weighted follow-ups and the reports.
#include "Vostrel/animation/Skeleton.h"
#include "Vostrel/animation/SkeletonActor.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/graphics/ParticleEmitter.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/sound/SoundManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Vostrel {

namespace {

const char* const kTag = "Animation";
// Candidates examined when a group member is drawn: the first and ten more draws.
const int kMaxGroupDraws = 11;

// A draw in [0, n) from the actor's random source.
int drawBelow(int n) {
    // The cast to unsigned comes before the remainder, so a negative random value cannot give a
    // negative result: -1 becomes 4294967295, and with n = 10 the draw is 5. n must be above 0;
    // the caller returns early on an empty group.
    return static_cast<int>(static_cast<unsigned>(SkeletonActor::_random()) % static_cast<unsigned>(n));
}

// Whether a prop's sprite animation, just started, will report its end: one without
// frames, of no finite length, started at or past its end or on a hidden prop (hidden
// props are not stepped) never does.
bool spriteWillEnd(Sprite const& sprite, SpriteAnimation const& animation) {
    float const length = animation.mDuration;
    return sprite.isVisible() && !animation.mFrames.empty() && std::isfinite(length) && length > 0.0f &&
           (animation.mPlaybackMode != APM_ONCE || animation.mCurrentTime < length);
}

// The same for a prop skeleton's animation.
bool skeletonWillEnd(Skeleton const& skeleton, Animation const* animation) {
    return skeleton.isVisible() && animation && animation->isPlaying() && std::isfinite(animation->getLength());
}

// Entries are compared as plain addresses, which lets one list hold sprite and skeleton animations
// alike. An animation that is not in the list changes nothing.
void removeWaiting(std::vector<void*>& waiting, void* animation) {
    waiting.erase(std::remove(waiting.begin(), waiting.end(), animation), waiting.end());
}

} // namespace

// ---- starting plays ---------------------------------------------------------------------

void SkeletonActor::playAnimation(std::string const& name, AnimationSoundState soundState, float startOffset,
                                  AnimationPlaybackMode mode, int loops, bool crossFade) {
    std::map<std::string, int>::const_iterator found = mAnimationIndices.find(name);
    if (found == mAnimationIndices.end()) {
        Logger::printf(kTag, 4, "Skeleton actor has no animation [%s]; nothing plays\n", name.c_str());
        return;
    }
    // -1 marks a play that was not drawn from a group, so _aggregateEvent picks no follow-up for
    // it. It is set after the lookup, so an unknown name leaves the running play and its group
    // alone.
    mCurrentGroup = -1;
    _playAnimation(found->second, soundState, startOffset, mode, loops, crossFade);
}

// Takes over the sound state of the latest play, as the group overload without a sound state does.
void SkeletonActor::playAnimation(std::string const& name, float startOffset, AnimationPlaybackMode mode, int loops,
                                  bool crossFade) {
    playAnimation(name, mSoundState, startOffset, mode, loops, crossFade);
}

void SkeletonActor::playAnimationFromGroup(std::string const& group, AnimationSoundState soundState,
                                           AnimationPlaybackMode mode, int loops, bool crossFade) {
    std::map<std::string, int>::const_iterator found = mGroupIds.find(group);
    if (found == mGroupIds.end()) {
        Logger::printf(kTag, 4, "Skeleton actor has no animation group [%s]; nothing plays\n", group.c_str());
        return;
    }
    _playAnimationFromGroup(found->second, soundState, mode, loops, crossFade);
}

void SkeletonActor::playAnimationFromGroup(std::string const& group, AnimationPlaybackMode mode, int loops,
                                           bool crossFade) {
    playAnimationFromGroup(group, mSoundState, mode, loops, crossFade);
}

// Steps through the armature table in either direction and wraps at both ends: with five entries,
// forward from 4 gives 0 and back from 0 gives 4. An empty table returns an empty string and
// leaves the cursor alone.
std::string SkeletonActor::playNextAnimation(bool forward, AnimationPlaybackMode mode, bool crossFade) {
    const int count = static_cast<int>(mArmatureNames.size());
    if (count == 0) {
        return std::string();
    }
    int cursor = mViewerCursor;
    if (forward) {
        cursor = cursor + 1 >= count ? 0 : cursor + 1;
    } else {
        cursor = cursor - 1 < 0 ? count - 1 : cursor - 1;
    }
    // A cursor left outside the table by a smaller description starts again at 0.
    if (cursor < 0 || cursor >= count) {
        cursor = 0;
    }
    mViewerCursor = static_cast<short>(cursor);
    Logger::printf("Vostrel", 1, "Play Animation %d/%d\n", cursor, count - 1);
    return playCurrentAnimation(mode, crossFade);
}

// Plays the entry under the cursor with sounds on. The string returned is the armature name, not
// the actor's name for the animation, and it is empty when the cursor lies outside the table.
std::string SkeletonActor::playCurrentAnimation(AnimationPlaybackMode mode, bool crossFade) {
    if (mViewerCursor < 0 || mViewerCursor >= static_cast<int>(mArmatureNames.size())) {
        return std::string();
    }
    _playAnimation(mViewerCursor, ASS_ON, 0.0f, mode, -1, crossFade);
    return mArmatureNames[mViewerCursor];
}

// Every start of an actor animation in this code ends up here. It drops what the previous play
// left behind, records the new play, and then hands the armature animation to the skeleton's
// manager. Calls rejected by the three tests at the top leave the running play untouched.
void SkeletonActor::_playAnimation(int index, AnimationSoundState soundState, float startOffset,
                                   AnimationPlaybackMode mode, int loops, bool crossFade) {
    if (!mDescriptionLoaded) {
        return;
    }
    if (index < 0 || index >= static_cast<int>(mArmatureNames.size())) {
        Logger::printf(kTag, 4, "Skeleton actor has no animation %d; nothing plays\n", index);
        return;
    }
    // An action can start a play while another is still being started, and that play can do the
    // same. The counter is raised around the manager call below, so a chain of animations that
    // start each other stops at the limit instead of exhausting the stack.
    if (mPlayNesting >= kMaxPlayNesting) {
        Logger::printf(kTag, 4, "Plays started by event actions nest deeper than %d; [%s] is dropped\n",
                       kMaxPlayNesting, mAnimationNames[index].c_str());
        return;
    }
    _clearNonSceneProps();
    for (ParticleEmitter* emitter : mEmitters) {
        emitter->mActive = false;
    }
    // The waiting list and the state below are reset before the manager is called, because event
    // callbacks during that call use them. Clearing the list afterwards would lose prop animations
    // that the new play has just begun to wait for.
    mWaitingPropAnimations.clear();
    mCurrentIndex = index;
    mPlaybackMode = mode;
    mCurrentFinished = false;
    mSoundState = soundState;
    if (!_haveSkeleton("play") || !mSkeleton->getAnimationManager().getAnimations().count(mArmatureNames[index])) {
        if (mSkeleton) {
            Logger::printf(kTag, 4, "Skeleton has no animation [%s]; its play ends at once\n",
                           mArmatureNames[index].c_str());
        }
        // Nothing would report the end of this play: it is reported with the next update,
        // so that no one waits for it for ever.
        mEventQueue.push_back(CallbackAnimationEvent{AET_FINISHED, -1});
        return;
    }
    // Looping plays are repeated by the actor itself, one fresh play per pass.
    const AnimationPlaybackMode skeletonMode = mode == APM_LOOP ? APM_ONCE : mode;
    AnimationData const* data = _dataForIndex(index);
    // Both sides have to agree: the description can forbid cross-fading for an animation, and the
    // caller can decline it. An animation without data does not object.
    const bool canCrossFade = data ? data->mCanCrossFade : true;
    ++mPlayNesting;
    SkeletonAnimationManager& manager = mSkeleton->getAnimationManager();
    if (canCrossFade && crossFade) {
        manager.crossFade(mArmatureNames[index], startOffset, 0.5f, skeletonMode, loops);
    } else {
        manager.playAnimation(mArmatureNames[index], startOffset, skeletonMode, loops);
    }
    --mPlayNesting;
}

// Draws members at random until one fits the actor's current scenes. An unknown or empty group
// returns without disturbing the running play.
void SkeletonActor::_playAnimationFromGroup(int groupId, AnimationSoundState soundState, AnimationPlaybackMode mode,
                                            int loops, bool crossFade) {
    std::map<int, std::vector<std::string>>::const_iterator found = mGroupMembers.find(groupId);
    if (found == mGroupMembers.end() || found->second.empty()) {
        return;
    }
    // A copy: a play may change the tables through its actions.
    const std::vector<std::string> members = found->second;
    const int n = static_cast<int>(members.size());
    int k = drawBelow(n);
    for (int tries = 0; tries < kMaxGroupDraws; ++tries) {
        std::map<std::string, AnimationData>::const_iterator data = mAnimationData.find(members[k]);
        std::map<std::string, int>::const_iterator index = mAnimationIndices.find(members[k]);
        // One shared bit is enough. A member with mask 6 fits an actor whose mask is 4, since 6 &
        // 4 is 4, but not one whose mask is 1.
        if (data != mAnimationData.end() && index != mAnimationIndices.end() &&
            (data->second.mSceneMask & mSceneMask)) {
            // Stored before the play starts, so that the end of this play finds the group whose
            // follow-ups apply.
            mCurrentGroup = groupId;
            _playAnimation(index->second, soundState, 0.0f, mode, loops, crossFade);
            return;
        }
        int next = drawBelow(n);
        // Tries up to ten more times to get a member other than the one just rejected. With a
        // single member no other exists, so the loop is skipped. The limit keeps the loop finite,
        // and the same member can still come up again.
        for (int redraw = 0; redraw < 10 && next == k && n > 1; ++redraw) {
            next = drawBelow(n);
        }
        k = next;
    }
    // None of the draws fitted. The draws are random and do not cover the whole group for certain,
    // so this can happen even if a fitting member exists. The current animation is then started
    // again, if there is one, and mCurrentGroup stays as it was.
    if (mCurrentIndex >= 0) {
        _playAnimation(mCurrentIndex, soundState, 0.0f, mode, loops, crossFade);
    }
}

// ---- skeleton events and actions ----------------------------------------------------------

int SkeletonActor::_indexForArmature(std::string const& armatureName) const {
    // The skeleton reports events by armature name, and this leads back to the actor's row. If
    // several rows share an armature, the lowest index is returned; -1 means that none uses it.
    for (size_t i = 0; i < mArmatureNames.size(); ++i) {
        if (mArmatureNames[i] == armatureName) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The pointer leads into mAnimationData and is valid only as long as that entry exists, so it
// should not be kept across a call that may read the tables again.
SkeletonActor::AnimationData* SkeletonActor::_dataForIndex(int index) {
    if (index < 0 || index >= static_cast<int>(mAnimationNames.size())) {
        return nullptr;
    }
    std::map<std::string, AnimationData>::iterator found = mAnimationData.find(mAnimationNames[index]);
    return found == mAnimationData.end() ? nullptr : &found->second;
}

// Runs the actions that the description attached to this event of the skeleton's animation. For a
// finished animation it then tries to complete the play.
void SkeletonActor::_animationEventCallback(void* data) {
    AnimationCallbackParameters* params = static_cast<AnimationCallbackParameters*>(data);
    if (!params->mAnimation) {
        return;
    }
    // Skeleton animations that no actor animation names have no actions and no reports.
    AnimationData* animation = _dataForIndex(_indexForArmature(params->mAnimation->getName()));
    if (!animation) {
        return;
    }
    const AnimationEventType type = params->mEventType;
    const int value = params->mValue;
    // Markers are left out so that a sound on a marker still sees the event before it. Under
    // ASS_ONCE a sound needs mLastEvent to be AET_BEGAN, and recording markers would silence those
    // sounds.
    if (type != AET_MARKER) {
        mLastEvent = type;
    }
    bool lastWasAnimation = false;
    EventActions::const_iterator list = animation->mEventActions.find(type);
    if (list != animation->mEventActions.end()) {
        // A copy: an action may start a play that reads the tables again.
        const std::vector<SharedPtr<EventActionData>> actions = list->second;
        for (SharedPtr<EventActionData> const& action : actions) {
            // The actions of all markers share one list, and mOrder tells which marker each
            // belongs to. For other event types the order is not looked at.
            if (type == AET_MARKER && action->mOrder != value) {
                continue;
            }
            _doEventAction(action);
            // Only the last action run counts. If it was an animation action, the play it asked
            // for takes over, and setting mCurrentFinished below would mark that new play as
            // ended.
            lastWasAnimation = action->mType == EAT_ANIMATION;
        }
    }
    if (type == AET_FINISHED && !lastWasAnimation) {
        // While prop animations run the finished pose is held; their ends complete the play.
        mCurrentFinished = true;
        _aggregateEvent(AET_FINISHED, value);
    }
}

// Carries out one action according to its type. Each kind checks its own target first, and an
// action whose target is missing does nothing.
void SkeletonActor::_doEventAction(SharedPtr<EventActionData> const& action) {
    switch (action->mType) {
    case EAT_SOUND: {
        // ASS_OFF silences every sound action. ASS_ONCE lets them through only while the latest
        // event other than a marker is AET_BEGAN.
        if (mSoundState == ASS_OFF || (mSoundState == ASS_ONCE && mLastEvent != AET_BEGAN)) {
            return;
        }
        SoundActionData const* sound = static_cast<SoundActionData const*>(action.get());
        PropertyList userData;
        userData.setValueForKey("playOnLoad", Property(true));
        SoundManager* sounds = SoundManager::getInstancePtr();
        if (sound->mKind == 0) {
            if (sound->mSoundGroup == -1) {
                return;
            }
            SharedPtr<Callback> callback = CreateMemberCallbackPtr(*this, &SkeletonActor::_soundLoaded);
            // -1 leaves the choice within the group to the sound manager; any other index asks for
            // that one entry.
            if (sound->mSoundIndex == -1) {
                sounds->newSoundFromGroup(sound->mSoundGroup, callback, userData);
            } else {
                sounds->newSoundSpecific(sound->mSoundGroup, sound->mSoundIndex, callback, userData);
            }
        } else if (sound->mKind == 1 && !sound->mSoundFile.empty()) {
            userData.setValueForKey("vol", Property(1.0f));
            userData.setValueForKey("pitch", Property(1.0f));
            sounds->getSoundFile(sound->mSoundFile, CreateMemberCallbackPtr(*this, &SkeletonActor::_gotSoundFile),
                                 userData, sound->mVoiceOver);
        }
        return;
    }
    case EAT_PROP: {
        PropActionData const* propAction = static_cast<PropActionData const*>(action.get());
        std::map<std::string, Prop*>::iterator found = mProps.find(propAction->mPropName);
        if (propAction->mPropName.empty() || found == mProps.end()) {
            return;
        }
        Prop* prop = found->second;
        // insert leaves an existing entry in place, so repeating an action for a prop that is
        // already active is harmless.
        mActiveProps.insert(std::make_pair(propAction->mPropName, prop));
        if (propAction->mFlags & PropActionData::PAF_VISIBILITY) {
            prop->mNode->setVisible(propAction->mVisible);
        }
        if (propAction->mFlags & PropActionData::PAF_LAYER) {
            prop->mNode->setLayer(propAction->mLayer);
        }
        if (propAction->mSceneAction == 1) {
            // The prop takes the scenes of the actor animation found under the action's animation
            // name. Without such an entry the mask is 0, which matches no scene.
            std::map<std::string, AnimationData>::const_iterator scene = mAnimationData.find(propAction->mAnimation);
            prop->mSceneMask = scene == mAnimationData.end() ? 0u : scene->second.mSceneMask;
            prop->mFlags |= PF_SCENE_PROP;
        } else if (propAction->mSceneAction == 2) {
            prop->mSceneMask = 0;
            // Converted to unsigned before the complement, so that exactly this flag is cleared
            // and the other bits of mFlags survive.
            prop->mFlags &= ~static_cast<unsigned>(PF_SCENE_PROP);
        }
        if (!(propAction->mFlags & PropActionData::PAF_ANIMATION)) {
            return;
        }
        // Only an animation that started and will end is waited for: a name the prop
        // lacks, or one that never reports its end (broken content), would keep the actor
        // waiting for ever.
        bool ends = false;
        if (prop->mType == PT_SPRITE) {
            Sprite* sprite = static_cast<Sprite*>(prop->mNode);
            if (SharedPtr<SpriteAnimation> current = sprite->getCurrentAnimation()) {
                current->stop();
            }
            SharedPtr<SpriteAnimation> started = sprite->playAnimation(
                propAction->mAnimation, propAction->mStartOffset, propAction->mPlaybackMode, propAction->mLoops);
            ends = started && spriteWillEnd(*sprite, *started);
            if (ends) {
                // The address serves as the identity of the wait: _propSpriteEventCallback removes
                // the same address when the animation stops.
                mWaitingPropAnimations.push_back(started.get());
            }
        } else {
            Skeleton* skeleton = static_cast<Skeleton*>(prop->mNode);
            SkeletonAnimationManager& manager = skeleton->getAnimationManager();
            manager.stopCurrentAnimation();
            if (manager.getAnimations().count(propAction->mAnimation)) {
                manager.playAnimation(propAction->mAnimation, propAction->mStartOffset, propAction->mPlaybackMode,
                                      propAction->mLoops);
                // Asked after the start, because the answer depends on the manager's current
                // animation and on whether it is playing.
                ends = skeletonWillEnd(*skeleton, manager.getCurrentAnimation());
                if (ends) {
                    mWaitingPropAnimations.push_back(manager.getCurrentAnimation());
                }
            }
        }
        if (!ends) {
            Logger::printf(kTag, 3, "Prop [%s] animation [%s] will not report an end; not waited for\n",
                           propAction->mPropName.c_str(), propAction->mAnimation.c_str());
        }
        return;
    }
    case EAT_ANIMATION: {
        AnimationActionData const* play = static_cast<AnimationActionData const*>(action.get());
        if (play->mName.empty()) {
            return;
        }
        // A count of 0 means a single pass. Any other count, including a negative one for endless
        // repetition, needs APM_LOOP, since the actor repeats a play only in that mode.
        const AnimationPlaybackMode mode = play->mLoops != 0 ? APM_LOOP : APM_ONCE;
        if (play->mIsSpecific) {
            playAnimation(play->mName, mSoundState, play->mStartOffset, mode, play->mLoops, play->mCrossFade);
        } else {
            playAnimationFromGroup(play->mName, mSoundState, mode, play->mLoops, play->mCrossFade);
        }
        return;
    }
    case EAT_EMITTER: {
        EmitterActionData const* emit = static_cast<EmitterActionData const*>(action.get());
        if (emit->mEmitterIndex < 0 || emit->mEmitterIndex >= static_cast<int>(mEmitters.size())) {
            return;
        }
        ParticleEmitter* emitter = mEmitters[emit->mEmitterIndex];
        emitter->mActive = emit->mActive;
        // The sign is turned only when the emitter's space differs from the actor's, and the two
        // are then made equal. A factor of 5 becomes -5 on the first action and stays -5 on the
        // next; turning it each time would undo the change.
        if (emitter->mUseScreenSpeed != mScreenSpace) {
            emitter->mGravityFactor = -emitter->mGravityFactor;
            emitter->mUseScreenSpeed = mScreenSpace;
        }
        // -2, the value for an absent count, falls below the limit and leaves the remaining spawns
        // as they are.
        if (emit->mParticleCount >= -1) {
            emitter->mSpawnEventsLeft = emit->mParticleCount;
        }
        return;
    }
    default:
        return;
    }
}

// ---- prop ends, the end of a play, reports ---------------------------------------------------

void SkeletonActor::_propSkeletonEventCallback(void* data) {
    AnimationCallbackParameters* params = static_cast<AnimationCallbackParameters*>(data);
    if (params->mEventType != AET_FINISHED) {
        return;
    }
    // Removed before the play is examined, because _aggregateEvent refuses to complete while
    // anything is left in the list.
    removeWaiting(mWaitingPropAnimations, params->mAnimation);
    _aggregateEvent(AET_FINISHED, params->mValue);
}

void SkeletonActor::_propSpriteEventCallback(void* data) {
    Sprite::SpriteEventCallbackParameters* params = static_cast<Sprite::SpriteEventCallbackParameters*>(data);
    // For sprites AET_STOPPED counts as the end, while prop skeletons use AET_FINISHED. Both are
    // passed on as AET_FINISHED, the one type _aggregateEvent accepts.
    if (params->mEvent != AET_STOPPED) {
        return;
    }
    removeWaiting(mWaitingPropAnimations, params->mAnimation.get());
    _aggregateEvent(AET_FINISHED, params->mValue);
}

// Completes a play once the skeleton's animation has finished and no prop animation is waited for.
// Both kinds of end call it, so whichever comes last gets through. It queues the report and, for a
// group play, chooses what follows; both take effect in _processEventQueue, not inside the
// callback that led here.
void SkeletonActor::_aggregateEvent(AnimationEventType type, int value) {
    if (type != AET_FINISHED || !mWaitingPropAnimations.empty() || !mCurrentFinished || !mSkeleton) {
        return;
    }
    // Reported once per play.
    mCurrentFinished = false;
    SkeletonAnimationManager& manager = mSkeleton->getAnimationManager();
    Animation* current = manager.getCurrentAnimation();
    AnimationEventType event = AET_FINISHED;
    // Any count other than 0 means another pass, so a negative count repeats for ever. The play
    // goes on in that case, and no follow-up is drawn.
    if (mPlaybackMode == APM_LOOP && current && current->getLoopsRemaining() != 0) {
        event = AET_LOOPED;
    } else if (mCurrentGroup != -1 && mCurrentGroup != 0) {
        std::map<int, std::vector<AnimationGroupData>>::const_iterator next = mNextGroups.find(mCurrentGroup);
        if (next != mNextGroups.end() && !next->second.empty()) {
            // Negative weights count 0; with no weight at all nothing follows. Summed wide:
            // a file's weights may each be as large as an int.
            int64_t total = 0;
            for (AnimationGroupData const& entry : next->second) {
                total += std::max(entry.mProbability, 0);
            }
            if (total > 0) {
                const int64_t r = static_cast<int64_t>(static_cast<uint64_t>(static_cast<unsigned>(_random())) %
                                                       static_cast<uint64_t>(total));
                int64_t sum = 0;
                for (AnimationGroupData const& entry : next->second) {
                    sum += std::max(entry.mProbability, 0);
                    // The first entry whose running sum exceeds r is taken. With weights 1, 3 and
                    // -2 the total is 4 and r lies in 0 to 3: 0 picks the first entry, 1 to 3 pick
                    // the second, and the third adds nothing to the sum and cannot be picked.
                    if (sum > r) {
                        mPendingNextGroup = entry;
                        break;
                    }
                }
            }
        }
    }
    // mCurrentFinished is already false, so an event raised by this stop cannot report the same
    // play twice.
    manager.stopCurrentAnimation();
    mEventQueue.push_back(CallbackAnimationEvent{event, value});
}

// Delivers the queued reports and starts the next pass or the follow-up group. Plays are started
// from here so that they do not begin in the middle of the event handling that ended the previous
// one.
void SkeletonActor::_processEventQueue() {
    // Only the events queued before this update: a play started here may queue more.
    size_t count = mEventQueue.size();
    // The second test is needed because a callback may change the queue while the counted events
    // are being worked off.
    while (count-- > 0 && !mEventQueue.empty()) {
        const CallbackAnimationEvent event = mEventQueue.front();
        mEventQueue.pop_front();
        if (event.mType == AET_LOOPED && mSkeleton) {
            mWaitingPropAnimations.clear();
            Animation* current = mSkeleton->getAnimationManager().getCurrentAnimation();
            int loops = current ? current->getLoopsRemaining() : 0;
            // Only positive counts are used up, 3 becoming 2 for the next pass. A negative count
            // is handed on unchanged and so never reaches 0.
            if (loops > 0) {
                --loops;
            }
            // The next pass starts before the report goes out, so owners told of AET_LOOPED find
            // the new pass already set up.
            _playAnimation(mCurrentIndex, mSoundState, 0.0f, APM_LOOP, loops, false);
        }
        _fireCallback(event.mType, event.mValue);
    }
    // Looked at after the queue, so owners hear of the end of a play before its follow-up starts.
    // Id 0 means that nothing is pending, which also covers a draw that landed on "none".
    if (mPendingNextGroup.mGroupId != 0) {
        // Copied and reset before the play starts, so that a follow-up chosen while it starts is
        // not wiped out afterwards.
        const AnimationGroupData next = mPendingNextGroup;
        mPendingNextGroup = AnimationGroupData{0, 0, 1, true};
        _playAnimationFromGroup(next.mGroupId, mSoundState, next.mLoops != 0 ? APM_LOOP : APM_ONCE, next.mLoops,
                                next.mCrossFade);
    }
}

void SkeletonActor::_fireCallback(AnimationEventType type, int value) {
    if (mEventCallbacks.empty()) {
        return;
    }
    SkeletonActorCallbackParameters record;
    record.mEvent = type;
    record.mValue = value;
    Animation* current = mSkeleton ? mSkeleton->getAnimationManager().getCurrentAnimation() : nullptr;
    // The name reported is that of the animation the skeleton has at this moment. Without one, or
    // with one the actor does not know, the name in the record is left unset.
    const int index = current ? _indexForArmature(current->getName()) : -1;
    if (index >= 0) {
        record.mAnimationName = mAnimationNames[index];
    }
    // The next owner is looked up after each call, so a callback may register or
    // unregister owners.
    std::map<void*, SharedPtr<Callback>>::iterator it = mEventCallbacks.begin();
    while (it != mEventCallbacks.end()) {
        // The key and the callback are copied because the call may remove this very entry. The
        // copied pointer keeps the callback alive until it returns, and the key still serves to
        // find the next owner.
        void* owner = it->first;
        SharedPtr<Callback> callback = it->second;
        if (callback) {
            callback->invoke(&record);
        }
        // upper_bound finds the first key after this one whether or not this owner is still
        // registered. An owner added during the call is reached in the same round if its key sorts
        // later.
        it = mEventCallbacks.upper_bound(owner);
    }
}

} // namespace Vostrel
