/*
 * Handles the download offer on top of DownloadOfferScreen, which supplies the shared widgets,
 * flags and closing steps. The button starts the download once, and the notifications that follow
 * arrive in _downloadMessage(), which moves the bar, re-arms the button after a failure or swaps
 * the screens when the download is complete. mDownloadStarted guards the start and mClosing the
 * swap, so repeated presses or messages do not queue the work twice.
 */
#include "game/screens/story/Screen_WaterDemo.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/screens/ScreenManager.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenTypes.h"
#include "game/settings/GameSettings.h"

namespace Tumbel {

using Vostrel::PropertyList;
using Vostrel::ScreenManager;
using Vostrel::Widget;

bool downloading = false;

char const* const Screen_WaterDemo::kLayout = "/Tumbel/Data/SN_WaterDemo.xml";
char const* const Screen_WaterDemo::kAssetName = "Water-Demo-Content";

Screen_WaterDemo::Screen_WaterDemo() : DownloadOfferScreen(SCREEN_WATER_DEMO, kLayout) {}

Screen_WaterDemo::~Screen_WaterDemo() {}

void Screen_WaterDemo::_widgetsLoaded() {
    // Bar and gear stay hidden until a download starts. The casts give the list the single element
    // type int, and an id the layout lacks is skipped.
    for (int id : {static_cast<int>(kProgressBar), static_cast<int>(kGear)}) {
        if (Widget* widget = mWidgetManager->getWidget(id)) {
            widget->setVisible(false);
        }
    }
}

void Screen_WaterDemo::_downloadButtonPressed() {
    if (mDownloadStarted) {
        return;
    }
    // Set before anything is sent, so a further press returns above until a failure clears it.
    mDownloadStarted = true;
    PropertyList analytics;
    analytics["context"] = std::string("water_demo");
    analytics["action"] = std::string("download_assets");
    GameSettings::sendAnalyticsEvent("game_action", analytics);
    _setDownloadWidgets(true);
    downloading = true;
    PropertyList payload;
    payload["AssetName"] = std::string(kAssetName);
    _send(Vostrel::MID_StartDemoContentDownload, payload);
}

// Returns true for the messages dealt with here and false for the rest.
bool Screen_WaterDemo::_downloadMessage(Vostrel::Message const& message) {
    switch (message.mID) {
    case Vostrel::MID_NotifyDemoContentDownloadProgress: {
        Vostrel::Property const* value = message.mProperties.getValueForKey("downloadProgress");
        // A message without the value counts as 0 and sets the bar back to empty.
        float const progress = value ? value->asFloat() : 0.0f;
        _setProgress(progress);
        // Only a download that reports exactly 1 has finished.
        if (progress == 1.0f && !mClosing) {
            // Keeps a second message with progress 1 from queueing the same screen change again; a
            // value such as 0.99 only moves the bar.
            mClosing = true;
            _markPopQueued();
            PropertyList unload;
            unload["UnloadCharacters"] = 1;
            ScreenManager::popAllScreens();
            ScreenManager::pushScreen(SCREEN_GAME_TRANSITION, unload);
            ScreenManager::commitScreenChanges();
        }
        return true;
    }
    case Vostrel::MID_NotifyDemoContentDownloadFailed:
        // Undoes what the button press set, so the player can start the download again.
        _setDownloadWidgets(false);
        _setProgress(0.0f);
        mDownloadStarted = false;
        downloading = false;
        return true;
    default:
        return false;
    }
}

void Screen_WaterDemo::_closeButtonPressed() {
    // A false result means there is nothing to close now, so no screen change is queued.
    if (!_beginClosing(Vostrel::MID_CancelDemoContentDownload)) {
        return;
    }
    ScreenManager::popAllScreens();
    // Pushed first so that it lies beneath the hub or the main menu.
    ScreenManager::pushScreen(SCREEN_MENU_BACKGROUND);
    if (ScreenLoader::canBuild(SCREEN_HUB)) {
        ScreenManager::pushScreen(SCREEN_HUB);
    } else {
        // Without the storyline hub the live main menu is where a player goes back to.
        Vostrel::Logger::printf("KPTumbel", 3,
                                "Screen_WaterDemo - no storyline hub; back to the main menu\n");
        ScreenManager::pushScreen(SCREEN_MAIN_MENU_V2);
    }
    _commitUnderFade();
}

} // namespace Tumbel
