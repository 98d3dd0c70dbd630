#include "game/objects/LevelObjectRegistration.h"

#include "game/objects/Collectible.h"
#include "game/objects/Door.h"
#include "game/objects/Generator.h"
#include "game/objects/InteractiveObject.h"
#include "game/objects/Portal.h"
#include "game/objects/Switch.h"
#include "game/objects/Toadstool.h"

#include <algorithm>
#include <cmath>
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

// ---- switches and collectibles ----
// The world's switch and collectible handlers are not built yet: both callbacks stay empty.
InteractiveObject* createSwitch(World& world, LevelFile::ObjectElement const& element, std::string const&,
                                Vector2 const& position, Vector2 const& scale) {
    auto* created = new Switch(position, element.angle, scale, &world);
    world.mSwitches.push_back(created);
    return created;
}

InteractiveObject* createCollectible(World&, LevelFile::ObjectElement const& element, std::string const&,
                                     Vector2 const& position, Vector2 const& scale) {
    return new Collectible(position, element.angle, scale);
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
    float const cell = world.mGrid ? std::abs(world.mGrid->absCellSize.x) : world.mCellSize;
    float const s = object->getWorldScale2D().length();
    float const direction = object->getWorldAngleZ() + 1.5707963f;
    Vector2 const at = object->getWorldPosition2D() + Vector2(std::cos(direction), std::sin(direction)) * (5.0f * s);
    world._clearMaterialInCapsule(world.mMaterialGrid, at, at, static_cast<float>(TumbelConstants::SWITCH_CUT_RADIUS) * cell,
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
    for (Switch* driving : world.mSwitches) {
        driving->notifyObjectDestroyed(object);
    }
}
// ---- end of switches and collectibles ----

// The steps after a description loaded, the first that applies.
void objectLoaded(World& world, InteractiveObject* object) {
    if (cutAboveSwitch(world, object)) {
        return;
    }
    if (leaveCollectibleBuried(object)) {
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
    forgetSwitchLinks(world, object);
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
    if (link == World::LevelObjectOps::LINK_OBJECT) {
        connectSwitch(from, to);
    }
    // Spout and converter links wait for their classes.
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
    ops.create[LevelFile::KIND_SWITCH] = &createSwitch;
    ops.create[LevelFile::KIND_COLLECTIBLE] = &createCollectible;
    ops.loaded = &objectLoaded;
    ops.start = &startObject;
    ops.destroy = &destroyObject;
    ops.forgetInKindLists = &forgetInKindLists;
    ops.beforeWiring = &startPortalDoors;
    ops.connect = &connectObjects;
    ops.worldPosition = &worldPosition;
}

} // namespace Tumbel
