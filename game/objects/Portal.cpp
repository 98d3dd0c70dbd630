/*
 * Builds a set of doors from level properties and watches them until the whole set is active, at
 * which point the portal turns itself active. The property values must be in place before
 * _initFinished, which reads them to create the doors. After that, update, the fluid queries and
 * openAllDoors work over the same mDoors list.
 */
#include "game/objects/Portal.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/graphics/Sprite.h"
#include "game/objects/Door.h"
#include "game/settings/GameSettings.h"

namespace Tumbel {

using Vostrel::Vector2;

Portal::Portal(Vector2 const& position, float angle, Vector2 const& scale)
    : InteractiveObject(position, angle, scale, -1, false, false) {
    mType = IO_TYPE_PORTAL;
}

Portal::~Portal() {
    // Only the pointers are dropped; the doors belong to the level and are not deleted here.
    _clearDoors();
}

void Portal::setProperties(Vostrel::PropertyList const& properties) {
    InteractiveObject::setProperties(properties);
    if (properties.keyExists("NumberDoors")) {
        int const doors = properties["NumberDoors"].asInt();
        // A count of 100 is cut to 64 with a log line, while zero or a negative count leaves
        // mNumberDoors as it was, 1 by default.
        if (doors > MAX_DOORS) {
            Vostrel::Logger::printf("KPY", 4, "Portal - NumberDoors %d is more than %d; %d made\n", doors, MAX_DOORS,
                                    MAX_DOORS);
            mNumberDoors = MAX_DOORS;
        } else if (doors > 0) {
            mNumberDoors = doors;
        }
    }
    if (properties.keyExists("DoorGuideSpriteIndex")) {
        mDoorGuideSpriteIndex = properties["DoorGuideSpriteIndex"].asInt();
    }
    if (properties.keyExists("BeamSpriteIndex")) {
        mBeamSpriteIndex = properties["BeamSpriteIndex"].asInt();
    }
}

void Portal::_initFinished() {
    // Without a guide sprite the doors are created at Vector2::Zero. They share this one position
    // and the portal's world angle and scale.
    Vector2 doorPosition = Vector2::Zero;
    if (mDoorGuideSpriteIndex != -1) {
        if (Vostrel::Sprite* guide = getMainSprite(mDoorGuideSpriteIndex)) {
            guide->setVisible(false);
            doorPosition = guide->getWorldPosition2D();
        }
    }
    mDoors.clear();
    for (int i = 0; i < mNumberDoors; ++i) {
        mDoors.push_back(new Door(doorPosition, getWorldAngleZ(), getWorldScale2D()));
    }
    if (mBeamSpriteIndex != -1) {
        if (Vostrel::Sprite* beam = getMainSprite(mBeamSpriteIndex)) {
            beam->playAnimation("DEFAULT");
        }
    }
}

void Portal::update(float dt) {
    InteractiveObject::update(dt);
    if (mActive) {
        return;
    }
    int const total = static_cast<int>(mDoors.size());
    int done = 0;
    for (Door* door : mDoors) {
        done += door->mActive ? 1 : 0;
    }
    // Settled before the loops below raise done, so a door opened in this update cannot complete
    // the portal in the same update. With no doors, 0 == 0 holds and the portal turns active at
    // once.
    bool const allDone = done == total;
    if (GameSettings::currentStoryline == TumbelConstants::STORYLINE_TUMBEL) {
        for (Door* door : mDoors) {
            if (door->mActive && done + 1 <= total) {
                door->open();
                ++done;
            }
        }
    } else if (GameSettings::currentStoryline == TumbelConstants::STORYLINE_ZELK) {
        for (Door* door : mDoors) {
            if (door->mActive) {
                door->close();
            }
        }
    }
    if (allDone) {
        mActive = true;
    }
}

int Portal::getOverflow() const {
    int overflow = 0;
    for (Door const* door : mDoors) {
        overflow += door->getOverflow();
    }
    return overflow;
}

std::set<TumbelConstants::FluidType> Portal::getAcceptableFluids() const {
    std::set<TumbelConstants::FluidType> fluids;
    for (Door const* door : mDoors) {
        std::set<TumbelConstants::FluidType> const own = door->getAcceptableFluids();
        // The set keeps one entry per fluid, so two doors that accept the same one add it once.
        fluids.insert(own.begin(), own.end());
    }
    return fluids;
}

void Portal::openAllDoors() {
    for (Door* door : mDoors) {
        door->open();
    }
}

void Portal::hideBeamSprite() {
    if (Vostrel::Sprite* beam = getMainSprite(mBeamSpriteIndex)) {
        beam->setVisible(false);
    }
}

} // namespace Tumbel
