// The hidden item of a level, buried in the material. The world measures how much of the
// material inside its shape has been dug away and sets its exposed state: partly
// uncovered it wiggles; fully uncovered it bobs, reports itself once through its
// collected callback and fades away. An item the player found in an earlier run shows as
// a half-transparent grey ghost. Fluids pass it untouched.
#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/SharedPtr.h"
#include "game/objects/InteractiveObject.h"

#include <string>

namespace Tumbel {

class Collectible : public InteractiveObject {
public:
    enum ExposedState { ES_COVERED = 0, ES_PARTLY = 1, ES_EXPOSED = 2 };

    // What the collected callback receives, valid during the call.
    struct CollectedParameters {
        Collectible* mCollectible;
    };

    static constexpr float FADE_LENGTH = 1.0f; // seconds
    static const Vostrel::Color GHOST_COLOR;
    static const Vostrel::Color NORMAL_COLOR;

    Collectible(Vostrel::Vector2 const& position, float angle, Vostrel::Vector2 const& scale);
    ~Collectible() override;

    void setProperties(Vostrel::PropertyList const& properties) override;
    void update(float dt) override;
    void particleHasCollided(FluidSimulation& simulation, FluidParticle& particle, int shapeIndex,
                             bool& remove) override;
    void handleTouchDown(Vostrel::Vector2 const& position) override;
    void handleTouchMoved(Vostrel::Vector2 const& position, Vostrel::Vector2 const& previous) override;
    void handleTouchUp(Vostrel::Vector2 const& position) override;
    bool handleLostTouch() override { return true; }
    void _initFinished() override;

    std::string const& getCollectibleID() const { return mCollectibleID; }
    // A change of state restarts the state timer; reaching state 2 asks for the report,
    // unless the item has reported already.
    void setExposed(ExposedState state);
    ExposedState getExposed() const { return mExposedState; }
    void turnToGhost();
    bool isGhost() const { return mGhost; }
    bool isCollected() const { return mCollectedFadeTime >= 0.0f; }
    void setCollectedCallback(Vostrel::SharedPtr<Vostrel::Callback> callback) { mCollectedCallback = callback; }

    ExposedState mExposedState = ES_COVERED;
    float mStateTimer = 0.0f;
    bool mReportPending = false;
    Vostrel::Vector2 mRestScale{1.0f, 1.0f};
    Vostrel::Vector2 mTapPosition;
    float mTapTimer = 0.0f;
    float mCollectedFadeTime = -1.0f;
    bool mFadeFinished = false;
    std::string mCollectibleID;
    bool mGhost = false;
    Vostrel::Color mColor;
    float mBrightness = 1.0f;
    float mSpinSpeed = 0.0f; // radians per update
    Vostrel::SharedPtr<Vostrel::Callback> mCollectedCallback;
};

} // namespace Tumbel
