// What the level loader needs of the object classes: how an object of each kind is made,
// the steps the object classes fill in, and the connections a level file names. World
// derives from LevelObjectTypes, so these are World::NAME to their users.
#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "game/world/LevelFile.h"

#include <string>
#include <vector>

namespace Tumbel {

class InteractiveObject;
class World;

struct LevelObjectTypes {
    // What an object's description load answers (result 1: loaded).
    struct ObjectLoadResult {
        int result = 0;
        InteractiveObject* object = nullptr;
    };

    // How the loader makes an object of one kind (LevelFile::ObjectKind): the object at the
    // position and angle (element.angle) with the cell size as scale, entered in its kind's
    // lists (mSpouts, mPortals, ...). A kind whose class is not built yet has no creator:
    // its objects are logged once per kind and handled as objects whose description
    // failed (no pending load, list or name entry; connections to them skipped). The
    // pipe's tracks are skipped the same way.
    using ObjectCreator = InteractiveObject* (*)(World& world, LevelFile::ObjectElement const& element,
                                                 std::string const& descriptionPath,
                                                 Vostrel::Vector2 const& position,
                                                 Vostrel::Vector2 const& scale);
    // What the loader needs of the object classes, filled by them (one creator per kind,
    // the rest once by the object base). Until an entry is filled its step does nothing.
    struct LevelObjectOps {
        enum Link { LINK_SPOUT, LINK_OBJECT, LINK_CONVERTER, LINK_GENERATOR, LINK_DOOR };
        ObjectCreator create[LevelFile::KIND_COUNT] = {};
        // Node name, this world, then InteractiveObject::init(path, properties, loaded).
        void (*start)(World& world, InteractiveObject* object, std::string const& name,
                      std::string const& path, Vostrel::PropertyList const& properties,
                      Vostrel::SharedPtr<Vostrel::Callback> loaded) = nullptr;
        void (*destroy)(InteractiveObject* object) = nullptr;
        // Out of mSpouts, mSwitches, mPortals, mStars, mGoal.mGoalFeedSpouts and a door's portal.
        void (*forgetInKindLists)(World& world, InteractiveObject* object) = nullptr;
        // After the objects of a file exist: goal preset, then the portal doors.
        void (*beforeWiring)(World& world) = nullptr;
        // One gathered connection whose two ends exist.
        void (*connect)(World& world, int link, InteractiveObject* from, InteractiveObject* to,
                        float probability) = nullptr;
        // A description loaded: cuts, spout fluid notes, stamping, tracks of moving objects.
        void (*loaded)(World& world, InteractiveObject* object) = nullptr;
        void (*trackLoaded)(World& world, InteractiveObject* track) = nullptr;
        void (*setupParents)(World& world) = nullptr;
        Vostrel::Vector2 (*worldPosition)(InteractiveObject* object) = nullptr;
    };

    // Connections named by the objects of one level file, gathered before the wiring.
    struct LevelConnections {
        struct Link {
            std::string from;
            std::string to;
            float probability = 1.0f;
        };
        std::vector<Link> spouts;     // ConnectedSpoutN, with ConnectedSpoutProbabilityN
        std::vector<Link> objects;    // ConnectedObjectN: a switch drives the object
        std::vector<Link> converters; // ConnectedConverter
        std::vector<Link> generators; // ConnectedGeneratorN: a spout feeds the generator
        std::vector<Link> doors;      // ConnectedDoorN: from the door, to the generator
    };
};

} // namespace Tumbel
