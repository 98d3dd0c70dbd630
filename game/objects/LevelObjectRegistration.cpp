#include "game/objects/LevelObjectRegistration.h"

#include "game/objects/Door.h"
#include "game/objects/Generator.h"
#include "game/objects/InteractiveObject.h"
#include "game/objects/Portal.h"
#include "game/objects/Toadstool.h"

#include "Vostrel/core/Logger.h"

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

void unlinkFromObjectTree(InteractiveObject* object);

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

// The kinds the loaded step handles before the last branch: star seeds, drains and
// broken pipes, switches and spouts.
bool loadedStepTakesItEarlier(InteractiveObject* object) {
    if (object->mType == IO_TYPE_STARSEED || object->mType == IO_TYPE_SWITCH || object->mType == IO_TYPE_SPOUT) {
        return true;
    }
    std::string const& path = object->mFileName;
    for (char const* drain : {"basic_drain", "broken_pipe.hs", "broken_pipe_snorle.hs"}) {
        if (path.find(drain) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The last branch of the loaded step: any other interactive object is stamped into the
// material grid as object solid, over whatever lies under its shape.
void stampInteractiveObject(World& world, InteractiveObject* object) {
    if (loadedStepTakesItEarlier(object) || !object->mInteractive) {
        return;
    }
    world._fillMaterialGridUsingObjectShape(world.mMaterialGrid, object, TumbelConstants::MATERIAL_OBJECT_SOLID,
                                            true);
}

void objectLoaded(World& world, InteractiveObject* object) {
    stampInteractiveObject(world, object);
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
    world.mForwardSoundStates.emplace(identity, Vostrel::SoundEffectInstance::ES_Stopped);
    world.mBackwardSoundStates.emplace(identity, Vostrel::SoundEffectInstance::ES_Stopped);
    return new InteractiveObject(position, element.angle, scale, identity, true, false);
}

// ---- end of converters, stamping and parenting ----

void connectObjects(World&, int link, InteractiveObject* from, InteractiveObject* to, float) {
    if (link == World::LevelObjectOps::LINK_DOOR) {
        auto* door = dynamic_cast<Door*>(from);
        auto* generator = dynamic_cast<Generator*>(to);
        if (door && generator) {
            door->addGenerator(generator);
        }
    }
    if (link == World::LevelObjectOps::LINK_CONVERTER) {
        linkConverter(from, to);
    }
    // Spout and switch links wait for their classes.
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
    ops.start = &startObject;
    ops.destroy = &destroyObject;
    ops.forgetInKindLists = &forgetInKindLists;
    ops.beforeWiring = &startPortalDoors;
    ops.connect = &connectObjects;
    ops.worldPosition = &worldPosition;
    ops.create[LevelFile::KIND_BASE] = &createPlainObject;
    ops.loaded = &objectLoaded;
    ops.setupParents = &setupParents;
}

} // namespace Tumbel
