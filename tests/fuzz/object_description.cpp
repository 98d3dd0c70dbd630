// Reads arbitrary bytes as an object-description file through the object loader's file
// step, then steps the object (with its motor on) and asks every shape query. The object
// kind is picked by the input's first byte (the whole input is still the document). The
// load must answer its callback exactly once and nothing may crash or read a NaN. Plants
// and wind decay zones also meet fluid and wind.
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/XML.h"
#include "game/objects/Collectible.h"
#include "game/objects/InteractiveObject.h"
#include "game/objects/Pipe.h"
#include "game/objects/Plant.h"
#include "game/objects/Spout.h"
#include "game/objects/StarSeed.h"
#include "game/objects/Switch.h"
#include "game/objects/WindDecayZone.h"
#include "game/objects/WindGenerator.h"
#include "game/objects/WindObjectPass.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidSimulation.h"
#include "game/simulation/WindParticle.h"
#include "game/simulation/WindSimulation.h"

#include "tests/fuzz/HeadlessGL.h"
#include "tests/support/MemoryFileHandler.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using Tumbel::InteractiveObject;
using Vostrel::Vector2;

namespace {

int gAnswers = 0;
int gResult = 0;

// A small fluid simulation the objects push particles in.
Tumbel::FluidSimulation& scratchSimulation() {
    static Tumbel::FluidSimulation simulation(4, Vostrel::AABB(Vector2(-8, -8), Vector2(8, 8)),
                                              Vostrel::AABB(Vector2(-8, -8), Vector2(8, 8)), nullptr);
    return simulation;
}

// What each kind does besides the base: a switch is thrown and runs out its timer, a
// collectible is dug free and fades, a pipe is laid again along its path and blows up, a
// wind generator is touched by cloud and water.
void exerciseKind(InteractiveObject& object) {
    if (auto* pipe = dynamic_cast<Tumbel::Pipe*>(&object)) {
        pipe->updateByPath(pipe->getPath());
        pipe->explode(Vector2(0, 0));
    }
    if (auto* sw = dynamic_cast<Tumbel::Switch*>(&object)) {
        sw->setOn(true);
        sw->_triggerMomentary(Vector2(3, 0));
    } else if (auto* item = dynamic_cast<Tumbel::Collectible*>(&object)) {
        item->setExposed(Tumbel::Collectible::ES_PARTLY);
        item->setExposed(Tumbel::Collectible::ES_EXPOSED);
    } else if (auto* wind = dynamic_cast<Tumbel::WindGenerator*>(&object)) {
        for (int kind : {TumbelConstants::FLUID_CLOUD, TumbelConstants::FLUID_WATER}) {
            Tumbel::FluidParticle particle;
            particle.mAlive = true;
            particle.mFluidType = kind;
            particle.mPosition = Vector2(3, -2);
            bool remove = false;
            wind->particleHasCollided(scratchSimulation(), particle, 0, remove);
        }
        if (wind->getStepCount() < 1 || (wind->isVacuum() && wind->getStepCount() > 4)) {
            std::abort();
        }
    }
}

void answered(void* data) {
    ++gAnswers;
    gResult = static_cast<InteractiveObject::InitCallbackParameters*>(data)->mResult;
}

using Maker = InteractiveObject* (*)(Vector2 const& at, float angle, Vector2 const& scale);

// One row per kind; the input's first byte picks the row.
Maker const kKinds[] = {
    [](Vector2 const& at, float angle, Vector2 const& scale) -> InteractiveObject* {
        return new InteractiveObject(at, angle, scale, -1, true, false);
    },
    [](Vector2 const& at, float angle, Vector2 const& scale) -> InteractiveObject* {
        return new Tumbel::Spout(at, angle, scale, nullptr);
    },
    [](Vector2 const& at, float angle, Vector2 const& scale) -> InteractiveObject* {
        return new Tumbel::Switch(at, angle, scale, nullptr);
    },
    [](Vector2 const& at, float angle, Vector2 const& scale) -> InteractiveObject* {
        return new Tumbel::Collectible(at, angle, scale);
    },
    // A star loads its fill texture when made, so it needs the headless GL context.
    [](Vector2 const& at, float angle, Vector2 const& scale) -> InteractiveObject* {
        static bool const gl = FuzzSupport::makeHeadlessContext();
        return gl ? new Tumbel::StarSeed(at, angle, scale, nullptr) : nullptr;
    },
    // A pipe makes textures for its sprites as it reads "PathPoints" and "SegmentedCorners".
    [](Vector2 const& at, float angle, Vector2 const& scale) -> InteractiveObject* {
        static bool const gl = FuzzSupport::makeHeadlessContext();
        return gl ? new Tumbel::Pipe(at, angle, scale) : nullptr;
    },
    // A wind generator (fan, vacuum or breeze by its properties) loads its band texture.
    [](Vector2 const& at, float angle, Vector2 const& scale) -> InteractiveObject* {
        static bool const gl = FuzzSupport::makeHeadlessContext();
        return gl ? new Tumbel::WindGenerator(at, angle, scale, 0, 0, nullptr) : nullptr;
    },
    [](Vector2 const& at, float angle, Vector2 const& scale) -> InteractiveObject* {
        return new Tumbel::Plant(at, angle, scale, 1);
    },
    [](Vector2 const& at, float angle, Vector2 const& scale) -> InteractiveObject* {
        return new Tumbel::WindDecayZone(at, angle, scale);
    },
};

// A plant drinks water for a while, then acid withers and bursts it; wind blows through
// every object that collides with it (a plant's leaves, a decay zone's shapes).
void touchPlantAndWind(InteractiveObject& object, int step) {
    static Tumbel::WindSimulation wind(Vostrel::AABB(Vector2(-40, -40), Vector2(40, 40)), nullptr);
    if (auto* plant = dynamic_cast<Tumbel::Plant*>(&object)) {
        if (step % 5 == 0) {
            Tumbel::FluidParticle particle;
            particle.mAlive = true;
            particle.mFluidType = step < 50 ? TumbelConstants::FLUID_WATER : TumbelConstants::FLUID_ACIDWATER;
            particle.mPosition = plant->mTop;
            bool remove = false;
            plant->particleHasCollided(scratchSimulation(), particle, 0, remove);
        }
    }
    Tumbel::WindParticle particle;
    particle.mAlive = true;
    particle.mPosition = Vector2(-6.0f + 0.2f * static_cast<float>(step), -2.0f + 0.1f * static_cast<float>(step));
    particle.mPrevPosition = particle.mPosition - Vector2(0.2f, 0.1f);
    std::vector<InteractiveObject*> const objects = {&object};
    Tumbel::resolveWindParticleVsObjects(wind, particle, objects);
    if (std::isnan(particle.mLifetime)) {
        std::abort();
    }
}

// A star takes one fluid contact on its body and one inside its outer radius per step.
void touchStar(InteractiveObject& object, int kind) {
    auto* star = dynamic_cast<Tumbel::StarSeed*>(&object);
    if (!star) {
        return;
    }
    Tumbel::FluidParticle particle;
    particle.mAlive = true;
    particle.mFluidType = kind % 5;
    particle.mPosition = Vector2(3, -2);
    bool remove = false;
    star->particleHasCollided(particle, remove);
    star->particleHasCollidedWithOuterRadius(scratchSimulation(), particle, 1);
    star->update(1.0f / 60.0f); // the particle leaves the nearby set before it goes
    particle.mAlive = false;
    star->update(1.0f / 60.0f);
}

// A description that loads is written back (shapes, recorded sprite attributes, default
// properties) and read again: the same sprite attributes and properties, shapes equal to
// the printed precision, and a second round the same values exactly.
std::unique_ptr<InteractiveObject> readBack(InteractiveObject const& object, std::string& written) {
    xmlDocPtr doc = object.writeDescription(object.mProperties);
    if (!doc) {
        std::abort();
    }
    xmlChar* text = nullptr;
    int length = 0;
    xmlDocDumpMemory(doc, &text, &length);
    written.assign(reinterpret_cast<char const*>(text), static_cast<size_t>(length));
    xmlFree(text);
    Vostrel::XML::cleanupDoc(doc);
    std::unique_ptr<InteractiveObject> again(new InteractiveObject(Vector2(0, 0), 0.0f, Vector2(1, 1), -1, true, false));
    gAnswers = 0;
    again->initFromBuffer(written.data(), static_cast<unsigned>(written.size()), Vostrel::PropertyList(),
                          Vostrel::CreateCallbackPtr(&answered));
    if (gAnswers != 1 || gResult != 1) {
        std::abort();
    }
    return again;
}

bool near(float a, float b) {
    return std::fabs(a - b) <= 1e-6f + 1e-6f * std::fabs(a);
}

void checkWriteBack(uint8_t const* data, size_t size) {
    InteractiveObject object(Vector2(0, 0), 0.0f, Vector2(1, 1), -1, true, false);
    object.initFromBuffer(reinterpret_cast<char const*>(data), static_cast<unsigned>(size), Vostrel::PropertyList(),
                          Vostrel::CreateCallbackPtr(&answered));
    if (gResult != 1) {
        return;
    }
    std::string first;
    std::string second;
    std::unique_ptr<InteractiveObject> once = readBack(object, first);
    std::unique_ptr<InteractiveObject> twice = readBack(*once, second);
    if (once->mSpriteAttributes != object.mSpriteAttributes || once->mLocalShapes.size() != object.mLocalShapes.size() ||
        twice->mLocalShapes != once->mLocalShapes || first != second) {
        std::abort();
    }
    for (size_t s = 0; s < object.mLocalShapes.size(); ++s) {
        if (once->mLocalShapes[s].size() != object.mLocalShapes[s].size()) {
            std::abort();
        }
        for (size_t i = 0; i < object.mLocalShapes[s].size(); ++i) {
            Vector2 const a = object.mLocalShapes[s][i];
            Vector2 const b = once->mLocalShapes[s][i];
            if (!near(a.x, b.x) || !near(a.y, b.y)) {
                std::abort();
            }
        }
    }
    for (auto const& entry : object.mProperties) {
        if (!once->mProperties.keyExists(entry.first) ||
            once->mProperties[entry.first].asString() != entry.second.asString()) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Vostrel::Logger::setOutputEnabled(false);
    // Sprite files are not served: each sprite answers as unreadable.
    Vostrel::FileManager::getInstancePtr()->addFileHandler(0, new TestSupport::MemoryFileHandler);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    gAnswers = 0;
    {
        size_t const kind = size > 0 ? data[0] % (sizeof(kKinds) / sizeof(kKinds[0])) : 0;
        std::unique_ptr<InteractiveObject> owned(kKinds[kind](Vector2(3, -2), 0.3f, Vector2(1.5f, 1.5f)));
        if (!owned) {
            return 0;
        }
        InteractiveObject& object = *owned;
        object.initFromBuffer(reinterpret_cast<char const*>(data), static_cast<unsigned>(size),
                              Vostrel::PropertyList(), Vostrel::CreateCallbackPtr(&answered));
        if (gAnswers != 1) {
            std::abort();
        }
        if (gResult == 1) {
            object.setMotorOn(true);
            exerciseKind(object);
            for (int i = 0; i < 80; ++i) {
                object.update(1.0f / 60.0f);
                touchStar(object, size > 1 ? data[1] + i : i);
                touchPlantAndWind(object, i);
            }
            Vector2 const probes[] = {{0, 0}, {3, -2}, {5, 5}, {-4, 1}};
            for (Vector2 const& p : probes) {
                int shape = -1;
                object.contains(p, shape);
                Vector2 q;
                Vector2 n;
                float const d = object.getClosestPoint(p, q, n);
                float distance = 0.0f;
                object.rayIntersect(p, p + Vector2(10, 3), distance, q, n, false);
                if (std::isnan(d) || std::isnan(q.x) || std::isnan(n.y) || std::isnan(distance)) {
                    std::abort();
                }
            }
            if (std::isnan(object.getWorldPosition2D().x) || std::isnan(object.getLocalAngleZ())) {
                std::abort();
            }
        }
    }
    checkWriteBack(data, size);
    return 0;
}
