// The world's side of the wind generators: the rays of a finger breeze, the deletion of
// finished breezes and the generators' per-frame pass.
#include "game/objects/WindGenerator.h"
#include "game/simulation/Grid.h"
#include "game/world/World.h"

#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/VostrelMath.h"

namespace Tumbel {

using Vostrel::Vector2;

// Spreads mNumOfRays generators evenly round the point from one random start angle, each with the
// same properties. With 8 rays and a start of 30 degrees they point at 30, 75, 120 and so on. With
// no rays the loop body is skipped, so the division by mNumOfRays is never reached.
void World::_generateBreeze(Vector2 point) {
    Vector2 const scale = mGrid ? mGrid->absCellSize : Vector2(mCellSize, mCellSize);
    Vostrel::PropertyList properties;
    properties.setValueForKey("WindDistance", mBreezeDistance);
    properties.setValueForKey("WindSpeed", mBreezeSpeed);
    properties.setValueForKey("numStepsOnGenLine", 1.0f);
    properties.setValueForKey("lengthOfGenLine", 0.1f);
    properties.setValueForKey("breezeOn", 1);
    float angle = static_cast<float>(Vostrel::randomRange(0, 360));
    for (int ray = 0; ray < mNumOfRays; ++ray) {
        auto* generator = new WindGenerator(point, angle * InteractiveObject::kDegToRad, scale, 0, 0, this);
        generator->setProperties(properties);
        // The list holds plain pointers, and _deleteFinishedBreeze later picks the finished ones
        // out of it.
        mObjects.push_back(generator);
        angle += 360.0f / static_cast<float>(mNumOfRays);
    }
}

// Removes at most one breeze per call, so several that finish together need several calls.
void World::_deleteFinishedBreeze() {
    for (InteractiveObject* object : mObjects) {
        // The type tag must be tested first, because static_cast makes no check of its own.
        if (object && object->mType == IO_TYPE_WINDGENERATOR &&
            static_cast<WindGenerator*>(object)->isFinishedBreeze()) {
            _removeFlaggedObjects({object});
            // Leaving at once keeps the loop from going on over mObjects after the removal.
            return;
        }
    }
}

void World::_postUpdateWindGenerators(float dt) {
    for (InteractiveObject* object : mObjects) {
        if (object && object->mType == IO_TYPE_WINDGENERATOR) {
            static_cast<WindGenerator*>(object)->postUpdate(dt);
        }
    }
}

} // namespace Tumbel
