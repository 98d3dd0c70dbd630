// The round window of the results screen. While a level is played it floats over the
// level's goal portal showing the character's scene (the results screen's render texture,
// sampled as a textured circle) with the water meter round it; at the level's end it grows
// for the payoff animation and, after a win, to the full screen with the score page. It
// moves between four placements (intro, world, payoff, full screen) whose numbers and
// animation names come from the portal settings for the current pack and level; the moves
// run on tracks 1 and 2 of the results screen's timeline.
#pragma once

#include "Vostrel/core/Vector2.h"
#include "game/screens/WaterMeter.h"

#include <string>

namespace Vostrel {
class ActionList;
class SpriteBatch;
} // namespace Vostrel

namespace Tumbel {

class Screen_ResultsPortal;
class World;

class FloatingPortal {
public:
    enum GameEndState { GES_SUCCESS = 0, GES_FAILED_NO_LIQUID = 1, GES_FAILED_WRONG_LIQUID = 2 };
    enum Tracks { TRACK_MOVE = 1, TRACK_ANIMATION = 2 };

    explicit FloatingPortal(Screen_ResultsPortal* owner);
    FloatingPortal(FloatingPortal const&) = delete;
    FloatingPortal& operator=(FloatingPortal const&) = delete;

    void update(float dt);
    void draw(Vostrel::SpriteBatch& batch);
    void setWorld(World* world);
    void addFluidToMeter(bool right);
    void resetWaterMeter();
    void setPortalScreenPositions(Vostrel::Vector2 const& worldPosition, float worldScale,
                                  Vostrel::Vector2 const& payoffPosition);

    Vostrel::Vector2 getPosition() const { return mPixelPosition; }
    float getScale() const { return mScale; }
    float getAnimationScale() const { return mAnimationScale; }
    float getPayoffScale() const;
    // Each coordinate held to margin .. 1 - margin.
    static Vostrel::Vector2 screenClampWorldPosition(Vostrel::Vector2 const& position, float margin);

    void setPortalToWorld(bool force);
    // The placement flag the next setPortalToWorld(false) consumes.
    void setResetToWorld() { mResetToWorld = true; }
    void transitionPortalToIntro(void* propertyList);
    void transitionPortalToWorld();
    void gameEnded(int state);
    void transitionPortalToPayoff(GameEndState state);
    void transitionPortalToFullscreen();
    void _onSendScoreSnapshotToResultsScreen(void*);

    // Read by the results screen and tests.
    WaterMeter& getWaterMeter() { return mWaterMeter; }
    World* getWorld() const { return mWorld; }
    Vostrel::Vector2 getScreenPosition() const { return mScreenPosition; }
    Vostrel::Vector2 getUVPosition() const { return mUVPosition; }
    float getUVScale() const { return mUVScale; }
    bool getResetToWorld() const { return mResetToWorld; }

private:
    // The current pack's settings.
    float _number(char const* transition, char const* property) const;
    Vostrel::Vector2 _position(char const* transition, char const* property) const;
    std::string _animation(char const* id) const;
    bool _xlSpace() const;
    // The six moves of a placement into list: centre, radius, offset, zoom, widget position
    // and widget scale, each over its own time, in the order given by `order`.
    void _addMoves(Vostrel::ActionList& list, char const* transition, Vostrel::Vector2 const& centre, float radius,
                   float zoom, Vostrel::Vector2 const& widgetPosition, char const* order);
    // The circle's radius in screen pixels.
    float _pixelRadius() const;
    // "to_delay" of the transition on the track, when above 0.
    void _queueDelay(char const* transition, int track);

    bool mResetToWorld;
    float mScale;
    float mUVScale;
    Vostrel::Vector2 mUVPosition;
    Vostrel::Vector2 mWorldPosition;
    float mWorldScale;
    float mAnimationScale;
    Vostrel::Vector2 mPixelPosition;
    Vostrel::Vector2 mScreenPosition;
    Vostrel::Vector2 mPayoffPosition;
    Screen_ResultsPortal* mResultsScreen;
    WaterMeter mWaterMeter;
    World* mWorld;
};

} // namespace Tumbel
