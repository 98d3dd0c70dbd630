#include "game/objects/LevelObjectRegistration.h"

#include "game/objects/Collectible.h"
#include "game/objects/Door.h"
#include "game/objects/Generator.h"
#include "game/objects/InteractiveObject.h"
#include "game/objects/Pipe.h"
#include "game/objects/Portal.h"
#include "game/objects/Spout.h"
#include "game/objects/StarSeed.h"
#include "game/objects/Switch.h"
#include "game/objects/Toadstool.h"
#include "game/objects/WindGenerator.h"
#include "game/objects/Plant.h"
#include "game/objects/WindDecayZone.h"
#include "game/world/GameState.h"

#include "Vostrel/core/Logger.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace Tumbel {

using Vostrel::PropertyList;
using Vostrel::SharedPtr;
using Vostrel::Vector2;

namespace {

char const* const kDoorPath = "/Tumbel/Objects/door.hs";
char const* const kZelkDoorPath = "/Tumbel/Objects/door_zelk.hs";

// The object's init answer handed on to the world as its load result record.
class LoadResultRelay : public Vostrel::Callback {
public:
    explicit LoadResultRelay(SharedPtr<Vostrel::Callback> loaded) : mLoaded(std::move(loaded)) {}

    void invoke(void* data) override {
        auto* init = static_cast<InteractiveObject::InitCallbackParameters*>(data);
        if (!init || !mLoaded) {
            return;
        }
        World::ObjectLoadResult result;
        result.result = init->mResult;
        result.object = init->mObject;
        mLoaded->invoke(&result);
    }

private:
    SharedPtr<Vostrel::Callback> mLoaded;
};

InteractiveObject* createDoor(World&, LevelFile::ObjectElement const& element, std::string const&,
                              Vector2 const& position, Vector2 const& scale) {
    return new Door(position, element.angle, scale);
}

InteractiveObject* createGenerator(World&, LevelFile::ObjectElement const& element, std::string const&,
                                   Vector2 const& position, Vector2 const& scale) {
    return new Generator(position, element.angle, scale);
}

InteractiveObject* createPortal(World& world, LevelFile::ObjectElement const& element, std::string const&,
                                Vector2 const& position, Vector2 const& scale) {
    auto* portal = new Portal(position, element.angle, scale);
    world.mPortals.push_back(portal);
    return portal;
}

InteractiveObject* createToadstool(World& world, LevelFile::ObjectElement const& element, std::string const&,
                                   Vector2 const& position, Vector2 const& scale) {
    return new Toadstool(position, element.angle, scale, world.mFluidSim);
}

// ---- spout ----
InteractiveObject* createSpout(World& world, LevelFile::ObjectElement const& element, std::string const&,
                               Vector2 const& position, Vector2 const& scale) {
    auto* spout = new Spout(position, element.angle, scale, world.mFluidSim);
    spout->setStateChangeCallback(Vostrel::CreateMemberCallbackPtr(world, &World::_spoutStateChangeCallback));
    world.mSpouts.push_back(spout);
    return spout;
}

// The goal preset comes from the last spout marked as goal, before the doors are named
// (the bonus storyline's doors depend on it).
void takeGoalPreset(World& world) {
    for (Spout* spout : world.mSpouts) {
        if (spout->mGoal) {
            world.mGoalPreset = spout->getGameStatePreset();
        }
    }
}

void connectSpout(World& world, int link, InteractiveObject* from, InteractiveObject* to, float probability) {
    auto* spout = dynamic_cast<Spout*>(from);
    if (!spout) {
        return;
    }
    if (link == World::LevelObjectOps::LINK_SPOUT) {
        auto* target = dynamic_cast<Spout*>(to);
        if (!target) {
            return;
        }
        spout->addConnectedSpout(target, probability);
        Spout* feeder = target->mGoal ? spout : (spout->mGoal ? target : nullptr);
        if (feeder) {
            world.mGoal.mGoalFeedSpouts.push_back(feeder);
            if (world.mGameState) {
                feeder->setGameStateCallback(
                    Vostrel::CreateMemberCallbackPtr(*world.mGameState, &GameState::_addParticleCallback));
            }
        }
    } else if (link == World::LevelObjectOps::LINK_GENERATOR) {
        if (auto* generator = dynamic_cast<Generator*>(to)) {
            spout->addGenerator(generator, !world.mLoading.mAllowedFluidsGiven);
        }
    }
}

bool isDrainDescription(std::string const& path) {
    return path.find("basic_drain") != std::string::npos || path.find("broken_pipe.hs") != std::string::npos ||
           path.find("broken_pipe_snorle.hs") != std::string::npos;
}

// A loaded drain cuts its hole below its mouth; any other spout notes the fluid it offers
// (nothing while material covers its mouth). True when the object was handled here.
bool spoutLoaded(World& world, InteractiveObject* object) {
    auto* spout = dynamic_cast<Spout*>(object);
    if (isDrainDescription(object->getFilename())) {
        if (spout && spout->mCutHole && world.mMaterialGrid) {
            Vector2 const scale = object->getWorldScale2D();
            float const angle = object->getWorldAngleZ() + 1.5707964f;
            Vector2 const centre = object->getWorldPosition2D() +
                                   Vector2(std::cos(angle), std::sin(angle)) * (2.0f * scale.length());
            float const radius = static_cast<float>(TumbelConstants::DRAIN_CUT_RADIUS);
            world._clearMaterialInCapsule(world.mMaterialGrid, centre, centre, radius,
                                          {TumbelConstants::MATERIAL_DIRT}, false, false);
            world.rebuildPolygonsForGrid();
        }
        return true;
    }
    if (!spout) {
        return false;
    }
    if (spout->mMouthBlocked) {
        return true;
    }
    int const head = spout->nextFluidInQueue();
    if (spout->mSpoutType == Spout::SPOUT_TOUCH && head >= 0 && head < TumbelConstants::NUM_FLUID_TYPES) {
        world.mTouchSpoutFluids[size_t(head)] = true;
    } else {
        int const endless = spout->getInfiniteSpoutFluidType();
        if (endless >= 0 && endless < TumbelConstants::NUM_FLUID_TYPES) {
            world.mInfiniteSpoutFluids[size_t(endless)] = true;
        }
    }
    return true;
}

// A spout lets go of a generator or spout that is about to be deleted.
void forgetInSpouts(World& world, InteractiveObject* object) {
    world.mSpouts.erase(std::remove(world.mSpouts.begin(), world.mSpouts.end(), object), world.mSpouts.end());
    world.mGoal.mGoalFeedSpouts.erase(
        std::remove(world.mGoal.mGoalFeedSpouts.begin(), world.mGoal.mGoalFeedSpouts.end(), object),
        world.mGoal.mGoalFeedSpouts.end());
    for (Spout* spout : world.mSpouts) {
        spout->notifyObjectDestroyed(object);
    }
}
// ---- end of spout ----
// ---- switches and collectibles ----
InteractiveObject* createSwitch(World& world, LevelFile::ObjectElement const& element, std::string const&,
                                Vector2 const& position, Vector2 const& scale) {
    auto* created = new Switch(position, element.angle, scale, &world);
    created->setStateChangeCallback(Vostrel::CreateMemberCallbackPtr(world, &World::_switchStateChangeCallback));
    world.mSwitches.push_back(created);
    return created;
}

InteractiveObject* createCollectible(World& world, LevelFile::ObjectElement const& element, std::string const&,
                                     Vector2 const& position, Vector2 const& scale) {
    auto* created = new Collectible(position, element.angle, scale);
    created->setCollectedCallback(Vostrel::CreateMemberCallbackPtr(world, &World::_collectibleCollected));
    return created;
}

void connectSwitch(InteractiveObject* from, InteractiveObject* to) {
    if (auto* driving = dynamic_cast<Switch*>(from)) {
        driving->connectObject(to);
    }
}

// A flip switch sits in a pocket: the dirt in a circle just above it is cleared, so the
// fluid can reach it. True when the object is a switch (nothing else applies to it).
bool cutAboveSwitch(World& world, InteractiveObject* object) {
    auto* loaded = dynamic_cast<Switch*>(object);
    if (!loaded) {
        return false;
    }
    if (loaded->getSwitchType() != Switch::SWITCH_FLIP || !world.mMaterialGrid) {
        return true;
    }
    // The radius is in world units, as the drain's hole is (only a star's cut counts cells).
    float const s = object->getWorldScale2D().length();
    float const direction = object->getWorldAngleZ() + 1.5707963f;
    Vector2 const at = object->getWorldPosition2D() + Vector2(std::cos(direction), std::sin(direction)) * (5.0f * s);
    world._clearMaterialInCapsule(world.mMaterialGrid, at, at, static_cast<float>(TumbelConstants::SWITCH_CUT_RADIUS),
                                  {TumbelConstants::MATERIAL_DIRT}, false, false);
    return true;
}

// Nothing of the loaded steps applies to a collectible: stamping its shape solid would
// bury it for good, since the world reveals it by the material dug away inside its shape.
bool leaveCollectibleBuried(InteractiveObject* object) {
    return object->mType == IO_TYPE_COLLECTIBLE;
}

void forgetSwitchLinks(World& world, InteractiveObject* object) {
    world.mSwitches.erase(std::remove(world.mSwitches.begin(), world.mSwitches.end(), object), world.mSwitches.end());
    // A removed switch no longer runs: its effects and pulses stop with it.
    world.mSwitchesAnimating.erase(
        std::remove(world.mSwitchesAnimating.begin(), world.mSwitchesAnimating.end(), object),
        world.mSwitchesAnimating.end());
    if (object->mType == IO_TYPE_SWITCH) {
        world.mEffects.mSwitchAnims.erase(static_cast<Switch*>(object));
    }
    for (Switch* driving : world.mSwitches) {
        driving->notifyObjectDestroyed(object);
    }
}
// ---- end of switches and collectibles ----

// ---- star seeds ----
// A star reports to the world and to the goal state.
InteractiveObject* createStar(World& world, LevelFile::ObjectElement const& element, std::string const&,
                              Vector2 const& position, Vector2 const& scale) {
    auto* star = new StarSeed(position, element.angle, scale, &world);
    star->setStateChangeCallback(Vostrel::CreateMemberCallbackPtr(world, &World::_starSeedStateChangeCallback));
    if (world.mGameState) {
        star->setGameStateCallback(Vostrel::CreateMemberCallbackPtr(*world.mGameState, &GameState::_starChangeCallback));
    }
    world.mStars.push_back(star);
    return star;
}

// A loaded star clears the dirt in a circle around it. True when the object was a star.
bool starLoaded(World& world, InteractiveObject* object) {
    if (object->mType != IO_TYPE_STARSEED) {
        return false;
    }
    Vector2 const at = object->getWorldPosition2D();
    float const cell = world.mGrid ? std::abs(world.mGrid->absCellSize.x) : 1.0f;
    float const radius = static_cast<float>(TumbelConstants::STAR_SEED_CUT_RADIUS) * cell;
    world._clearMaterialInCapsule(world.mMaterialGrid, at, at, radius, {TumbelConstants::MATERIAL_DIRT}, false,
                                  false);
    return true;
}

void forgetStar(World& world, InteractiveObject* object) {
    world.mStars.erase(std::remove(world.mStars.begin(), world.mStars.end(), object), world.mStars.end());
    world.mStarSeedsByState.erase(std::remove(world.mStarSeedsByState.begin(), world.mStarSeedsByState.end(), object),
                                  world.mStarSeedsByState.end());
}
// ---- end of star seeds ----
// ---- wind generators ----
InteractiveObject* createWindGenerator(World& world, LevelFile::ObjectElement const& element, std::string const&,
                                       Vector2 const& position, Vector2 const& scale) {
    return new WindGenerator(position, element.angle, scale, 0, 0, &world);
}
// ---- end of wind generators ----
// ---- plants and wind decay zones ----
// A plant takes the next object identity, which keys its entries (stopped) in the
// world's grow and shrink loop maps.
InteractiveObject* createPlant(World& world, LevelFile::ObjectElement const& element, std::string const&,
                               Vector2 const& position, Vector2 const& scale) {
    int const identity = ++World::mObjectIdentity;
    world.mSounds.mGrowSoundStates.emplace(identity, Vostrel::SoundEffectInstance::ES_Stopped);
    world.mSounds.mShrinkSoundStates.emplace(identity, Vostrel::SoundEffectInstance::ES_Stopped);
    return new Plant(position, element.angle, scale, identity);
}

InteractiveObject* createWindDecayZone(World&, LevelFile::ObjectElement const& element, std::string const&,
                                       Vector2 const& position, Vector2 const& scale) {
    return new WindDecayZone(position, element.angle, scale);
}
// ---- end of plants and wind decay zones ----
void unlinkFromObjectTree(InteractiveObject* object);

void startObject(World& world, InteractiveObject* object, std::string const& name, std::string const& path,
                 PropertyList const& properties, SharedPtr<Vostrel::Callback> loaded);

// ---- pipes and the tracks of moving objects ----
InteractiveObject* createPipe(World&, LevelFile::ObjectElement const& element, std::string const&,
                              Vector2 const& position, Vector2 const& scale) {
    return new Pipe(position, element.angle, scale);
}

// A loaded object that moves along a motor path gets a pipe showing its track, numbered
// across the program's run.
void createTrack(World& world, InteractiveObject* object) {
    std::vector<Vector2> path;
    bool closed = false;
    if (!object->getMotorPath(path, closed)) {
        return;
    }
    static int tracksMade = 0;
    auto* track = new Pipe(object->getWorldPosition2D(), object->getWorldAngleZ(),
                           world.mGrid ? world.mGrid->absCellSize : Vector2(world.mCellSize, world.mCellSize));
    world.mPendingLoads += 1;
    PropertyList properties;
    properties.setValueForKey("ReferenceObject", Vostrel::Property(std::string(object->getName())));
    std::string const trackFile = object->mGravityScale <= 0.0f ? "/Tumbel/Objects/obj_tracks.hs"
                                                            : "/Tumbel/Objects/obj_tracks_smooth.hs";
    world.mObjects.push_back(track);
    world.mLoading.mObjectsLoading.insert(track);
    startObject(world, track, "_autotrack" + std::to_string(++tracksMade), trackFile, properties,
                Vostrel::CreateMemberCallbackPtr(world, &World::trackObjectLoaded));
}

// A loaded track follows the motor path of the object it names, in its own space.
void trackLoaded(World& world, InteractiveObject* loaded) {
    auto* track = dynamic_cast<Pipe*>(loaded);
    if (!track || !track->mProperties.keyExists("ReferenceObject")) {
        return;
    }
    std::string const reference = track->mProperties["ReferenceObject"].asString();
    std::vector<InteractiveObject*> const objects = world.mObjects;
    for (InteractiveObject* object : objects) {
        std::vector<Vector2> path;
        bool closed = false;
        if (reference != object->getName() || !object->getMotorPath(path, closed)) {
            continue;
        }
        if (closed) {
            path.push_back(path.front());
        }
        for (Vector2& point : path) {
            point = track->inverseTransformPoint(point);
        }
        track->updateByPath(path);
    }
}
// ---- end of pipes and tracks ----

void startObject(World& world, InteractiveObject* object, std::string const& name, std::string const& path,
                 PropertyList const& properties, SharedPtr<Vostrel::Callback> loaded) {
    object->setName(name);
    object->mWorld = &world;
    object->init(path, properties, SharedPtr<Vostrel::Callback>(new LoadResultRelay(std::move(loaded))));
}

void destroyObject(InteractiveObject* object) {
    unlinkFromObjectTree(object);
    delete object;
}

// Besides the kind lists, a door and a generator let go of each other, so neither keeps
// a pointer to the one that is about to be deleted.
void forgetInKindLists(World& world, InteractiveObject* object) {
    world.mPortals.erase(std::remove(world.mPortals.begin(), world.mPortals.end(), object), world.mPortals.end());
    forgetInSpouts(world, object);
    forgetSwitchLinks(world, object);
    forgetStar(world, object);
    if (auto* door = dynamic_cast<Door*>(object)) {
        for (Portal* portal : world.mPortals) {
            portal->mDoors.erase(std::remove(portal->mDoors.begin(), portal->mDoors.end(), door),
                                 portal->mDoors.end());
        }
        for (Generator* generator : door->getGenerators()) {
            door->removeGenerator(generator);
        }
    } else if (auto* generator = dynamic_cast<Generator*>(object)) {
        std::vector<Door*> const doors = generator->mDoors;
        for (Door* door : doors) {
            door->removeGenerator(generator);
        }
    }
}

// The doors each portal made when it loaded become level objects: numbered across all
// portals in list order, started last first within a portal.
void startPortalDoors(World& world) {
    takeGoalPreset(world);
    std::string const path = world.mGoalPreset == "Zelk" ? kZelkDoorPath : kDoorPath;
    std::vector<Portal*> const portals = world.mPortals;
    int number = 0;
    for (Portal* portal : portals) {
        // A door whose description fails leaves the portal's list while it is walked.
        std::vector<Door*> const doors = portal->mDoors;
        int const first = number;
        number += static_cast<int>(doors.size());
        for (int i = static_cast<int>(doors.size()) - 1; i >= 0; --i) {
            Door* door = doors[static_cast<size_t>(i)];
            std::string const name = "PORTAL_DOOR_" + std::to_string(first + i);
            world.mPendingLoads += 1;
            world.mObjects.push_back(door);
            // Entered before the description loads, as every level object is.
            world.mLoading.mObjectsByName[name] = door;
            world.mLoading.mObjectsLoading.insert(door);
            startObject(world, door, name, path, PropertyList(),
                        Vostrel::CreateMemberCallbackPtr(world, &World::interactiveObjectLoaded));
        }
    }
}

// ---- converters, stamping and parenting ----

// The naming object keeps the target as its converter; the target keeps the naming
// object among its converter sources. A converter named before is let go first, so no
// source list keeps an object that no longer points at it.
void linkConverter(InteractiveObject* from, InteractiveObject* to) {
    if (from == to) {
        return;
    }
    if (from->mConverter) {
        from->mConverter->mConverterUsers.erase(from);
    }
    from->mConverter = to;
    to->mConverterUsers.insert(from);
}

// The last branch of the loaded step: any other interactive object, or one whose
// "ClearMaterialGrid" is set, is stamped into the material grid as object solid, over
// whatever lies under its shape.
void stampInteractiveObject(World& world, InteractiveObject* object) {
    if (!object->mInteractive && !object->mClearMaterialGrid) {
        return;
    }
    world._fillMaterialGridUsingObjectShape(world.mMaterialGrid, object, TumbelConstants::MATERIAL_OBJECT_SOLID,
                                            true);
}

// An object naming a "Parent" becomes the first child of the first object of that name,
// keeping its world placement: its local values become relative to the parent.
void setupParents(World& world) {
    for (InteractiveObject* child : world.mObjects) {
        std::string const parentName = child->getParentName();
        if (parentName.empty()) {
            continue;
        }
        InteractiveObject* parent = nullptr;
        for (InteractiveObject* candidate : world.mObjects) {
            if (parentName == candidate->getName()) {
                parent = candidate;
                break;
            }
        }
        if (!parent) {
            continue;
        }
        Vector2 const childPosition = child->getWorldPosition2D();
        float const childAngle = child->getWorldAngleZ();
        Vector2 const childScale = child->getWorldScale2D();
        Vector2 const parentPosition = parent->getWorldPosition2D();
        float const parentAngle = parent->getWorldAngleZ();
        Vector2 const parentScale = parent->getWorldScale2D();
        if (parentScale.x == 0.0f || parentScale.y == 0.0f) {
            Vostrel::Logger::printf("KPY", 3, "Parent %s has no scale; %s stays unparented\n", parentName.c_str(),
                                    child->getName());
            continue;
        }
        parent->addChild(child);
        if (child->getParent() != parent) {
            continue; // refused: the child is the parent itself or one of its ancestors
        }
        Vector2 const offset = childPosition - parentPosition;
        Vector2 const scaled(offset.x / parentScale.x, offset.y / parentScale.y);
        float const c = std::cos(-parentAngle);
        float const s = std::sin(-parentAngle);
        child->Vostrel::Node::setLocalPosition2D(Vector2(scaled.x * c - scaled.y * s, scaled.x * s + scaled.y * c));
        child->Vostrel::Node::setLocalAngleZ(childAngle - parentAngle);
        child->Vostrel::Node::setLocalScale2D(Vector2(childScale.x / parentScale.x, childScale.y / parentScale.y));
        child->setWorldPosDirty(true);
        child->setWorldScaleDirty(true);
        child->setWorldAngleDirty(true);
    }
}

// A deleted object leaves the node tree: its parent's child list and its children's
// parent links never point at it.
void unlinkFromObjectTree(InteractiveObject* object) {
    if (Vostrel::PCSNode* parent = object->getParent()) {
        parent->removeChild(object);
    }
    while (Vostrel::PCSNode* child = object->getFirstChild()) {
        object->removeChild(child);
    }
}

// An object of no kind of its own: active, not interactive unless its description or the
// level says so, with an identity of its own and stopped move sounds.
InteractiveObject* createPlainObject(World& world, LevelFile::ObjectElement const& element, std::string const&,
                                     Vector2 const& position, Vector2 const& scale) {
    int const identity = ++World::mObjectIdentity;
    world.mSounds.mForwardSoundStates.emplace(identity, Vostrel::SoundEffectInstance::ES_Stopped);
    world.mSounds.mBackwardSoundStates.emplace(identity, Vostrel::SoundEffectInstance::ES_Stopped);
    return new InteractiveObject(position, element.angle, scale, identity, true, false);
}

// ---- end of converters, stamping and parenting ----

void connectObjects(World& world, int link, InteractiveObject* from, InteractiveObject* to, float probability) {
    connectSpout(world, link, from, to, probability);
    if (link == World::LevelObjectOps::LINK_DOOR) {
        auto* door = dynamic_cast<Door*>(from);
        auto* generator = dynamic_cast<Generator*>(to);
        if (door && generator) {
            door->addGenerator(generator);
        }
    }
    if (link == World::LevelObjectOps::LINK_OBJECT) {
        connectSwitch(from, to);
    }
    if (link == World::LevelObjectOps::LINK_CONVERTER) {
        linkConverter(from, to);
    }
}

// Cuts and fluid notes of a loaded object, the first that applies.
void cutOrStampLoaded(World& world, InteractiveObject* object) {
    if (starLoaded(world, object)) {
        return;
    }
    if (cutAboveSwitch(world, object)) {
        return;
    }
    if (spoutLoaded(world, object)) {
        return;
    }
    if (leaveCollectibleBuried(object)) {
        return;
    }
    stampInteractiveObject(world, object);
}

void objectLoaded(World& world, InteractiveObject* object) {
    cutOrStampLoaded(world, object);
    createTrack(world, object);
}

Vector2 worldPosition(InteractiveObject* object) {
    return object->getWorldPosition2D();
}

} // namespace

void registerLevelObjectKinds(World::LevelObjectOps& ops) {
    ops.create[LevelFile::KIND_DOOR] = &createDoor;
    ops.create[LevelFile::KIND_GENERATOR] = &createGenerator;
    ops.create[LevelFile::KIND_PORTAL] = &createPortal;
    ops.create[LevelFile::KIND_TOADSTOOL] = &createToadstool;
    ops.create[LevelFile::KIND_SPOUT] = &createSpout;
    ops.create[LevelFile::KIND_SWITCH] = &createSwitch;
    ops.create[LevelFile::KIND_COLLECTIBLE] = &createCollectible;
    ops.create[LevelFile::KIND_STAR] = &createStar; // star seeds
    ops.create[LevelFile::KIND_PIPE] = &createPipe; // pipes
    ops.trackLoaded = &trackLoaded;
    ops.create[LevelFile::KIND_WIND_GENERATOR] = &createWindGenerator; // wind generators
    ops.create[LevelFile::KIND_PLANT] = &createPlant;
    ops.create[LevelFile::KIND_WIND_DECAY_ZONE] = &createWindDecayZone;
    // What the world's switch effects read of a switch.
    World::switchEffectInfoSource() = [](Switch* sw, World::SwitchEffectInfo& out) {
        out.position = sw->getWorldPosition2D();
        out.acidTouched = sw->isBroken();
        out.dead = sw->isDead();
        std::set<InteractiveObject*> const& connected = sw->getConnectedObjects();
        out.connected.assign(connected.begin(), connected.end());
        return true;
    };
    ops.start = &startObject;
    ops.destroy = &destroyObject;
    ops.forgetInKindLists = &forgetInKindLists;
    ops.beforeWiring = &startPortalDoors;
    ops.connect = &connectObjects;
    ops.loaded = &objectLoaded;
    ops.worldPosition = &worldPosition;
    ops.create[LevelFile::KIND_BASE] = &createPlainObject;
    ops.setupParents = &setupParents;
}

} // namespace Tumbel
