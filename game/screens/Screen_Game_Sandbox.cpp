#include "game/screens/Screen_Game_Sandbox.h"

#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/screens/Transition.h"
#include "game/screens/ScreenTypes.h"
#include "game/settings/GameSettings.h"

#include <GLES/gl.h>

namespace Tumbel {

namespace {
// The HUD widgets the sandbox never shows, in the order they are hidden.
int const kHudWidgets[] = {105, 106, 110, 120, 100, 101, 102, 105, 106, 200, 210, 211, 212};
// Title widgets hidden before every pass.
int const kTitleWidgets[] = {120, 130, 131, 110, 10};
} // namespace

Screen_Game_Sandbox::Screen_Game_Sandbox() : Screen_Game(), mResumeScreen(false) {
    mCheckWinLose = false;
    mHasResultsPortal = false;
    mIsSandbox = true;
    GameSettings::mIsSandbox = true;
}

Screen_Game_Sandbox::~Screen_Game_Sandbox() {
    GameSettings::mIsSandbox = false;
}

void Screen_Game_Sandbox::loadPropertyList(Vostrel::PropertyList const& properties) {
    Screen_Game::loadPropertyList(properties);
    if (properties.keyExists("ResumeScreen")) {
        mResumeScreen = properties["ResumeScreen"].asBool();
    }
}

void Screen_Game_Sandbox::enter() {
    Screen_Game::enter();
    if (mResumeScreen) {
        return;
    }
    Vostrel::PropertyList properties;
    // The calendar asks the gameplay screen for its world whenever it needs it; the value
    // only says that there is one.
    properties["World"] = mWorld != nullptr;
    Vostrel::ScreenManager::pushScreen(SCREEN_LEVEL_SELECT_SANDBOX, properties);
    Vostrel::ScreenManager::commitScreenChanges();
}

void Screen_Game_Sandbox::update(float dt, bool isTop) {
    Screen_Game::update(dt, isTop);
}

void Screen_Game_Sandbox::handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                                      Vostrel::Widget* widget) {
    Screen_Game::handleEvent(widgetId, record, widget);
}

void Screen_Game_Sandbox::_finalLoadStep() {
    Screen_Game::_finalLoadStep();
    hideGameUI();
}

void Screen_Game_Sandbox::hideGameUI() {
    for (int id : kHudWidgets) {
        _setWidgetVisible(id, false);
    }
    _setWidgetVisible(W_CAMERA_SLIDER, false);
}

void Screen_Game_Sandbox::draw(int layer) {
    glClear(GL_COLOR_BUFFER_BIT);
    for (int id : kTitleWidgets) {
        _setWidgetVisible(id, false);
    }
    int const exchanged = layer == 0 ? 1 : layer == 1 ? 0 : layer;
    Screen_Game::draw(exchanged);
    // The gameplay screen draws a reload's fade in its widget pass, which the exchange
    // moved to the pass that the next clear wipes: it is drawn over the level instead.
    if (exchanged == 0 && mReloadTransition && mFinalLoadStepDone && !mIsDrawPause) {
        mReloadTransition->draw();
    }
}

} // namespace Tumbel
