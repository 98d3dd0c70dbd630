/*
 * Answers the game's platform hooks, most of them with an empty body or a zero. Building the
 * object routes the settings' analytics sink to it, and destroying it unhooks the sink again.
 * Requests for a platform service leave as broadcasts in the game message class. An unlocked
 * achievement takes the longest path: its identifier gives a title, title and star total give a
 * line of text, and both are broadcast as a tile before the analytics event is raised.
 */
#include "port/TumbelGame_OSKA.h"

#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/screens/GameScreen.h"
#include "game/settings/GameSettings.h"

#include <cstdio>

namespace Tumbel {

namespace {

TumbelGame* makeOskaGame() {
    return new TumbelGame_OSKA();
}

size_t const kMaxAchievementLine = 255;

void broadcast(int id, Vostrel::PropertyList const& properties = Vostrel::PropertyList()) {
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(
        Vostrel::Message(Vostrel::MC_Game, id, properties));
}

} // namespace

void TumbelGame_OSKA::installAsGameClass() {
    setInstanceMaker(&makeOskaGame);
}

TumbelGame_OSKA::TumbelGame_OSKA() {
    Vostrel::Logger::printf("Tumbel", 1, "TumbelGame_OSKA::TumbelGame_OSKA()\n");
    // The lambda holds a bare this, so the destructor has to empty the sink before the object
    // goes.
    GameSettings::mAnalyticsSink = [this](char const* name, Vostrel::PropertyList const& properties) {
        sendAnalyticsEvent(name, properties);
    };
}

TumbelGame_OSKA::~TumbelGame_OSKA() {
    GameSettings::mAnalyticsSink = GameSettings::AnalyticsSink();
}

bool TumbelGame_OSKA::messageRx(Vostrel::Message const&) {
    return false;
}

void TumbelGame_OSKA::initialize() {}
void TumbelGame_OSKA::onRelaunch() {}
void TumbelGame_OSKA::onActivated() {}

void TumbelGame_OSKA::loadingThreadFunction(Vostrel::GameScreen* screen, Vostrel::PropertyList& properties) {
    if (screen) {
        screen->loadPropertyList(properties);
        screen->enter();
    }
    // Cleared last, after enter() has returned, and also when there was no screen to load.
    mLoadingThreadIsRunning = false;
}

// Every analytics event of the game ends here.
void TumbelGame_OSKA::sendAnalyticsEvent(char const*, Vostrel::PropertyList) {}

void TumbelGame_OSKA::launchReferralStore() {}

void TumbelGame_OSKA::authenticatePlayerWithPlatform() {
    broadcast(Vostrel::MID_AuthenticatePlayerWithPlatform);
}

void TumbelGame_OSKA::showPlatformAchievementsView() {
    broadcast(Vostrel::MID_ShowPlatformAchievements);
}

std::string TumbelGame_OSKA::achievementLine(std::string const& title, int stars) {
    // The title is an argument, never the format: a "%" in a text stays a "%".
    char const* const format = "You unlocked %s. You've earned %d stars so far";
    // This first call only measures; a negative result is a formatting error and gives an empty
    // line.
    int const length = std::snprintf(nullptr, 0, format, title.c_str(), stars);
    if (length < 0) {
        return std::string();
    }
    // One byte more than the text, for the terminator snprintf writes; the resize below removes
    // it.
    std::string line(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(&line[0], line.size(), format, title.c_str(), stars);
    line.resize(static_cast<size_t>(length));
    if (line.size() > kMaxAchievementLine) {
        // A cut inside a character drops the whole character.
        size_t end = kMaxAchievementLine;
        // In UTF-8 the bytes after a character's first have the form 10xxxxxx. If a two-byte
        // character sits at 254 and 255, line[255] is such a byte, end steps back to 254, and the
        // line keeps bytes 0 to 253.
        while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) {
            --end;
        }
        line.resize(end);
    }
    return line;
}

void TumbelGame_OSKA::sendAchievementToServer(Vostrel::PropertyList const& properties) {
    // Without the key the identifier is empty and the rest still runs.
    std::string const identifier =
        properties.keyExists("ach_identifier") ? properties["ach_identifier"].asString() : std::string();
    std::printf("%s\n", identifier.c_str());
    std::fflush(stdout);
    std::string const title = Vostrel::TextManager::getString(identifier);
    std::string const line =
        achievementLine(title, GameSettings::getTotalStarCount(static_cast<TumbelConstants::StorylineType>(
                                   GameSettings::currentStoryline)));

    Vostrel::PropertyList tile;
    tile.setValueForKey("tiletext1", Vostrel::Property(title));
    tile.setValueForKey("tiletext2", Vostrel::Property(line));
    broadcast(Vostrel::MID_ShowAchievementTile, tile);

    Vostrel::PropertyList event;
    event.setValueForKey("context", Vostrel::Property("achievement"));
    event.setValueForKey("action", Vostrel::Property("unlocked"));
    event.setValueForKey("type", Vostrel::Property(identifier));
    sendAnalyticsEvent("game_action", event);
}

void TumbelGame_OSKA::showAds(int) {}
void TumbelGame_OSKA::hideAds(int) {}
void TumbelGame_OSKA::hideAds() {}

long TumbelGame_OSKA::getFreeMemory() {
    return 0;
}

long TumbelGame_OSKA::getMemoryUsedByGame() {
    return 0;
}

int TumbelGame_OSKA::getFPS() {
    float const frameTime = GameSettings::frameTime;
    // Written as a negation so that a NaN also gives 0; a frame time of 0.03 gives 33.
    if (!(frameTime > 0.0f)) {
        return 0;
    }
    return static_cast<int>(1.0f / frameTime);
}

void TumbelGame_OSKA::_applyThreadGLContext() {}

void TumbelGame_OSKA::resetUserDatabase(int databaseKey) {
    TumbelGame::resetUserDatabase(databaseKey);
}

void TumbelGame_OSKA::openURL(std::string const&) {}

} // namespace Tumbel
