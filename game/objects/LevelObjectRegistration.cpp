#include "game/objects/LevelObjectRegistration.h"

#include "game/objects/Door.h"
#include "game/objects/Generator.h"
#include "game/objects/InteractiveObject.h"
#include "game/objects/Portal.h"
#include "game/objects/Toadstool.h"
// ---- star seeds ----
#include "game/objects/StarSeed.h"
#include "game/world/GameState.h"

#include <cmath>
// ---- end of star seeds ----

#include <algorithm>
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

// ---- star seeds ----
// A star reports to the goal state; the world's own star handler is wired with the
// world's event handlers.
InteractiveObject* createStar(World& world, LevelFile::ObjectElement const& element, std::string const&,
                              Vector2 const& position, Vector2 const& scale) {
    auto* star = new StarSeed(position, element.angle, scale, &world);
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

// The loaded step of each kind that has one; the first that applies ends it.
void objectLoaded(World& world, InteractiveObject* object) {
    if (starLoaded(world, object)) {
        return;
    }
}

void startObject(World& world, InteractiveObject* object, std::string const& name, std::string const& path,
                 PropertyList const& properties, SharedPtr<Vostrel::Callback> loaded) {
    object->setName(name);
    object->mWorld = &world;
    object->init(path, properties, SharedPtr<Vostrel::Callback>(new LoadResultRelay(std::move(loaded))));
}

void destroyObject(InteractiveObject* object) {
    delete object;
}

// Besides the kind lists, a door and a generator let go of each other, so neither keeps
// a pointer to the one that is about to be deleted.
void forgetInKindLists(World& world, InteractiveObject* object) {
    world.mPortals.erase(std::remove(world.mPortals.begin(), world.mPortals.end(), object), world.mPortals.end());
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
            world.mObjectsByName[name] = door;
            world.mObjectsLoading.insert(door);
            startObject(world, door, name, path, PropertyList(),
                        Vostrel::CreateMemberCallbackPtr(world, &World::interactiveObjectLoaded));
        }
    }
}

void connectObjects(World&, int link, InteractiveObject* from, InteractiveObject* to, float) {
    if (link == World::LevelObjectOps::LINK_DOOR) {
        auto* door = dynamic_cast<Door*>(from);
        auto* generator = dynamic_cast<Generator*>(to);
        if (door && generator) {
            door->addGenerator(generator);
        }
    }
    // Spout, switch and converter links wait for their classes.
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
    ops.create[LevelFile::KIND_STAR] = &createStar; // star seeds
    ops.loaded = &objectLoaded;
    ops.start = &startObject;
    ops.destroy = &destroyObject;
    ops.forgetInKindLists = &forgetInKindLists;
    ops.beforeWiring = &startPortalDoors;
    ops.connect = &connectObjects;
    ops.worldPosition = &worldPosition;
}

} // namespace Tumbel
