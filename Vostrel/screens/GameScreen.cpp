/*
 * Supplies the behaviour a screen inherits: input and lifecycle hooks that do nothing, a pause
 * flag, and loading actions whose remaining units decide isLoading. While that is true,
 * ScreenManager calls loading instead of update on the screen.
 */
#include "Vostrel/screens/GameScreen.h"

#include "Vostrel/widgets/WidgetManager.h"

namespace Vostrel {

GameScreen::GameScreen(unsigned int name)
    : mName(name), mLeaving(false), mGeneralFlag(true), mAllowLowerScreensToUpdate(true), mPaused(false),
      mWidgetManager(nullptr), mGeneralFlagA(false), mGeneralFlagB(false), mTimeline(3) {}

GameScreen::~GameScreen() {}

void GameScreen::beginAsyncEnter(PropertyList& properties) {
    (void)properties;
}

void GameScreen::loading(float dt) {
    mLoadingActions.execute(dt);
}

void GameScreen::recreateGraphicsContext() {}

void GameScreen::beingStacked() {}

void GameScreen::regainedTop() {}

void GameScreen::loadPropertyList(PropertyList const& properties) {
    (void)properties;
}

void GameScreen::touchDown(int finger, Vector2 position) {
    (void)finger;
    (void)position;
}

void GameScreen::touchMoved(int finger, Vector2 position, Vector2 previousPosition) {
    (void)finger;
    (void)position;
    (void)previousPosition;
}

void GameScreen::touchUp(int finger, Vector2 position) {
    (void)finger;
    (void)position;
}

void GameScreen::touchLost(int finger) {
    (void)finger;
}

void GameScreen::scrollWheelUp() {}

void GameScreen::scrollWheelDown() {}

// Goes through the virtual backKeyPressed, so a subclass that overrides just that one handles the
// remote's button as well.
void GameScreen::backButtonOnRemotePressed() {
    backKeyPressed();
}

void GameScreen::backKeyPressed() {}

void GameScreen::accelerometerChanged(float x, float y, float z) {
    (void)x;
    (void)y;
    (void)z;
}

// An override has to call this or set mPaused itself, since isPaused reads the flag.
void GameScreen::pause(bool paused) {
    mPaused = paused;
}

bool GameScreen::consumesInput() {
    return true;
}

void GameScreen::notifyTransitionPhaseChange(unsigned int phase) {
    (void)phase;
}

bool GameScreen::shouldLoadAsync() {
    return false;
}

void GameScreen::resetFingers() {
    // The pointer is null until a subclass creates a manager, and a screen may do without one.
    if (mWidgetManager) {
        mWidgetManager->_clearFingers();
    }
}

bool GameScreen::isLoading() const {
    return mLoadingActions.calculateActionUnits() > 0;
}

} // namespace Vostrel
