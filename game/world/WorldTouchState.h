// What the world's touch handling keeps: a queued touch, what a finger holds and a
// cloud's magnet (World derives from WorldTouchTypes, so these are World::NAME), the
// fingers' state and the rain the fingers draw out of the clouds.
#pragma once

#include "Vostrel/core/RingBuffer.h"
#include "Vostrel/core/Vector2.h"
#include "game/world/WorldTypes.h"

#include <map>
#include <vector>

namespace Tumbel {

class FluidParticle;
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

// The fingers: the queue the handlers fill, what each finger holds, the cloud magnets,
// the repeating rains and the cut the fingers make.
struct WorldTouchState {
    std::map<int, WorldTouchTypes::TouchOwner> mTouchOwners;
    std::vector<WorldTouchTypes::TouchEvent> mTouchQueue;
    std::vector<WorldTouchTypes::MagnetInfo> mMagnets;
    std::map<WorldTouchTypes::TouchEvent, int> mRepeatRains;
    std::map<int, float> mFingerDistances;
    int mFirstCutFinger = -1;
    int mSingleCutReported = 0;
    int mCutCount = 0;
    bool mCutting = false;
};

// The rain out of the clouds: the drops a cloud must not take back, the timers of held,
// tapped and repeated rain, and the gusts.
struct WorldRainState {
    std::map<FluidParticle*, WorldTypes::NoReabsorbData> mNoReabsorb;
    float mNoReabsorbTimeout = 2.0f;
    float mRainHoldTimer = 0.0f;
    FluidParticle* mLastRainParticle = nullptr;
    Vostrel::RingBuffer<FluidParticle*> mRecentRainDrops;
    float mRainThrowOutTimer = 0.0f;
    bool mRainThrowOut = false;
    float mRepeatRainClearTimer = 0.0f;
    float mTapToRainTimer = 0.0f;
    bool mTapToRainPending = false;
    bool mRainHappened = true;
    bool mFingerOnCloud = false;
    bool mDraggedOffCloud = false;
    int mLastRainColumn = 0;
    float mGustTimer = WorldTypes::GUST_DELAY;
    bool mGustAllowed = true;
};

} // namespace Tumbel
