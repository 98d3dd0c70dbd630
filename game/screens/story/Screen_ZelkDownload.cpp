/*
 * Handles the bonus download on top of DownloadOfferScreen and decides where the player goes
 * afterwards. _setDownloading() switches the widgets, the gear and the start guard together, for
 * the button press as well as for a failure. A finished download goes through _finishedDownload(),
 * which picks its route from the screens on the stack and from GameSettings::game2challenge.
 * _revealChallenges() is shared by that route and by closing; it only queues changes, and its
 * caller commits them.
 */
#include "game/screens/story/Screen_ZelkDownload.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/screens/ScreenManager.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/ScreenTypes.h"
#include "game/settings/GameSettings.h"

namespace Tumbel {

using Vostrel::PropertyList;
using Vostrel::ScreenManager;
using Vostrel::TextManager;
using Vostrel::Widget;

namespace {

char const* const kTag = "KPTumbel";

// ".webp" of "/Tumbel/Textures/QRV_logo.webp"; empty when the name has no extension.
std::string extensionOf(std::string const& path) {
    size_t const slash = path.rfind('/');
    size_t const dot = path.rfind('.');
    // A dot before the last slash belongs to a folder name: "/a.b/logo" gives an empty string,
    // "/a.b/logo.webp" gives ".webp".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return std::string();
    }
    return path.substr(dot);
}

} // namespace

char const* const Screen_ZelkDownload::kLayout = "/Tumbel/Data/SN_ZelkDownload.xml";
char const* const Screen_ZelkDownload::kLogoBase = "/Tumbel/Textures/QRV_logo_";

Screen_ZelkDownload::Screen_ZelkDownload()
    : DownloadOfferScreen(SCREEN_ZELK_DOWNLOAD, kLayout), mGearTurning(false) {}

Screen_ZelkDownload::~Screen_ZelkDownload() {}

void Screen_ZelkDownload::_widgetsLoaded() {
    Widget* logo = mWidgetManager->getWidget(kLogo);
    std::string const language = TextManager::getISOCodeForCurrentLanguage();
    // English keeps the logo of the layout. For another language the localised file is looked up
    // first: code "fr" and a ".webp" logo give "/Tumbel/Textures/QRV_logo_fr.webp". The texture is
    // checked because its file name supplies the extension.
    if (logo && logo->getTexture(0) &&
        language != TextManager::getISOCodeForLanguage(Vostrel::ENGLISH_NTSC)) {
        PropertyList userData;
        userData["loc_texture"] = 1;
        Vostrel::FileManager::getInstancePtr()->fileExists(
            kLogoBase + language + extensionOf(logo->getTexture(0)->getFileName()),
            Vostrel::CreateMemberCallbackPtr(*this, &Screen_ZelkDownload::_fileExistsCallback), userData,
            Vostrel::FileManager::PP_TryPlatformTags);
    }
    // These widgets belong to a running download and stay hidden until _setDownloading(true).
    for (int id :
         {static_cast<int>(kProgressBar), static_cast<int>(kDownloadingLine), static_cast<int>(kGear)}) {
        if (Widget* widget = mWidgetManager->getWidget(id)) {
            widget->setVisible(false);
        }
    }
}

void Screen_ZelkDownload::_setDownloading(bool downloading) {
    _setDownloadWidgets(downloading);
    if (Widget* line = mWidgetManager->getWidget(kDownloadingLine)) {
        line->setVisible(downloading);
    }
    // The gear and the start guard change together, so a failure both stops the gear and lets the
    // button work again.
    mGearTurning = downloading;
    mDownloadStarted = downloading;
}

void Screen_ZelkDownload::_downloadButtonPressed() {
    if (mDownloadStarted) {
        return;
    }
    _setDownloading(true);
    _send(Vostrel::MID_StartBonusContentDownload);
}

bool Screen_ZelkDownload::_downloadMessage(Vostrel::Message const& message) {
    switch (message.mID) {
    case Vostrel::MID_NotifyBonusContentDownloadProgress: {
        Vostrel::Property const* value = message.mProperties.getValueForKey("downloadProgress");
        // A message without the value sets the bar to 0.
        _setProgress(value ? value->asFloat() : 0.0f);
        return true;
    }
    case Vostrel::MID_NotifyBonusContentDownloadFailed:
        _setDownloading(false);
        _setProgress(0.0f);
        return true;
    case Vostrel::MID_NotifyBonusContentDownloadFinished:
        _finishedDownload();
        // Returns false although the message was acted on, unlike progress and failure, so the
        // caller sees it as not consumed.
        return false;
    default:
        return false;
    }
}

bool Screen_ZelkDownload::_revealChallenges() {
    // Both screens are checked before anything is queued, so on false the screen stack is
    // untouched and the caller can take another way.
    if (!ScreenLoader::canBuild(SCREEN_SCROLL_GROUP) || !ScreenLoader::canBuild(SCREEN_CHALLENGES)) {
        Vostrel::Logger::printf(kTag, 3, "Screen_ZelkDownload - no bonus-challenge list to return to\n");
        return false;
    }
    ScreenSettings::_popToRevealScreen(SCREEN_SCROLL_GROUP, PropertyList());
    ScreenManager::pushScreen(SCREEN_CHALLENGES);
    return true;
}

void Screen_ZelkDownload::_finishedDownload() {
    if (mClosing) {
        return;
    }
    // A repeated finished message, or one that comes after closing has begun, returns above and
    // cannot queue a second route.
    mClosing = true;
    _startFlyOut();
    if (ScreenManager::getScreenWithName(SCREEN_CHALLENGES) && !GameSettings::game2challenge) {
        // The list below takes over once the fly-out has removed this screen.
        return;
    }
    // Without a gameplay screen there is no level to return to, and the fly-out is all that
    // happens.
    if (!ScreenManager::getScreenWithName(SCREEN_GAME)) {
        return;
    }
    if (GameSettings::game2challenge) {
        if (_revealChallenges()) {
            ScreenManager::commitScreenChanges();
            _markPopQueued();
        }
        // Cleared whether or not the list could be revealed, so the request is used up by this
        // download.
        GameSettings::game2challenge = false;
        return;
    }
    // The gameplay screen is revealed before the message asks for the challenge to start in it.
    ScreenSettings::popToRevealScreen(SCREEN_GAME, PropertyList());
    _markPopQueued();
    _send(Vostrel::MID_StartBonusChallenge);
}

void Screen_ZelkDownload::_closeButtonPressed() {
    if (!_beginClosing(Vostrel::MID_CancelBonusContentDownload)) {
        return;
    }
    // The reveal pops this screen on its way down to the scroll group: counted once.
    if (!GameSettings::game2challenge || !_revealChallenges()) {
        ScreenManager::popScreen(false);
    }
    _commitUnderFade();
}

} // namespace Tumbel
