/*
 * Shows one layout with two buttons and hides the one that does not fit the way the player came
 * in. loadPropertyList records the route in mFromMainMenu, enter announces the screen and starts
 * the layout load, and _finishedLoadingWidgets hides a button once the widgets exist, so the
 * properties have to arrive before the load finishes. Button events end in forwardKeyPressed or
 * backKeyPressed, which refuse to leave when that would empty the stack with no next screen to
 * build.
 */
#include "game/screens/menus/Screen_Tutorial.h"

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenProjection.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"

#include <GLES/gl.h>

namespace Tumbel {

namespace {
char const* const kTag = "Screen_Tutorial";
char const* const kLayout = "/Tumbel/Data/SN_Tutorial.xml";
char const* const kFirstPack = "LP_LEMONS";
} // namespace

Screen_Tutorial::Screen_Tutorial()
    : TQScreen(SCREEN_TUTORIAL), Vostrel::MessageReceiver(Vostrel::MC_Game), mFromMainMenu(false),
      mBackPressed(false) {}

Screen_Tutorial::~Screen_Tutorial() {}

void Screen_Tutorial::loadPropertyList(Vostrel::PropertyList const& properties) {
    mFromMainMenu = properties.getValueForKey("FromMainMenu") != nullptr;
}

void Screen_Tutorial::enter() {
    Vostrel::PropertyList event;
    event["Event"] = "ScreenEvent";
    // The value the credits and text screens send as well.
    event["ScreenEnter"] = "Screen_Credits";
    Vostrel::Message message(Vostrel::MC_Game, Vostrel::MID_TrackScreenEvent, event);
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(message);
    _buildUI();
}

void Screen_Tutorial::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_Tutorial::_finishedLoadingWidgets));
}

void Screen_Tutorial::_finishedLoadingWidgets(void* parameters) {
    int32_t const* result = static_cast<int32_t const*>(parameters);
    // A null or failed result leaves without touching a button, because the widgets looked up
    // below may not exist.
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Vostrel::Logger::printf(kTag, 4, "Screen_Tutorial - the layout [%s] did not load\n", kLayout);
        return;
    }
    // The route picks the button to remove: from the main menu 3 goes and 1 stays, otherwise 1
    // goes and 3 stays. Without loadPropertyList the flag is still false, which gives the settings
    // variant.
    Vostrel::Widget* hidden = mWidgetManager->getWidget(mFromMainMenu ? kBackButton : kForwardButton);
    if (hidden) {
        hidden->setVisible(false);
    } else {
        Vostrel::Logger::printf(kTag, 4, "Screen_Tutorial - the layout [%s] has no button [%d]\n", kLayout,
                                mFromMainMenu ? kBackButton : kForwardButton);
    }
}

void Screen_Tutorial::update(float dt, bool) {
    mWidgetManager->update(dt);
}

void Screen_Tutorial::draw(int layer) {
    _drawWidgetPassWithoutLayerOne(layer);
}

void Screen_Tutorial::handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const&, Vostrel::Widget*) {
    if (widgetId == kForwardButton) {
        forwardKeyPressed();
    } else if (widgetId == kBackButton) {
        backKeyPressed();
    }
}

bool Screen_Tutorial::messageRx(Vostrel::Message const&) {
    return false;
}

void Screen_Tutorial::forwardKeyPressed() {
    // Tested before popAllScreens, because after it there is no screen left to stay on.
    if (!ScreenLoader::canBuild(SCREEN_GAME)) {
        Vostrel::Logger::printf(kTag, 3, "Screen_Tutorial - no gameplay screen to start [%s] on; staying\n",
                                kFirstPack);
        return;
    }
    Vostrel::ScreenManager::popAllScreens();
    {
        using namespace GameDatabase;
        // Reads one column of the row named kFirstPack. Without such a row the Facebook name keeps
        // its earlier value and no LevelPackSelected message goes out, yet goPlayPack below still
        // runs.
        Vostrel::DatabaseIterator it(kKey, TumbelConstants::LevelPackInfoFieldNames[13], kLevelPackInfo,
                                     eq(lp(LP_PackName)), Vostrel::SqlValues{kFirstPack});
        if (it.next()) {
            GameSettings::currentLevelPackFacebookName = it.getStringAtIndex(0);
            Vostrel::PropertyList payload;
            payload["LevelPackID"] = GameSettings::currentLevelPackFacebookName;
            Vostrel::Message message(Vostrel::MC_Game, Vostrel::MID_LevelPackSelected, payload);
            Vostrel::BroadcastManager::getInstancePtr()->messageTx(message);
        }
    }
    Vostrel::SoundManager::getInstancePtr()->stopMusic();
    bool wentToLevelSelect = false;
    GameSettings::goPlayPack(kFirstPack, 0, wentToLevelSelect);
}

void Screen_Tutorial::backKeyPressed() {
    if (mBackPressed) {
        return;
    }
    ScreenTypes const target = mFromMainMenu ? SCREEN_MAIN_MENU_V2 : SCREEN_SETTINGS;
    // Counted before the pop, which changes the number. With another screen underneath, that one
    // is simply uncovered and target is not needed.
    bool const alone = Vostrel::ScreenManager::getScreenCount() == 1;
    if (alone && !ScreenLoader::canBuild(target)) {
        Vostrel::Logger::printf(kTag, 3, "Screen_Tutorial - no screen [%u] to go back to; staying\n",
                                static_cast<unsigned>(target));
        return;
    }
    // Set only when the screen is sure to leave: a press refused above can be tried again, while a
    // second press after this point cannot pop another screen.
    mBackPressed = true;
    Vostrel::ScreenManager::popScreen(false);
    if (!alone) {
        // A plain commit: the stack holds its queue after every flush until one comes.
        Vostrel::ScreenManager::commitScreenChanges();
        return;
    }
    // mFromMainMenu is read after the pop, so popScreen must leave this object alive until the
    // function returns.
    if (mFromMainMenu) {
        ScreenSettings::goMainMenu_v2(false);
    } else {
        // goSettings commits under its own fade; a second commit would run a second fade.
        ScreenSettings::goSettings(true, Vostrel::PropertyList());
    }
}

} // namespace Tumbel
