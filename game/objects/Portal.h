// A level's goal: creates its doors when it has loaded (the level takes them over) and is
// done once all of them are done. Its own draw draws nothing; its main sprites are a
// placement guide for the doors and a beam.
#pragma once

#include "game/objects/InteractiveObject.h"
#include "game/settings/TumbelConstants.h"

#include <set>
#include <vector>

namespace Tumbel {

class Door;

class Portal : public InteractiveObject {
public:
    static constexpr float DOOR_FADE_DELAY = 1.0f;
    // The most doors a portal makes: each is a level object loaded from its own file, so a
    // broken count would have a level load for ever.
    static constexpr int MAX_DOORS = 64;

    Portal(Vostrel::Vector2 const& position, float angle, Vostrel::Vector2 const& scale);
    ~Portal() override;

    void setProperties(Vostrel::PropertyList const& properties) override;
    void update(float dt) override;
    void draw(Vostrel::SpriteBatch*, int, bool = false, float = 0.2f) override {}
    void _initFinished() override;

    int getOverflow() const;
    std::set<TumbelConstants::FluidType> getAcceptableFluids() const;
    void openAllDoors();
    void hideBeamSprite();
    void _clearDoors() { mDoors.clear(); }

    int mNumberDoors = 1;
    std::vector<Door*> mDoors;
    int mDoorGuideSpriteIndex = -1;
    int mBeamSpriteIndex = -1;
};

} // namespace Tumbel
