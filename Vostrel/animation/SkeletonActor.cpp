// The skeleton actor's loading, placement, props, sounds and drawing; its playback is in
// SkeletonActorPlayback.cpp and its description reader in SkeletonActorDescription.cpp.
#include "Vostrel/animation/SkeletonActor.h"

#include <cstdlib>
#include <utility>

#include "Vostrel/animation/AnimationFiles.h"
#include "Vostrel/animation/Skeleton.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/graphics/ParticleEmitter.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/sound/SoundEffectInstance.h"
#include "Vostrel/sound/SoundManager.h"

namespace Vostrel {

namespace {
// Owns a character's skeleton, props, emitters and sounds, and carries them from load request to
// drawing. Load calls record what was asked for and wait for callbacks; an init made before the
// description has been read is kept and applied by _finishDescription. Placement rebuilds the
// active props, the subset of the owned props that update advances and draw shows, by matching
// scene bits. Teardown runs from the dependent parts to the skeleton they hang from, and copying
// repeats the recorded requests instead of sharing objects. A small cue track at the end drives an
// actor from scripted times.
const char* const kTag = "Animation";
} // namespace

// loadAnimationDescription stores its filters under these two keys and _xmlFileLoaded reads them
// back from the answer, so both ends must use the same constants.
char const* const SkeletonActor::GROUPS_TO_LOAD_KEY = "load_groups";
char const* const SkeletonActor::SCENES_TO_LOAD_KEY = "load_scenes";

// Shared by all actors, so setting it changes the draws of each one. An empty function brings
// std::rand back.
std::function<int()> SkeletonActor::sRandomSource;

void SkeletonActor::setRandomSource(std::function<int()> source) {
    sRandomSource = source;
}

int SkeletonActor::_random() {
    return sRandomSource ? sRandomSource() : std::rand();
}

// ---- props ------------------------------------------------------------------------------

SkeletonActor::Prop::Prop(DrawableNode* node, int type, unsigned flags)
    : mNode(node), mType(type), mFlags(flags), mSceneMask(0) {}

SkeletonActor::Prop::~Prop() {
    // A parent that still listed the node would be left with a dangling child after the delete.
    // This reads the parent, so a prop must be destroyed while its parent is still alive;
    // _releaseAll orders its deletes accordingly.
    if (mNode && mNode->getParent()) {
        mNode->getParent()->removeChild(mNode);
    }
    delete mNode;
}

// ---- life -------------------------------------------------------------------------------

SkeletonActor::SkeletonActor() : mSkeleton(nullptr) {
    // The delegating copy constructor also passes through here, so operator= finds valid fields
    // when it begins by releasing what the actor holds.
    _reset();
}

// Forgets pointers without deleting what they point to. On an actor that owns anything,
// _releaseAll has to run first, as operator= does, or the skeleton, props and emitters leak.
void SkeletonActor::_reset() {
    mViewerCursor = -1;
    mSkeleton = nullptr;
    mProps.clear();
    mActiveProps.clear();
    mEmitters.clear();
    mPosition = Vector2::Zero;
    mAngle = 0.0f;
    mScale = Vector2(1.0f, 1.0f);
    mCurrentIndex = -1;
    mCurrentGroup = -1;
    mSceneMask = 0;
    mScreenSpace = false;
    mSkeletonPlaced = false;
    mCurrentFinished = false;
    mDescriptionLoaded = false;
    mPlaybackMode = APM_ONCE;
    mLastEvent = AET_BEGAN;
    mSoundState = ASS_ON;
    // True although nothing has been placed: it turns false only when an init has to wait for the
    // description. That is how _finishDescription tells a kept init from none at all.
    mInitialised = true;
    mPendingScreenSpace = false;
    mPendingPosition = Vector2(0.0f, 0.0f);
    mPendingScale = Vector2(0.0f, 0.0f);
    mSceneName.clear();
    // All bits set, so that a prop with at least one scene bit matches.
    mPendingSceneMask = 0xFFFFFFFFu;
    _clearAnimationGroupData();
    mNextGroups.clear();
    mEventCallbacks.clear();
    mWaitingPropAnimations.clear();
    mPendingNextGroup = AnimationGroupData{0, 0, 1, true};
    mEventQueue.clear();
    mLoadedCallback.reset();
    mSounds.clear();
    mRequests = LoadRequests();
    mPlayNesting = 0;
    mNoSkeletonLogged = false;
}

SkeletonActor::SkeletonActor(SkeletonActor const& other) : SkeletonActor() {
    *this = other;
}

// Colour, event callbacks, sounds and the current play are not carried over. The load calls below
// fill mRequests again, so a copy can itself be copied.
SkeletonActor& SkeletonActor::operator=(SkeletonActor const& other) {
    if (this == &other) {
        return *this;
    }
    // Nothing is shared: this actor lets go of what it has and makes its own skeleton,
    // description, props and emitters with the other's requests.
    _releaseAll();
    _reset();
    LoadRequests const requests = other.mRequests;
    // Set before loadSkeleton, which hands position, angle and scale to its request.
    mPosition = other.mPosition;
    mAngle = other.mAngle;
    mScale = other.mScale;
    mScreenSpace = other.mScreenSpace;
    mViewerCursor = other.mViewerCursor;
    if (requests.mSkeleton) {
        loadSkeleton(requests.mSkeletonName, requests.mSkeletonPath);
    }
    if (requests.mDescription) {
        loadAnimationDescription(requests.mDescriptionPath, requests.mGroups, requests.mScenes,
                                 SharedPtr<Callback>());
    }
    // The latest init is repeated in the form it was made. By name, the scene is looked up again
    // in this actor's own description; if that has not been read yet, the init is kept until it
    // has.
    if (requests.mInit == 1) {
        init(requests.mInitPosition, requests.mInitScene, requests.mInitScale, requests.mInitScreenSpace);
    } else if (requests.mInit == 2) {
        init(requests.mInitPosition, requests.mInitMask, requests.mInitScale, requests.mInitScreenSpace);
    }
    return *this;
}

SkeletonActor::~SkeletonActor() {
    _releaseAll();
}

void SkeletonActor::_releaseAll() {
    // These entries are the same pointers that mProps owns, so they are dropped before the props
    // are deleted and are not deleted themselves.
    mActiveProps.clear();
    if (mSkeleton) {
        mSkeleton->getAnimationManager().unregisterEventCallback(this);
    }
    // Props and emitters go before the skeleton, because they may hang from it and a prop's
    // destructor calls into its node's parent.
    for (std::map<std::string, Prop*>::value_type& entry : mProps) {
        delete entry.second;
    }
    mProps.clear();
    for (ParticleEmitter* emitter : mEmitters) {
        delete emitter;
    }
    mEmitters.clear();
    delete mSkeleton;
    mSkeleton = nullptr;
    _clearAnimationGroupData();
    stopAllSounds();
}

void SkeletonActor::_detachFromSkeleton() {
    for (std::map<std::string, Prop*>::value_type& entry : mProps) {
        DrawableNode* node = entry.second->mNode;
        if (node && node->getParent()) {
            node->getParent()->removeChild(node);
        }
    }
    for (ParticleEmitter* emitter : mEmitters) {
        if (emitter->getParent()) {
            emitter->getParent()->removeChild(emitter);
        }
    }
}

// Used both when a new skeleton is requested and when one arrives. Props and emitters stay owned
// by the actor, but nothing here hangs them on the next skeleton.
void SkeletonActor::_deleteSkeleton() {
    if (!mSkeleton) {
        return;
    }
    // Props and emitters hanging from its bones live on, unattached.
    _detachFromSkeleton();
    mSkeleton->getAnimationManager().unregisterEventCallback(this);
    delete mSkeleton;
    mSkeleton = nullptr;
}

// Logs once per stretch without a skeleton: _skeletonLoaded clears the flag, so a later loss is
// logged again. The text names only the first operation that was skipped.
bool SkeletonActor::_haveSkeleton(char const* what) {
    if (mSkeleton) {
        return true;
    }
    if (!mNoSkeletonLogged) {
        mNoSkeletonLogged = true;
        Logger::printf(kTag, 4, "Skeleton actor has no skeleton: %s skipped\n", what);
    }
    return false;
}

// ---- loading ----------------------------------------------------------------------------

void SkeletonActor::loadSkeleton(std::string const& name, std::string const& path) {
    mRequests.mSkeleton = true;
    mRequests.mSkeletonName = name;
    mRequests.mSkeletonPath = path;
    // The old skeleton goes at request time, not on arrival, so getSkeleton returns null until the
    // new one is there.
    _deleteSkeleton();
    // A skeleton that arrives is placed as the actor stands.
    mSkeletonPlaced = false;
    Skeleton::loadSkeletonWithCallback(path, CreateMemberCallbackPtr(*this, &SkeletonActor::_skeletonLoaded),
                                       mPosition, mAngle, mScale, name);
}

void SkeletonActor::_skeletonLoaded(void* data) {
    Skeleton::SkeletonLoadedCallbackParameters* params = static_cast<Skeleton::SkeletonLoadedCallbackParameters*>(data);
    // A failed load leaves the actor without a skeleton, since loadSkeleton has already deleted
    // the former one.
    if (!params->mSkeleton) {
        return;
    }
    // Two loads requested in a row can both arrive. The later arrival then replaces the earlier
    // one, which would leak without this call. From here on the actor owns the delivered skeleton.
    _deleteSkeleton();
    mSkeleton = params->mSkeleton;
    mNoSkeletonLogged = false;
    mSkeleton->getAnimationManager().registerEventCallback(
        this, CreateMemberCallbackPtr(*this, &SkeletonActor::_animationEventCallback));
    if (!mSkeletonPlaced) {
        // Covers setPosition or init calls made while the load was under way, since the request
        // carried the values of its own time.
        mSkeleton->setLocalPosition2D(mPosition);
        mSkeleton->setLocalScale2D(mScale);
        mSkeleton->setScreenSpace(mScreenSpace);
    }
}

void SkeletonActor::loadAnimationDescription(std::string const& path, std::string const& groups,
                                             std::string const& scenes, SharedPtr<Callback> loaded) {
    mRequests.mDescription = true;
    mRequests.mDescriptionPath = path;
    mRequests.mGroups = groups;
    mRequests.mScenes = scenes;
    // An empty callback keeps the one already waiting. The overload that loads skeleton and
    // description together relies on this: it stores its callback first and then passes an empty
    // one down.
    if (loaded) {
        mLoadedCallback = loaded;
    }
    _clearAnimationGroupData();
    // The filters travel with the request, so each answer is read with its own filters even if a
    // later load has overwritten mRequests.
    PropertyList userData;
    if (!groups.empty()) {
        userData.setValueForKey(GROUPS_TO_LOAD_KEY, Property(groups));
    }
    if (!scenes.empty()) {
        userData.setValueForKey(SCENES_TO_LOAD_KEY, Property(scenes));
    }
    AnimationFiles::requestFile(path, CreateMemberCallbackPtr(*this, &SkeletonActor::_xmlFileLoaded), userData);
}

void SkeletonActor::loadAnimationDescription(std::string const& path, SharedPtr<Callback> loaded) {
    loadAnimationDescription(path, std::string(), std::string(), loaded);
}

void SkeletonActor::loadSkeletonWithAnimationDescriptions(std::string const& name, std::string const& skeletonPath,
                                                          std::string const& descriptionPath) {
    loadSkeleton(name, skeletonPath);
    loadAnimationDescription(descriptionPath, SharedPtr<Callback>());
}

void SkeletonActor::loadSkeletonWithAnimationDescriptions(std::string const& name, std::string const& skeletonPath,
                                                          std::string const& descriptionPath,
                                                          SharedPtr<Callback> loaded) {
    if (loaded) {
        // Stored before either request is made, so it is in place whenever the description's
        // answer comes.
        mLoadedCallback = loaded;
    }
    loadSkeletonWithAnimationDescriptions(name, skeletonPath, descriptionPath);
}

void SkeletonActor::_xmlFileLoaded(void* data) {
    {
        // The inner block ends the life of the read answer before _finishDescription runs, so the
        // loaded callback, which may start new loads, never runs while the answer is still in use.
        FileReadAnswer read(data, "SkeletonActor");
        PropertyList const& userData = read.userData();
        if (AnimationFiles::readBuffer(read, "Actor description")) {
            _readDescription(read.data(), read.length(), userData.getString(GROUPS_TO_LOAD_KEY),
                             userData.getString(SCENES_TO_LOAD_KEY));
        }
    }
    _finishDescription();
}

void SkeletonActor::_finishDescription() {
    // Must come before the init calls below: with the flag still false they would only store their
    // arguments again and return.
    mDescriptionLoaded = true;
    if (!mInitialised) {
        // A kept scene name takes the overload that looks up its bit, which is possible now that
        // the scene table has been read. With an empty name the kept mask is used.
        if (!mSceneName.empty()) {
            init(mPendingPosition, mSceneName, mPendingScale, mPendingScreenSpace);
        } else {
            init(mPendingPosition, mPendingSceneMask, mPendingScale, mPendingScreenSpace);
        }
    }
    if (mLoadedCallback) {
        // The member is emptied before the call, so a callback that requests another description
        // can register a new one without it being wiped afterwards. The local copy keeps the
        // callback alive while it runs.
        SharedPtr<Callback> loaded = mLoadedCallback;
        mLoadedCallback.reset();
        loaded->invoke(nullptr);
    }
}

// ---- placement --------------------------------------------------------------------------

void SkeletonActor::init(Vector2 const& position, std::string const& sceneName, Vector2 const& scale,
                         bool screenSpace) {
    mRequests.mInit = 1;
    mRequests.mInitPosition = position;
    mRequests.mInitScene = sceneName;
    mRequests.mInitScale = scale;
    mRequests.mInitScreenSpace = screenSpace;
    // Kept as a name because the name-to-bit table comes from the description and cannot be
    // consulted before that is read.
    mSceneName = sceneName;
    if (!mDescriptionLoaded) {
        mInitialised = false;
        mPendingPosition = position;
        mPendingScale = scale;
        mPendingScreenSpace = screenSpace;
        return;
    }
    init(position, getSceneNameIdentifier(sceneName), scale, screenSpace);
    // The mask overload has just recorded this init as kind 2. Setting it back to 1 makes a copy
    // repeat it by name, which matters because the copy looks the scene up in its own table.
    mRequests.mInit = 1;
}

void SkeletonActor::init(Vector2 const& position, unsigned sceneMask, Vector2 const& scale, bool screenSpace) {
    mRequests.mInit = 2;
    mRequests.mInitPosition = position;
    mRequests.mInitMask = sceneMask;
    mRequests.mInitScale = scale;
    mRequests.mInitScreenSpace = screenSpace;
    if (!mDescriptionLoaded) {
        mInitialised = false;
        mPendingPosition = position;
        mPendingScale = scale;
        mPendingSceneMask = sceneMask;
        mPendingScreenSpace = screenSpace;
        return;
    }
    // Stored whether or not there is a skeleton; one that arrives later is placed from these
    // fields.
    mPosition = position;
    mScreenSpace = screenSpace;
    mScale = scale;
    if (mSkeleton) {
        mSkeleton->setLocalPosition2D(position);
        mSkeleton->setLocalAngleZ(mAngle);
        mSkeleton->setLocalScale2D(scale);
        mSkeleton->setScreenSpace(screenSpace);
        mSkeletonPlaced = true;
    }
    mSceneMask = sceneMask;
    // The active set is rebuilt from nothing, so a prop outside the new scenes is no longer
    // updated or drawn. It stays owned in mProps.
    mActiveProps.clear();
    for (std::map<std::string, Prop*>::value_type& entry : mProps) {
        _initProp(entry.second);
    }
    mInitialised = true;
}

// Shows a prop if it shares at least one scene bit with the actor. With a prop mask of 6 and an
// actor mask of 2, 6 & 2 is 2 and it is shown; with an actor mask of 1 the result is 0 and it is
// skipped. A prop mask of 0 matches no scene, not even when the actor's mask has all bits set.
void SkeletonActor::_initProp(Prop* prop) {
    if (!(prop->mSceneMask & mSceneMask)) {
        return;
    }
    if (!prop->mStartAnimation.empty()) {
        if (prop->mType == PT_SPRITE) {
            Sprite* sprite = static_cast<Sprite*>(prop->mNode);
            sprite->playAnimation(prop->mStartAnimation);
            // The sprite may have no current animation after the play request, so the pointer is
            // tested before pausing.
            if ((prop->mFlags & PF_PAUSE_ON_START) && sprite->getCurrentAnimation()) {
                sprite->getCurrentAnimation()->pause();
            }
        } else {
            SkeletonAnimationManager& manager = static_cast<Skeleton*>(prop->mNode)->getAnimationManager();
            manager.playAnimation(prop->mStartAnimation, APM_ONCE, 0);
            if (prop->mFlags & PF_PAUSE_ON_START) {
                manager.pauseCurrentAnimation();
            }
        }
    }
    // Keyed by the node's name. Inserting a name that is already active leaves the existing entry
    // as it is, though the start animation above has been played again.
    mActiveProps.insert(std::make_pair(std::string(prop->mNode->getName()), prop));
}

void SkeletonActor::setPosition(Vector2 const& position) {
    // Kept even without a skeleton, so that one arriving later is placed here.
    mPosition = position;
    if (mSkeleton) {
        mSkeleton->setLocalPosition2D(position);
    }
}

void SkeletonActor::setAngle(float angle) {
    mAngle = angle;
    if (mSkeleton) {
        mSkeleton->setLocalAngleZ(angle);
    }
}

void SkeletonActor::setColor(Color const& color) {
    // The colour is not stored in the actor: without a skeleton the call has no later effect.
    if (_haveSkeleton("setColor")) {
        mSkeleton->setColor(color);
    }
}

// ---- queries ----------------------------------------------------------------------------

std::string SkeletonActor::getCurrentAnimationName() const {
    std::map<int, std::string>::const_iterator found = mAnimationNamesByIndex.find(mCurrentIndex);
    return found == mAnimationNamesByIndex.end() ? std::string() : found->second;
}

std::string SkeletonActor::getArmatureAnimationForActorAnimation(std::string const& name) const {
    std::map<std::string, int>::const_iterator found = mAnimationIndices.find(name);
    // The index comes from one table and is used in another, so it is checked against the size of
    // mArmatureNames before the access.
    if (found == mAnimationIndices.end() || found->second < 0 ||
        found->second >= static_cast<int>(mArmatureNames.size())) {
        return "ERR";
    }
    return mArmatureNames[found->second];
}

bool SkeletonActor::animationExists(std::string const& name) const {
    return mAnimationIndices.count(name) != 0;
}

bool SkeletonActor::groupExists(std::string const& name) const {
    return mGroupIds.count(name) != 0;
}

bool SkeletonActor::isCurrentAnimationMemberOfGroup(std::string const& group) const {
    return isAnimationMemberOfGroup(getCurrentAnimationName(), group);
}

bool SkeletonActor::isAnimationMemberOfGroup(std::string const& animation, std::string const& group) const {
    std::map<std::string, AnimationData>::const_iterator data = mAnimationData.find(animation);
    std::map<std::string, int>::const_iterator id = mGroupIds.find(group);
    if (data == mAnimationData.end() || id == mGroupIds.end()) {
        return false;
    }
    // Group ids are used as bits. An animation with mask 5 belongs to the groups with ids 1 and 4:
    // 5 & 4 is 4, while 5 & 2 is 0.
    return (data->second.mGroupMask & static_cast<unsigned>(id->second)) != 0;
}

unsigned SkeletonActor::getSceneNameIdentifier(std::string const& name) const {
    std::map<std::string, unsigned>::const_iterator found = mSceneMasks.find(name);
    // An unknown name yields all bits, so an init with it shows every prop that has at least one
    // scene bit. Unlike _sceneBits, this lookup adds nothing to the table.
    return found == mSceneMasks.end() ? 0xFFFFFFFFu : found->second;
}

// ---- props ------------------------------------------------------------------------------

unsigned SkeletonActor::_sceneBits(std::vector<std::string> const& scenes) {
    // Scenes with bits 1 and 4 give 5. A name entered here with no bit adds nothing to the mask,
    // and getSceneNameIdentifier then finds it and returns 0.
    unsigned mask = 0;
    for (std::string const& scene : scenes) {
        // An unknown scene is entered with no bit.
        mask |= mSceneMasks.insert(std::make_pair(scene, 0u)).first->second;
    }
    return mask;
}

void SkeletonActor::makePropSceneProp(std::string const& propName, std::vector<std::string> const& scenes,
                                      std::string const& startAnimation, bool pauseOnStart) {
    std::map<std::string, Prop*>::iterator found = mProps.find(propName);
    if (found == mProps.end()) {
        return;
    }
    Prop* prop = found->second;
    prop->mSceneMask = _sceneBits(scenes);
    prop->setStartAnimation(startAnimation);
    prop->mFlags |= PF_SCENE_PROP;
    if (pauseOnStart) {
        prop->mFlags |= PF_PAUSE_ON_START;
    }
    // Applies the new mask against the actor's present scenes at once, without waiting for the
    // next init.
    _initProp(prop);
}

void SkeletonActor::_stopPropAnimation(Prop* prop) {
    if (prop->mType == PT_SPRITE) {
        // A sprite may have no current animation; there is then nothing to stop.
        if (SharedPtr<SpriteAnimation> animation = static_cast<Sprite*>(prop->mNode)->getCurrentAnimation()) {
            animation->stop();
        }
    } else {
        static_cast<Skeleton*>(prop->mNode)->getAnimationManager().stopCurrentAnimation();
    }
}

// Only takes props out of the active set; they remain owned in mProps and can be shown again.
// Taking the iterator that erase returns keeps the walk valid.
void SkeletonActor::clearSceneProps() {
    for (std::map<std::string, Prop*>::iterator it = mActiveProps.begin(); it != mActiveProps.end();) {
        if (it->second->mFlags & PF_SCENE_PROP) {
            _stopPropAnimation(it->second);
            it = mActiveProps.erase(it);
        } else {
            ++it;
        }
    }
}

// The counterpart of clearSceneProps: between them, the two cover every active prop, split by
// PF_SCENE_PROP.
void SkeletonActor::_clearNonSceneProps() {
    for (std::map<std::string, Prop*>::iterator it = mActiveProps.begin(); it != mActiveProps.end();) {
        if (!(it->second->mFlags & PF_SCENE_PROP)) {
            _stopPropAnimation(it->second);
            it = mActiveProps.erase(it);
        } else {
            ++it;
        }
    }
}

// The flag changes only the order of stopping. False stops the scene props first and then the
// rest, each part by name; true stops all of them in one pass by name. The active set ends up
// empty either way.
void SkeletonActor::clearAllProps(bool allInNameOrder) {
    if (!allInNameOrder) {
        clearSceneProps();
    }
    for (std::map<std::string, Prop*>::value_type& entry : mActiveProps) {
        _stopPropAnimation(entry.second);
    }
    mActiveProps.clear();
}

// ---- sounds -----------------------------------------------------------------------------

void SkeletonActor::pauseSounds() {
    for (SharedPtr<SoundEffectInstance>& sound : mSounds) {
        sound->pause();
    }
}

void SkeletonActor::resumeSounds() {
    for (SharedPtr<SoundEffectInstance>& sound : mSounds) {
        sound->resume();
    }
}

// Stops every kept sound, looping or not. The instances stay in the list until update finds them
// stopped, whereas stopAllSounds drops them at once.
void SkeletonActor::stopAllLoopingSFX() {
    for (SharedPtr<SoundEffectInstance>& sound : mSounds) {
        sound->stop();
    }
}

void SkeletonActor::stopAllSounds() {
    stopAllLoopingSFX();
    mSounds.clear();
}

namespace {

// Keeps, sets up and (when asked) plays a sound instance an action requested.
void takeSound(SharedPtr<SoundEffectInstance> const& instance, PropertyList const& userData,
               std::vector<SharedPtr<SoundEffectInstance>>& sounds) {
    // _soundLoaded passes its instance on unchecked, so an empty one ends here. An empty pointer
    // in the list would break the loops that call through each entry.
    if (!instance) {
        return;
    }
    sounds.push_back(instance);
    const float volume = userData.getFloat("vol", 1.0f);
    if (userData.keyExists("pitch") && userData["pitch"].asFloat() != 1.0f) {
        instance->setPitch(userData["pitch"].asFloat());
    }
    instance->setVolume(volume);
    // Without the key the sound is kept and set up but not started. Pitch and volume are set
    // before this point, so a sound that does start begins with them.
    if (userData.keyExists("playOnLoad") && userData["playOnLoad"].asBool()) {
        instance->play(1.0f);
    }
}

} // namespace

void SkeletonActor::_soundLoaded(void* data) {
    SoundManager::SoundEffectInstanceLoadedParameters* params =
        static_cast<SoundManager::SoundEffectInstanceLoadedParameters*>(data);
    takeSound(params->mInstance, params->mUserData, mSounds);
}

void SkeletonActor::_gotSoundFile(void* data) {
    SoundManager::SoundFileInstanceLoadedParameters* params =
        static_cast<SoundManager::SoundFileInstanceLoadedParameters*>(data);
    // A result of 1 is not enough: the instance and its resource must exist too. If either is
    // missing, the log reports the file as not found, just as for result 3; other results are
    // logged as a playing error.
    const bool found = params->mResult == 1 && params->mInstance && params->mInstance->getResource();
    if (!found) {
        if (params->mResult == 1 || params->mResult == 3) {
            Logger::printf(kTag, 4, "Cannot find sound file: [ %s ]\n", params->mPath.c_str());
        } else {
            Logger::printf(kTag, 4, "Error playing sound [ %s ]\n", params->mPath.c_str());
        }
        return;
    }
    takeSound(params->mInstance, params->mUserData, mSounds);
}

// ---- callbacks, update, draw --------------------------------------------------------------

void SkeletonActor::registerEventCallback(void* owner, SharedPtr<Callback> callback) {
    mEventCallbacks[owner] = callback;
}

void SkeletonActor::unregisterEventCallback(void* owner) {
    mEventCallbacks.erase(owner);
}

// The skeleton, props and emitters advance first, and only then are queued events reported, so
// callbacks see the whole character at the same moment. Stopped sounds are removed last, which
// also catches those stopped by a callback during this update.
void SkeletonActor::update(float dt) {
    if (mSkeleton) {
        mSkeleton->update(dt);
    }
    // A prop's events may start plays that change the active props: walk a snapshot and
    // skip props that left meanwhile.
    std::vector<std::pair<std::string, Prop*>> active(mActiveProps.begin(), mActiveProps.end());
    for (std::pair<std::string, Prop*> const& entry : active) {
        std::map<std::string, Prop*>::iterator still = mActiveProps.find(entry.first);
        // The same name may by now stand for a different prop, so the pointer is compared as well.
        // The node is read only after that match, so a prop that has left is not touched. A hidden
        // prop is not advanced: its animation waits until it is visible again.
        if (still == mActiveProps.end() || still->second != entry.second || !entry.second->mNode->isVisible()) {
            continue;
        }
        if (entry.second->mType == PT_SPRITE) {
            static_cast<Sprite*>(entry.second->mNode)->update(dt);
        } else {
            static_cast<Skeleton*>(entry.second->mNode)->update(dt);
        }
    }
    for (ParticleEmitter* emitter : mEmitters) {
        emitter->update(dt);
    }
    _processEventQueue();
    for (std::vector<SharedPtr<SoundEffectInstance>>::iterator it = mSounds.begin(); it != mSounds.end();) {
        if ((*it)->getState() == SoundEffectInstance::ES_Stopped) {
            it = mSounds.erase(it);
        } else {
            ++it;
        }
    }
}

void SkeletonActor::draw(SpriteBatch* batch, unsigned flags) {
    if (!batch) {
        return;
    }
    const SpriteBatch::BatchMode previous = batch->getBatchMode();
    // Flushes what the caller queued under its own mode before the switch. Skeleton, props and
    // emitters then share one depth-sorted batch, so depth rather than the order of the calls
    // below decides what covers what.
    batch->flush();
    batch->start(SpriteBatch::BM_DEPTH);
    // Flags combine as bits: 5 draws the skeleton and the props, 12 the props and the emitters.
    if ((flags & DF_SKELETON) && mSkeleton) {
        mSkeleton->draw(batch);
    }
    if (flags & DF_PROPS) {
        for (std::map<std::string, Prop*>::value_type& entry : mActiveProps) {
            entry.second->mNode->draw(batch);
        }
    }
    if (flags & DF_EMITTERS) {
        for (ParticleEmitter* emitter : mEmitters) {
            emitter->draw(batch);
        }
    }
    batch->flush();
    batch->start(previous);
}

// ---- the skeleton-actor cue track ------------------------------------------------------------

SkeletonActorCueAnimationTrack::SkeletonActorCueAnimationTrack(SkeletonActor* actor)
    : mActor(actor), mCuePosition(-1) {}

// Cues are not sorted here. With times 3 and then 1, the second would wait behind the first and
// fire only after 3. The braced values follow the field order of CueAnimationEvent, so changing
// one means changing the other.
void SkeletonActorCueAnimationTrack::addAnimationEvent(float time, std::string const& name,
                                                       AnimationPlaybackMode mode, int loops, bool immediatePause,
                                                       bool crossFade, SkeletonActor::AnimationSoundState soundState,
                                                       float startOffset) {
    mCues.push_back(CueAnimationEvent{CueAnimationEvent::CK_PLAY, time, name, mode, loops, soundState, startOffset,
                                      immediatePause, crossFade});
}

void SkeletonActorCueAnimationTrack::addAnimationPauseEvent(float time) {
    // apply reads only the kind and the time of a pause cue; the other values just fill the
    // fields.
    mCues.push_back(CueAnimationEvent{CueAnimationEvent::CK_PAUSE, time, std::string(), APM_ONCE, 0,
                                      SkeletonActor::ASS_ON, 0.0f, true, true});
}

void SkeletonActorCueAnimationTrack::apply(float time) {
    // mCuePosition is the last fired cue, -1 before the first. With cues at 1.0 and 1.5,
    // apply(1.0) fires nothing, apply(2.0) fires the first and another apply(2.0) the second, so a
    // jump in time is caught up one cue per call.
    if (mCuePosition + 1 >= getCueCount() || !(time > mCues[mCuePosition + 1].mTime)) {
        return;
    }
    // Advanced before the play, so a nested apply cannot fire the same cue twice. Cues are also
    // used up when there is no actor.
    ++mCuePosition;
    // A copy: the play may reach back into the animation that owns this track.
    CueAnimationEvent const cue = mCues[mCuePosition];
    if (!mActor) {
        return;
    }
    if (cue.mKind == CueAnimationEvent::CK_PLAY) {
        mActor->playAnimation(cue.mAnimationName, cue.mSoundState, cue.mStartOffset, cue.mPlaybackMode, cue.mLoops,
                              cue.mCrossFade);
        // The pause comes after the play because it acts on the current animation. The skeleton is
        // checked since the actor may not have one yet.
        if (cue.mImmediatePause && mActor->getSkeleton()) {
            mActor->getSkeleton()->getAnimationManager().pauseCurrentAnimation();
        }
    } else if (cue.mKind == CueAnimationEvent::CK_PAUSE && mActor->getSkeleton()) {
        mActor->getSkeleton()->getAnimationManager().pauseCurrentAnimation();
    }
}

float SkeletonActorCueAnimationTrack::getLastEventTime() const {
    // The last cue is the latest one only because cues are appended in time order.
    return mCues.empty() ? 0.0f : mCues.back().mTime;
}

} // namespace Vostrel
