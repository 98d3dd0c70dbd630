// One wind particle: an engine particle moved by Verlet integration, with a trail of its
// last positions (the ribbon is drawn along it), a sideways wobble and a curl-and-fade
// ending.
#pragma once

#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/Particle.h"

#include <vector>

namespace Tumbel {

class WindGenerator;

class WindParticle : public Vostrel::Particle {
public:
    struct PrevPosition {
        Vostrel::Vector2 position;
        // The wobbled ribbon head at that time.
        Vostrel::Vector2 head;
    };

    static const float DEFAULT_MAX_DISTANCE;   // 80
    static const int DEFAULT_NUM_OLD_POSITIONS; // 80
    static const int MAX_NUM_OLD_POSITIONS;     // 80
    static const int RIBBON_POINT_COUNT;        // 25
    static const float DEFAULT_TURN_RESTRAINT;  // 5

    // Curl directions.
    enum { CURL_CLOCKWISE = 0, CURL_NONE = 1, CURL_ANTICLOCKWISE = 2 };

    // Where a movement per step lies between slow (0.05) and fast (0.6), as 0 to 1: how
    // much faster wind particles turn, curl and age.
    static float speedFraction(float stepLength) {
        float const s = stepLength < 0.05f ? 0.05f : (stepLength > 0.6f ? 0.6f : stepLength);
        return (s - 0.05f) / 0.55f;
    }

    WindParticle();
    WindParticle(WindParticle const& other);
    WindParticle& operator=(WindParticle const& other) = default;
    ~WindParticle() override;

    // Resizes the trail: new entries (and the old last one) take the old last entry's value;
    // shrinking drops the oldest entries.
    void setNumOldFramePositions(int count);

    int mNumOldPositions;
    // Newest first.
    std::vector<PrevPosition> mOldPositions;
    // Radians turned per frame while curling.
    float mCurlAngle = 0.0f;
    // Position plus the sideways wobble: the first point of the ribbon.
    Vostrel::Vector2 mRibbonHead;
    int mCurlDirection = CURL_NONE;
    // Turned by an obstacle in this step: steers the flocking.
    bool mCorrected = false;
    bool mBeginCurl = false;
    bool mCurling = false;
    // The lifetime countdown has started.
    bool mDying = false;
    bool mFastFade = false;
    // Both set by the world's grid pass when the particle is inside solid material.
    bool mColliding = false;
    bool mCollidingWithGrid = false;
    float mDistanceTravelled = 0.0f;
    float mMaxDistance;
    float mRibbonLength = 0.0f;
    float mTurnRestraint;
    float mRibbonAlpha = 1.0f;
    float mWavelengthFactor = 1.0f;
    float mAmplitudeFactor = 1.0f;
    float mTimeSeed = 0.0f;
    // The vacuum path the particle follows; -1 none.
    int mPathIndex = -1;
    // The vacuum that emitted it; null for fan and breeze particles. Not owned.
    WindGenerator* mOwnerVacuum = nullptr;
};

} // namespace Tumbel
