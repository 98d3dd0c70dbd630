// What the world's touch handling keeps: a queued touch, what a finger holds and a
// cloud's magnet. World derives from WorldTouchTypes, so these are World::NAME.
#pragma once

#include "Vostrel/core/Vector2.h"

namespace Tumbel {

class InteractiveObject;

struct WorldTouchTypes {
    // One queued touch. Events order by finger alone, so mRepeatRains holds one entry per
    // finger.
    struct TouchEvent {
        int kind = 0; // 0 down, 1 moved, 2 up
        int finger = 0;
        Vostrel::Vector2 position;
        Vostrel::Vector2 previousPosition; // the position itself for a down and an up
        int rainColumns[3] = {0, 0, 0};    // drawn when a tap lands on a cloud
        bool unused = false;
        bool operator<(TouchEvent const& other) const { return finger < other.finger; }
    };
    // What a finger holds: 0 nothing (it digs), 1 an object, 2 a cloud.
    struct TouchOwner {
        int kind = 0;
        InteractiveObject* owner = nullptr;
        int reserved1 = 0;
        int reserved2 = 0;
    };
    // A finger on a cloud pulls the cloud's water towards it.
    struct MagnetInfo {
        float radius = 0.0f;
        Vostrel::Vector2 position;
    };
};

} // namespace Tumbel
