// The game state's members and the operations that only read them.
#include "game/settings/GameSettings.h"

#include "Vostrel/core/Language.h"
#include "Vostrel/graphics/Texture.h"

namespace Tumbel {

// Every static member declared in the header needs exactly one definition, and these lines give it
// along with the value held before any screen or database call changes it.
int GameSettings::currentStoryline = TumbelConstants::STORYLINE_TUMBEL;
// No pack is current at start, while currentLevelIndex already starts at 0, so an index of 0 there
// does not by itself mean that a level was chosen.
int GameSettings::currentLevelPackIndex = -1;
std::string GameSettings::currentLevelPackName;
std::string GameSettings::currentLevelPackFacebookName;
int GameSettings::currentLevelPackViewIndex = 0;
std::string GameSettings::selectedLevelPackName;
int GameSettings::currentLevelIndex = 0;
std::string GameSettings::currentLevelName;
std::vector<std::string> GameSettings::mLevelList;
std::string GameSettings::mCurrentBonusFileName;
Vostrel::SharedPtr<Vostrel::Texture> GameSettings::currentLevelBackgroundTexture;
std::map<TumbelConstants::MusicGroups, int> GameSettings::currentLevelMusic;
int GameSettings::currentTrackPlayCount = 0;
std::string GameSettings::lastCollectedObjName;
// The challenge functions treat -1 as "look it up by level file name", so it cannot serve as the
// ID of a real challenge. getChallengeAvailability overwrites this member when such a lookup finds
// a row.
int GameSettings::currentLevelChallengeID = -1;
int GameSettings::lastChallengeAttempt = -1;

bool GameSettings::currentLevelIsBonus = false;
bool GameSettings::currentLevelIsSecret = false;
bool GameSettings::currentLevelIsChallenge = false;
bool GameSettings::currentLevelIsLOTW = false;
bool GameSettings::currentLevelIsSandbox = false;
bool GameSettings::mPlaySandbox = false;
bool GameSettings::mIsSandbox = false;
bool GameSettings::mAtPreoff = false;
std::string GameSettings::mLevelAfterPreoff;
int GameSettings::mHiddenLevelPreviousScreen = -1;
int GameSettings::currentScreenIndex = 0;

bool GameSettings::challenge2game = false;
bool GameSettings::game2challenge = false;
bool GameSettings::game2collectible = false;
bool GameSettings::changeStoryline = false;
bool GameSettings::tobbsLevel2Challenge = false;
bool GameSettings::didExplode = false;
bool GameSettings::shouldShowBrampHint = false;
bool GameSettings::mShowLOTWNotification = false;
bool GameSettings::mTerminatingApp = false;
bool GameSettings::isTakingScreenShot = false;
bool GameSettings::showDebugInfoOverlay = false;
bool GameSettings::showFingerTexture = false;
bool GameSettings::mChristmasTheme = false;
bool GameSettings::isWardel = false;
bool GameSettings::isK27 = false;
bool GameSettings::checkForTELDVO = false;

// These defaults hold until reinitializeSoundManager reads the rows for sound, music and voice; it
// does not touch subtitlesOn.
bool GameSettings::musicOn = true;
bool GameSettings::soundOn = true;
bool GameSettings::voiceOn = true;
bool GameSettings::subtitlesOn = true;

int GameSettings::systemLanguage = Vostrel::ENGLISH_NTSC;
// The value 11 stands in the class, so this definition only provides storage and must not repeat
// an initialiser.
const int GameSettings::mLanguageCount;
// The order is the cycling order, so moving an entry changes which language comes next. The bound
// is fixed by mLanguageCount: a twelfth entry would not compile, and a missing one would leave a
// zero at the end, so change both together.
const int GameSettings::mLanguageList[GameSettings::mLanguageCount] = {
    Vostrel::ENGLISH_NTSC,
    Vostrel::FRENCH_NTSC,
    Vostrel::ITALIAN,
    Vostrel::GERMAN,
    Vostrel::SPANISH_NTSC,
    Vostrel::JAPANESE,
    Vostrel::CHINESE_SIMPLIFIED,
    Vostrel::CHINESE_TRADITIONAL,
    Vostrel::RUSSIAN,
    Vostrel::KOREAN,
    Vostrel::PORTUGUESE_BRAZILIAN,
};

std::string GameSettings::mLOTWQuibLevelName;
std::string GameSettings::mLOTWQuibFileName;
int GameSettings::mLOTWPackID = -1;

std::string GameSettings::ContentBasePath;
std::string GameSettings::UserStoreBasePath;
std::string GameSettings::promotionSuffix;
std::string GameSettings::themeSuffix;
std::string GameSettings::seedSuffix;

float GameSettings::frameTime = 0.0f;
float GameSettings::weightRatio = 0.0f;
int GameSettings::TargetFramerate = 1;
#if defined(__arm__) || defined(__aarch64__)
int GameSettings::FluidThreads = 1;
#else
int GameSettings::FluidThreads = 0;
#endif
int GameSettings::CurrentDeviceOrientation = 2;
bool GameSettings::AllowDeviceRotation = true;

Vostrel::SharedPtr<Vostrel::Texture> GameSettings::rockRTT;
bool GameSettings::RockRTTCreate = false;
Vostrel::SharedPtr<Vostrel::Texture> GameSettings::resultsRTT;
bool GameSettings::ResultsRTTCreate = false;

// Starts as an empty function, which sendAnalyticsEvent tests for before calling.
GameSettings::AnalyticsSink GameSettings::mAnalyticsSink;

namespace {

// Takes the name by value so that callers can move theirs in. "menu" with the suffix "snow" gives
// "menu_snow".
std::string withSuffix(std::string name, std::string const& suffix) {
    // Without this test an unset suffix would still leave a trailing underscore, and the result
    // would name a different asset.
    if (suffix.empty()) {
        return name;
    }
    return name + "_" + suffix;
}

} // namespace

// The suffix is read at each call, so a later change affects only names built afterwards. Nested
// calls add suffixes from the inside out, which makes their order part of the resulting name.
std::string GameSettings::appendPromotion(std::string name) {
    return withSuffix(std::move(name), promotionSuffix);
}

std::string GameSettings::appendTheme(std::string name) {
    return withSuffix(std::move(name), themeSuffix);
}

std::string GameSettings::appendSeedSuffix(std::string name) {
    return withSuffix(std::move(name), seedSuffix);
}

void GameSettings::loadSettings() {}

void GameSettings::saveSettings() {}

void GameSettings::sendAnalyticsEvent(char const* name, Vostrel::PropertyList const& properties) {
    // Calling an empty std::function is an error in its own right, so the test is what lets events
    // be sent before a sink is installed.
    if (mAnalyticsSink) {
        mAnalyticsSink(name, properties);
    }
}

} // namespace Tumbel
