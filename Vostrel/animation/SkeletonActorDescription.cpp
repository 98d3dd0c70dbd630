// The reader of actor descriptions (root "AnimationList").
#include <algorithm>
#include <utility>

#include "Vostrel/animation/AnimationFiles.h"
#include "Vostrel/animation/Skeleton.h"
#include "Vostrel/animation/SkeletonActor.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/XML.h"
#include "Vostrel/graphics/ParticleEmitter.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/SpriteAnimation.h"

namespace Vostrel {

namespace {

using namespace AnimationFiles;

// Scenes and groups are bits of a 32-bit mask.
const int kMaskBits = 32;

// Gives number n the mask with bit n set: 0 becomes 1, 3 becomes 8, 31 becomes 0x80000000. From 32
// on the result is 0, because shifting a 32-bit value by its full width or more is undefined in
// C++. Callers count up from 0, so n is not negative.
unsigned bitFor(int n) {
    return n < kMaskBits ? (1u << n) : 0u;
}

// The result serves as a filter: the readers test it for membership and for being empty, so the
// order and repetition of names in the text do not matter.
std::set<std::string> setOf(std::string const& text) {
    std::vector<std::string> items = list(text);
    return std::set<std::string>(items.begin(), items.end());
}

// The "name" attributes of an element's children.
std::vector<std::string> childNames(xmlNodePtr element) {
    std::vector<std::string> names;
    std::string name;
    // A null element gives an empty list, so a caller can pass on the result of a lookup that
    // found nothing. Text nodes and children without a name are passed over.
    for (xmlNodePtr child = element ? element->children : nullptr; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && text(child, "name", name)) {
            names.push_back(name);
        }
    }
    return names;
}

// The actions of one event element, in file order; prop names go to referencedProps.
std::vector<SharedPtr<SkeletonActor::EventActionData>> readActions(xmlNodePtr event,
                                                                   std::set<std::string>& referencedProps) {
    std::vector<SharedPtr<SkeletonActor::EventActionData>> actions;
    std::string value;
    for (xmlNodePtr child = event->children; child; child = child->next) {
        if (isElement(child, "SoundAction")) {
            // An element with neither "sound" nor "soundFile" still yields an action, with the
            // kind its constructor gave it. When both attributes are present, "sound" wins.
            SkeletonActor::SoundActionData* sound = new SkeletonActor::SoundActionData();
            if (text(child, "sound", value)) {
                sound->mKind = 0;
                sound->mSoundGroup = Property(value).asInt();
                // An absent index becomes -1, which _doEventAction takes as a request for a sound
                // from the whole group instead of one particular entry.
                sound->mSoundIndex = integer(child, "soundSpecific", -1);
            } else if (text(child, "soundFile", value)) {
                sound->mKind = 1;
                sound->mSoundFile = value;
                sound->mVoiceOver = integer(child, "isVO", 0) == 1;
            }
            actions.push_back(SharedPtr<SkeletonActor::EventActionData>(sound));
        } else if (isElement(child, "PropAction")) {
            std::string propName;
            // The name is tested before anything is allocated, so skipping the element leaves
            // nothing to release.
            if (!text(child, "propName", propName)) {
                continue;
            }
            SkeletonActor::PropActionData* prop = new SkeletonActor::PropActionData();
            prop->mPropName = propName;
            // _readProps creates a prop when an action refers to it or when one of its scenes is
            // wanted, so each name used here has to be recorded before the props are read.
            referencedProps.insert(propName);
            if (text(child, "animationName", value)) {
                prop->mAnimation = value;
                // The PAF flags tell an attribute that was given from one that was absent.
                // _doEventAction changes the animation, visibility or layer of a prop only when
                // the matching flag is set.
                prop->mFlags |= SkeletonActor::PropActionData::PAF_ANIMATION;
            }
            if (text(child, "playbackMode", value)) {
                prop->mPlaybackMode = SpriteAnimation::_parsePlaybackMode(value);
                // "numLoops" counts only next to a "playbackMode"; without that attribute both
                // fields keep their initial values.
                prop->mLoops = static_cast<short>(integer(child, "numLoops", -1));
            }
            prop->mStartOffset = number(child, "playOffset", 0.0f);
            if (text(child, "visible", value)) {
                prop->mVisible = Property(value).asInt() != 0;
                prop->mFlags |= SkeletonActor::PropActionData::PAF_VISIBILITY;
            }
            if (text(child, "layer", value)) {
                prop->mLayer = static_cast<short>(Property(value).asInt());
                prop->mFlags |= SkeletonActor::PropActionData::PAF_LAYER;
            }
            if (text(child, "sceneProp", value)) {
                // 1 makes the prop a scene prop when the action runs, 2 ends that, and 0, for any
                // other text, leaves its scene membership alone.
                prop->mSceneAction = value == "show" ? 1 : (value == "hide" ? 2 : 0);
            }
            actions.push_back(SharedPtr<SkeletonActor::EventActionData>(prop));
        } else if (isElement(child, "AnimationAction")) {
            std::string name;
            if (!text(child, "animation", name)) {
                continue;
            }
            SkeletonActor::AnimationActionData* animation = new SkeletonActor::AnimationActionData();
            animation->mName = name;
            // Decides how mName is looked up later: as one actor animation when set, otherwise as
            // the name of a group from which a member is drawn.
            animation->mIsSpecific = integer(child, "isSpecific", 0) != 0;
            animation->mCrossFade = integer(child, "crossFade", 1) != 0;
            // The count also selects the mode when the action runs: 0 plays once, any other value,
            // negative ones included, plays with APM_LOOP.
            animation->mLoops = integer(child, "loops", 0);
            animation->mStartOffset = number(child, "playOffset", 0.0f);
            actions.push_back(SharedPtr<SkeletonActor::EventActionData>(animation));
        } else if (isElement(child, "EmitterAction")) {
            if (!text(child, "emitterIndex", value)) {
                continue;
            }
            SkeletonActor::EmitterActionData* emitter = new SkeletonActor::EmitterActionData();
            // The index is a position in mEmitters. The emitters are read after the events, so its
            // range is checked when the action runs and not here.
            emitter->mEmitterIndex = Property(value).asInt();
            emitter->mActive = integer(child, "active", 0) != 0;
            // -2 stands for "not given". _doEventAction applies counts from -1 upwards, so the
            // default leaves the emitter's spawn count as it is.
            emitter->mParticleCount = integer(child, "numParticles", -2);
            actions.push_back(SharedPtr<SkeletonActor::EventActionData>(emitter));
        }
    }
    return actions;
}

} // namespace

// Empties the tables that _readScenes, _readGroups and _readAnimations fill. They refer to each
// other by name and index, so they have to go together: a name left in one would point at a row
// that no longer exists in another. mNextGroups is not touched here.
void SkeletonActor::_clearAnimationGroupData() {
    mAnimationNames.clear();
    mArmatureNames.clear();
    mAnimationIndices.clear();
    mAnimationNamesByIndex.clear();
    mGroupIds.clear();
    mSceneMasks.clear();
    mGroupMembers.clear();
    for (std::map<std::string, AnimationData>::value_type& entry : mAnimationData) {
        entry.second.mEventActions.clear();
    }
    mAnimationData.clear();
}

// Reads the sections in an order their results depend on. Scenes and groups come first, because
// animations resolve their names through those tables. Animations then yield the armature names to
// load and the event elements to read. Animation files follow, so that markers have an animation
// to be placed on. Events come before props, because they tell which props are referenced. The two
// text arguments restrict what is kept.
void SkeletonActor::_readDescription(char const* buffer, unsigned length, std::string const& groupsText,
                                     std::string const& scenesText) {
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = loadDocument(buffer, length, "AnimationList", doc, "actor description");
    if (!root) {
        return;
    }
    const std::set<std::string> groups = setOf(groupsText);
    const std::set<std::string> scenes = setOf(scenesText);

    _readScenes(XML::getNode(root, "Scenes"), groups, scenes);
    _readGroups(XML::getNode(root, "Groups"), groups);
    std::set<std::string> needed;
    std::map<std::string, xmlNodePtr> events;
    _readAnimations(XML::getNode(root, "Animations"), groups, scenes, needed, events);

    std::string files;
    if (text(root, "aniFiles", files) && _haveSkeleton("animation lists")) {
        std::vector<std::string> paths = list(files);
        for (size_t i = 0; i < paths.size(); ++i) {
            // The first path is loaded with ALB_REPLACE and later ones with ALB_ADD, so three
            // paths run as replace, add, add. Loading each with ALB_REPLACE would let a later file
            // displace the earlier ones.
            AnimationManager::AnimationLoadBehavior behavior =
                i == 0 ? AnimationManager::ALB_REPLACE : AnimationManager::ALB_ADD;
            if (SkeletonAnimationManager::isXmlList(paths[i])) {
                mSkeleton->getAnimationManager().loadAnimationsFromXml(paths[i], behavior, needed);
            } else {
                mSkeleton->getAnimationManager().loadAnimationsFromBin(paths[i], behavior, needed);
            }
        }
    }

    // This has to follow the loading above: _readEvents looks up the loaded animations in the
    // manager to put the markers on them.
    std::set<std::string> referencedProps;
    _readEvents(events, referencedProps);
    _readProps(XML::getNode(root, "Props"), scenes, referencedProps);
    _readEmitters(XML::getNode(root, "Emitters"));
    // The events map holds raw pointers into this document, so it is released only after the last
    // reader has finished.
    XML::cleanupDoc(doc);
}

// Gives each accepted scene the next free bit, in file order. With no filter at all, every named
// scene is accepted; otherwise only those in the scene filter, so a filter of groups alone accepts
// none. For scenes A, B, C and the filter A, C, the masks are A = 1 and C = 2, and B has no entry.
void SkeletonActor::_readScenes(xmlNodePtr section, std::set<std::string> const& groups,
                                std::set<std::string> const& scenes) {
    int taken = 0;
    for (std::string const& name : childNames(section)) {
        if ((groups.empty() && scenes.empty()) || scenes.count(name)) {
            mSceneMasks[name] = bitFor(taken++);
        }
    }
}

// Works in two passes. The first hands out ids and collects follow-ups by name; the second turns
// those names into ids. A group may name a follow-up that stands later in the file, so resolving
// at once would miss it.
void SkeletonActor::_readGroups(xmlNodePtr section, std::set<std::string> const& groups) {
    std::map<int, std::vector<AnimationGroupDataAux>> followUps;
    int taken = 0;
    std::string name;
    for (xmlNodePtr group = section ? section->children : nullptr; group; group = group->next) {
        if (group->type != XML_ELEMENT_NODE || !text(group, "name", name)) {
            continue;
        }
        if (StringHelper::toLower(name) == "none") {
            // Id 0 sets no bit in a group mask and uses up none of the 32. The entry is made
            // before the filter is tested, so it exists whatever groups were asked for.
            mGroupIds[name] = 0;
            continue;
        }
        if (!groups.empty() && !groups.count(name)) {
            continue;
        }
        // The id is the bit itself, not a running number: the first three accepted groups get 1, 2
        // and 4. That lets _readAnimations combine ids directly into mGroupMask.
        const int id = static_cast<int>(bitFor(taken++));
        mGroupIds[name] = id;
        // The subscript creates the entry, so an accepted group has a member list even when no
        // animation joins it; drawing from such an empty list plays nothing.
        mGroupMembers[id].clear();
        for (xmlNodePtr next = group->children; next; next = next->next) {
            if (isElement(next, "NextAnimationGroup")) {
                followUps[id].push_back(AnimationGroupDataAux{textOr(next, "name", std::string()),
                                                              integer(next, "loops", 0),
                                                              integer(next, "probability", 1),
                                                              integer(next, "crossFade", 1) != 0});
            }
        }
    }
    // A group keeps a follow-up list it already has (a second description read).
    for (std::map<int, std::vector<AnimationGroupDataAux>>::value_type& entry : followUps) {
        if (mNextGroups.count(entry.first)) {
            continue;
        }
        std::vector<AnimationGroupData>& list = mNextGroups[entry.first];
        for (AnimationGroupDataAux const& aux : entry.second) {
            std::map<std::string, int>::const_iterator id = mGroupIds.find(aux.mGroupName);
            // Follow-ups whose group was filtered out or does not exist are dropped, and their
            // weight goes with them. A follow-up named "none" stays, with id 0, and drawing it
            // means that nothing follows. With weights 3 for a real group and 1 for "none", one
            // draw in four ends the chain.
            if (id != mGroupIds.end()) {
                list.push_back(AnimationGroupData{id->second, aux.mLoops, aux.mProbability, aux.mCrossFade});
            }
        }
    }
}

// Keeps an animation when its scenes pass or when it joins a known group, and fills the tables for
// it. Elements without a name or armature name are passed over. The event elements are only
// remembered in events, since reading them needs the skeleton animations, which are loaded later.
void SkeletonActor::_readAnimations(xmlNodePtr section, std::set<std::string> const& groups,
                                    std::set<std::string> const& scenes, std::set<std::string>& needed,
                                    std::map<std::string, xmlNodePtr>& events) {
    std::string name, armature;
    for (xmlNodePtr element = section ? section->children : nullptr; element; element = element->next) {
        if (element->type != XML_ELEMENT_NODE || !text(element, "name", name) ||
            !text(element, "armatureName", armature)) {
            continue;
        }
        AnimationData data;
        bool scenePassed = false;
        if (xmlNodePtr animationScenes = firstChild(element, "Scenes")) {
            unsigned mask = 0;
            for (std::string const& scene : childNames(animationScenes)) {
                std::map<std::string, unsigned>::const_iterator known = mSceneMasks.find(scene);
                if (known != mSceneMasks.end()) {
                    scenePassed = true;
                    mask |= known->second;
                }
            }
            // When none of the listed scenes is known, the mask stays at the value AnimationData
            // starts with; storing the computed 0 would make the animation match no scene when a
            // group member is drawn.
            if (scenePassed) {
                data.mSceneMask = mask;
            }
        } else {
            // An animation without a scene list belongs to no particular scene, so it passes
            // unless the filter names groups alone. In that case it has to join one of them.
            scenePassed = groups.empty() || !scenes.empty();
        }
        // Under a filter of scenes alone, an animation listing only other scenes is dropped here,
        // before it can be added to a group's members. Group membership does not rescue it.
        if (!scenePassed && groups.empty() && !scenes.empty()) {
            continue;
        }
        bool joined = false;
        for (std::string const& group : childNames(firstChild(element, "Groups"))) {
            std::map<std::string, int>::const_iterator id = mGroupIds.find(group);
            if (id != mGroupIds.end()) {
                data.mGroupMask |= static_cast<unsigned>(id->second);
                // The name goes into the member list before the last test below, but joined is set
                // with it and that test then lets the animation through. A member listed here
                // therefore also gets its rows in the tables.
                mGroupMembers[id->second].push_back(name);
                joined = true;
            }
        }
        if (!scenePassed && !joined) {
            continue;
        }
        // The loader is given armature names, since those are the names under which the skeleton's
        // manager keeps its animations; the actor's own name can differ.
        needed.insert(armature);
        std::string crossFade;
        if (text(element, "canCrossFade", crossFade)) {
            data.mCanCrossFade = Property(crossFade).asInt() == 1;
        }
        if (xmlNodePtr eventsElement = firstChild(element, "Events")) {
            events[name] = eventsElement;
        }
        // The index is the position in both vectors, so the two have to grow together. If a name
        // occurs twice, each occurrence has a row, while the lookups by name lead to the later
        // one.
        const int index = static_cast<int>(mAnimationNames.size());
        mAnimationNames.push_back(name);
        mArmatureNames.push_back(armature);
        mAnimationIndices[name] = index;
        mAnimationNamesByIndex[index] = name;
        mAnimationData[name] = data;
    }
}

// Attaches the actions to animations already in mAnimationData and collects the prop names they
// use. One event element may list several types, and its actions are then shared by the lists of
// all those types, not copied.
void SkeletonActor::_readEvents(std::map<std::string, xmlNodePtr> const& events,
                                std::set<std::string>& referencedProps) {
    for (std::map<std::string, xmlNodePtr>::value_type const& entry : events) {
        std::map<std::string, AnimationData>::iterator data = mAnimationData.find(entry.first);
        if (data == mAnimationData.end()) {
            continue;
        }
        EventActions& actions = data->second.mEventActions;
        Animation* armature = nullptr;
        if (mSkeleton) {
            std::map<std::string, Animation*> const& stored = mSkeleton->getAnimationManager().getAnimations();
            std::map<std::string, Animation*>::const_iterator found =
                stored.find(getArmatureAnimationForActorAnimation(entry.first));
            // Without a skeleton or a loaded animation, the actions are still stored and the
            // markers still numbered; only placing the markers on the timeline is left out.
            armature = found == stored.end() ? nullptr : found->second;
        }
        int marker = 0;
        std::string types;
        for (xmlNodePtr event = entry.second->children; event; event = event->next) {
            if (event->type != XML_ELEMENT_NODE || !text(event, "type", types)) {
                continue;
            }
            std::vector<SharedPtr<EventActionData>> list = readActions(event, referencedProps);
            // The qualified name is needed because the local variable list hides the function of
            // that name.
            for (std::string const& typeName : AnimationFiles::list(types)) {
                const std::string type = StringHelper::toLower(typeName);
                if (type == "marker") {
                    const float time = number(event, "time", -1.0f);
                    // -1 is the default for an absent time and comes back unchanged, so the exact
                    // comparison is reliable. Such a marker is not placed.
                    if (time != -1.0f && armature) {
                        armature->addMarker(time, marker);
                    }
                    // The marker id only grows, so appending keeps the list in the order of
                    // eventActionPtrPredicate (file order within one marker).
                    std::vector<SharedPtr<EventActionData>>& markers = actions[AET_MARKER];
                    for (SharedPtr<EventActionData> const& action : list) {
                        action->mOrder = static_cast<short>(marker);
                        markers.push_back(action);
                    }
                    // The number advances even when the marker could not be placed. With two
                    // marker events the first has actions of order 0 and the second of order 1,
                    // and _animationEventCallback runs those whose order equals the value it
                    // receives.
                    ++marker;
                    continue;
                }
                AnimationEventType kind;
                if (type == "finished") {
                    kind = AET_FINISHED;
                } else if (type == "began") {
                    kind = AET_BEGAN;
                } else if (type == "looped") {
                    kind = AET_LOOPED;
                } else if (type == "pause") {
                    kind = AET_PAUSED;
                } else if (type == "stopped") {
                    kind = AET_STOPPED;
                } else {
                    continue;
                }
                std::vector<SharedPtr<EventActionData>>& target = actions[kind];
                // Appending keeps file order across several elements of one type. The order
                // matters, because _animationEventCallback looks at the last action to decide
                // whether a finished play is reported.
                target.insert(target.end(), list.begin(), list.end());
            }
        }
    }
}

// Creates the props that some action refers to or that belong to a requested scene, and skips the
// rest before anything is allocated or loaded.
void SkeletonActor::_readProps(xmlNodePtr section, std::set<std::string> const& scenes,
                               std::set<std::string> const& referencedProps) {
    int counter = 0;
    std::string file, value;
    for (xmlNodePtr element = section ? section->children : nullptr; element; element = element->next) {
        if (!isElement(element, "Prop")) {
            continue;
        }
        int type = 0;
        if (text(element, "sprite", file)) {
            type = PT_SPRITE;
        } else if (text(element, "skeleton", file)) {
            type = PT_SKELETON;
        } else {
            ++counter;
            continue;
        }
        std::string name;
        if (!text(element, "name", name)) {
            // A prop without a name is named after its file and the counter: "props/lamp.xml" with
            // the counter at 0 becomes "lamp_0". Actions can refer to it by that name, so this
            // must come before the test against referencedProps.
            name = StringHelper::removeExtension(StringHelper::removePath(file)) + "_" +
                   StringHelper::intToStr(counter);
        }
        unsigned flags = 0;
        for (std::string const& kind : list(textOr(element, "type", std::string()))) {
            if (kind == "skeleton") {
                flags |= PF_ATTACHED;
            } else if (kind == "scene") {
                flags |= PF_SCENE_PROP;
            }
        }
        std::vector<std::string> propScenes;
        if (flags & PF_SCENE_PROP) {
            propScenes = list(textOr(element, "scenes", std::string()));
        }
        bool inScene = false;
        for (std::string const& scene : propScenes) {
            // One shared scene is enough. With an empty scene filter nothing matches, and a scene
            // prop is then created only if an action refers to it.
            inScene = inScene || scenes.count(scene) != 0;
        }
        if (!referencedProps.count(name) && !inScene) {
            continue;
        }
        if (flag(element, "pauseOnStart", false)) {
            flags |= PF_PAUSE_ON_START;
        }

        const Vector2 relativeScale = vector(element, "relativeScale", Vector2(1.0f, 1.0f));
        const float relativeAngle = number(element, "relativeAngle", 0.0f);
        DrawableNode* node = nullptr;
        if (type == PT_SPRITE) {
            // The sprite takes the vertical scale negated while the skeleton below takes it
            // unchanged: a relativeScale of 2, 3 reaches the sprite as 2, -3.
            Sprite* sprite =
                new Sprite(name, Vector2(0.0f, 0.0f), relativeAngle, Vector2(relativeScale.x, -relativeScale.y), 0);
            sprite->loadFromXML(file, SharedPtr<Callback>());
            // This callback is how the actor learns that a prop's sprite animation has ended;
            // without it a play waiting for that animation would not complete. The skeleton branch
            // registers its counterpart for the same reason.
            sprite->setEventCallback(CreateMemberCallbackPtr(*this, &SkeletonActor::_propSpriteEventCallback));
            node = sprite;
        } else {
            Skeleton* skeleton = new Skeleton(name, Vector2(0.0f, 0.0f), relativeAngle, relativeScale);
            skeleton->loadFromXMLFile(file);
            skeleton->getAnimationManager().registerEventCallback(
                this, CreateMemberCallbackPtr(*this, &SkeletonActor::_propSkeletonEventCallback));
            node = skeleton;
        }
        Prop* prop = new Prop(node, type, flags);
        if (text(element, "visible", value)) {
            node->setVisible(Property(value).asInt() != 0);
        }
        if (flags & PF_ATTACHED) {
            if (_haveSkeleton("prop attachment")) {
                // The skeleton itself is the parent unless a bone is named. If the bone lookup
                // yields null, the prop is kept but gets no parent.
                Node* parent = mSkeleton;
                if (text(element, "bone", value)) {
                    parent = mSkeleton->getBone(value);
                }
                if (parent) {
                    parent->addChild(node);
                }
            }
        }
        if (flags & PF_SCENE_PROP) {
            prop->mSceneMask = _sceneBits(propScenes);
        }
        Vector2 position = vector(element, "relativePos", Vector2(0.0f, 0.0f));
        // A prop that is neither attached, nor in a scene, nor paused on start has its position
        // worked out here once, from the skeleton's position and scale. With the skeleton at 100,
        // 50 and scale 2, 2, a relativePos of 10, 5 gives 120, 60. Rotation does not enter into
        // it.
        if (!(flags & (PF_ATTACHED | PF_SCENE_PROP | PF_PAUSE_ON_START)) && _haveSkeleton("free prop placement")) {
            const Vector2 origin = mSkeleton->getWorldPosition2D();
            const Vector2 scale = mSkeleton->getWorldScale2D();
            position = Vector2(origin.x + scale.x * position.x, origin.y + scale.y * position.y);
        }
        node->setLocalPosition2D(position);
        if (text(element, "startAnimation", value) && !value.empty()) {
            prop->setStartAnimation(value);
        }
        std::map<std::string, Prop*>::iterator existing = mProps.find(name);
        if (existing != mProps.end()) {
            // Replaced in the map; the earlier prop is not drawn any more, so it goes.
            mActiveProps.erase(name);
            // mActiveProps holds the same raw pointer, so its entry has to be gone before the prop
            // is deleted.
            delete existing->second;
            existing->second = prop;
        } else {
            mProps[name] = prop;
        }
        ++counter;
    }
}

// Elements without a path get no slot in mEmitters, so the index in an emitter action counts only
// the emitters that have one, in file order.
void SkeletonActor::_readEmitters(xmlNodePtr section) {
    std::string path, value;
    for (xmlNodePtr element = section ? section->children : nullptr; element; element = element->next) {
        if (!isElement(element, "Emitter") || !text(element, "path", path)) {
            continue;
        }
        ParticleEmitter* emitter = new ParticleEmitter(0);
        emitter->loadFromXML(path, SharedPtr<Callback>());
        if (text(element, "baseNode", value) && mSkeleton) {
            // An emitter whose base node is not found is still kept, without a parent. Dropping it
            // would shift the index of each emitter after it.
            if (Node* base = mSkeleton->getNode(value)) {
                base->addChild(emitter);
            }
        }
        for (xmlNodePtr zoneElement = element->children; zoneElement; zoneElement = zoneElement->next) {
            if (!isElement(zoneElement, "EmitterZone") || !text(zoneElement, "position", value)) {
                continue;
            }
            ParticleEmitter::EmitterZone zone;
            zone.mPosition = Property(value).asVector2();
            zone.mRadius = number(zoneElement, "radius", 0.0f);
            zone.mRect = vector(zoneElement, "rect", Vector2(0.0f, 0.0f));
            // Clamped to 0 through kMaxRingParticles: -5 becomes 0, an absent value becomes 1, and
            // anything above the limit becomes the limit.
            zone.mRingParticles =
                std::min(std::max(integer(zoneElement, "ringparticles", 1), 0), ParticleEmitter::kMaxRingParticles);
            zone.mRingRadius = number(zoneElement, "ringradius", 0.0f);
            emitter->mZones.push_back(zone);
        }
        mEmitters.push_back(emitter);
    }
}

} // namespace Vostrel
