#ifndef VOSTREL_SCREENS_GAMESCREEN_H
#define VOSTREL_SCREENS_GAMESCREEN_H

#include "Vostrel/animation/ActionConcurrent.h"
#include "Vostrel/animation/ActionTimeline.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/Vector2.h"

namespace Vostrel {

class WidgetManager;

// Abstract base of every screen on the screen stack. Most operations are empty hooks for
// the screens to override; the stack calls them in the order ScreenManager describes.
class GameScreen {
public:
    explicit GameScreen(unsigned int name);
    // Destroys the timeline and the loading actions; the widget manager is the subclass's.
    virtual ~GameScreen();

    virtual void beginAsyncEnter(PropertyList& properties);
    virtual void enter() = 0;
    // Steps the loading actions.
    virtual void loading(float dt);
    virtual void exit() = 0;
    virtual void recreateGraphicsContext();
    // Another screen was pushed over this one.
    virtual void beingStacked();
    // The screen above this one was popped.
    virtual void regainedTop();
    virtual void update(float dt, bool isTop) = 0;
    virtual void draw(int layer) = 0;
    virtual void loadPropertyList(PropertyList const& properties);
    // Positions are screen pixels.
    virtual void touchDown(int finger, Vector2 position);
    virtual void touchMoved(int finger, Vector2 position, Vector2 previousPosition);
    virtual void touchUp(int finger, Vector2 position);
    virtual void touchLost(int finger);
    virtual void scrollWheelUp();
    virtual void scrollWheelDown();
    // Forwards to backKeyPressed; the stack itself calls backKeyPressed.
    virtual void backButtonOnRemotePressed();
    virtual void backKeyPressed();
    virtual void accelerometerChanged(float x, float y, float z);
    // A paused screen is skipped by the stack's update walk but still drawn.
    virtual void pause(bool paused);
    // False lets touches and wheel steps pass on to the screen below.
    virtual bool consumesInput();
    virtual void notifyTransitionPhaseChange(unsigned int phase);
    // True makes the stack call beginAsyncEnter instead of loadPropertyList and enter.
    virtual bool shouldLoadAsync();
    // Drops every finger of the widget manager; nothing without one.
    virtual void resetFingers();

    // True while the loading actions hold action units.
    bool isLoading() const;

    unsigned int getName() const { return mName; }
    bool isPaused() const { return mPaused; }
    bool allowsLowerScreensToUpdate() const { return mAllowLowerScreensToUpdate; }
    WidgetManager* getWidgetManager() const { return mWidgetManager; }
    ActionConcurrent& getLoadingActions() { return mLoadingActions; }
    ActionTimeline& getTimeline() { return mTimeline; }

protected:
    unsigned int mName;
    // Screens use it so that leaving (the back key, a close button) acts once.
    bool mLeaving;
    bool mGeneralFlag;
    // When false the stack's update walk stops after this screen.
    bool mAllowLowerScreensToUpdate;
    bool mPaused;
    // Created and deleted by the subclass.
    WidgetManager* mWidgetManager;
    bool mGeneralFlagA;
    bool mGeneralFlagB;
    ActionConcurrent mLoadingActions;
    // Three tracks for the screen's animations, stepped by the subclasses.
    ActionTimeline mTimeline;
};

} // namespace Vostrel

#endif
