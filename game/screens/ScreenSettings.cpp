/*
 * Turns navigation requests into queued operations on the screen stack and commits them plainly or
 * under a fade, iris or slide. The go-functions differ in what leaves first: the whole stack, the
 * screens above a live one, or nothing when a screen goes on top. Sandbox levels are looked up for
 * the pack GameSettings holds as current, and the backgrounds that are live decide the transition
 * into a level. Pack movies take a detour: the request is packed into a property list, the file
 * manager is asked for the file, and its callback resumes the navigation from that list.
 */
#include "game/screens/ScreenSettings.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/Color.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/screens/GameScreen.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/screens/Transition.h"
#include "game/screens/menus/Screen_MenuBackground.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"

#include <vector>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::DatabaseIterator;
using Vostrel::PropertyList;
using Vostrel::ScreenManager;
using Vostrel::SqlValues;
using Vostrel::Transition;
using Vostrel::Vector2;

namespace {

char const* const kTag = "ScreenSettings";
char const* const kIrisTexture = "/Tumbel/Textures/ui_iris.webp";
// Transition ids as commitScreenChanges takes them, alone or in a list. _slideCommitScreen tests
// for the iris with a literal 4, so a new value for kIrisTransition must be changed there too.
unsigned int const kFadeTransition = 1;
unsigned int const kIrisTransition = 4;
unsigned int const kWidgetSlideTransition = 5;
Vostrel::Color const kScrollGroupColor(0, 95, 99, 255);

// A pack name may only name a movie file when it cannot leave the movie folder.
bool isPlainName(std::string const& name) {
    // The name is spliced into a path before a suffix, so both kinds of separator and ".." are
    // refused. A NUL is refused because a C string of the path would end there and lose the
    // suffix. "LP_ARTIST" passes, as does a single dot inside a name; "a/b" and an empty name do
    // not.
    return !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos &&
           name.find('\0') == std::string::npos && name.find('\\') == std::string::npos;
}

bool isLive(unsigned int id) {
    return ScreenManager::getScreenWithName(id) != nullptr;
}

// Needs a screen on the stack, since the top screen is dereferenced for its id; both callers ask
// stackEmpty first. CurrentScreen is read before the push, while the screen being left is still
// the top.
void pushScrollGroup(PropertyList& properties, int widgetPressed) {
    properties["BackgroundColor"] = kScrollGroupColor;
    properties["WidgetPressed"] = widgetPressed;
    properties["CurrentScreen"] = static_cast<int>(ScreenManager::peekTop()->getName());
    ScreenManager::pushScreen(SCREEN_SCROLL_GROUP, properties);
    ScreenManager::commitScreenChanges();
}

// True means the caller must return without queuing anything; the log line, with the name passed
// as function, is already written.
bool stackEmpty(char const* function) {
    if (ScreenManager::peekTop()) {
        return false;
    }
    Vostrel::Logger::printf(kTag, 4, "ScreenSettings::%s - no screen on the stack; nothing queued\n", function);
    return true;
}

} // namespace

// The static is made on the first call, so a subsystem can install its hook without depending on
// the initialisation order of globals. The reference leads to the one shared set.
ScreenSettings::Hooks& ScreenSettings::hooks() {
    static Hooks sHooks;
    return sHooks;
}

// Maps widths from 320 to 720 pixels onto scales from 0.5 to 1. A width of 520 gives t = 0.5 and a
// scale of 0.75; widths outside the ramp are clamped to its ends.
float ScreenSettings::_captionScale() {
    float width = Vostrel::ScreenCoord::getScreenResolution().x;
    float t = Vostrel::clampf((width - 320.0f) / (720.0f - 320.0f), 0.0f, 1.0f);
    return (t + 1.0f) * 0.5f;
}

// Writes into the caller's list and replaces entries already there under these keys, so a caller's
// own values for them must be set afterwards.
void ScreenSettings::_setDefaultTransitionProperties(PropertyList& list, bool caption) {
    list[Transition::tk_pauseLength] = 0;
    if (!caption) {
        return;
    }
    list[Transition::tk_fontName] = "outlined";
    list[Transition::tk_fontColor] = Vostrel::Color(255, 255, 255, 255);
    list[Transition::tk_fontText] = Vostrel::TextManager::getString("LOADING");
    list[Transition::tk_fontPos] = Vector2(0.5f, 0.8f);
    list[Transition::tk_fontScale] = _captionScale();
}

void ScreenSettings::_fadeCommitScreen(bool caption) {
    // Calling an empty std::function throws, so the hook is tested first. Of the commits here only
    // the fade asks the subtitle to finish; the iris and the slide do not.
    if (hooks().hideSubtitle) {
        hooks().hideSubtitle();
    }
    PropertyList list;
    _setDefaultTransitionProperties(list, caption);
    ScreenManager::commitScreenChanges(kFadeTransition, TumbelConstants::DEFAULT_TRANSITION_FADE_LENGTH, list);
}

void ScreenSettings::_defaultCommitScreen(bool caption) {
    _fadeCommitScreen(caption);
}

void ScreenSettings::defaultCommitScreen() {
    _defaultCommitScreen(true);
}

void ScreenSettings::_irisCommitScreen() {
    PropertyList list;
    _setDefaultTransitionProperties(list, true);
    list[Transition::tk_irisTextureName] = kIrisTexture;
    ScreenManager::commitScreenChanges(kIrisTransition, TumbelConstants::DEFAULT_TRANSITION_FADE_LENGTH, list);
}

// The list arrives by value, so the additions stay out of the caller's copy. type is a transition
// to commit together with the widget slide, or -1 for the slide alone: type 1 gives the ids {1,
// 5}, type -1 gives {5}.
void ScreenSettings::_slideCommitScreen(PropertyList list, int type) {
    _setDefaultTransitionProperties(list, true);
    list[Transition::tk_numScreensInStack] = 1;
    std::vector<unsigned int> ids;
    if (type != -1) {
        ids.push_back(static_cast<unsigned int>(type));
    }
    ids.push_back(kWidgetSlideTransition);
    if (type == 4) {
        list[Transition::tk_irisTextureName] = kIrisTexture;
    }
    ScreenManager::commitScreenChanges(ids, 2.0f * TumbelConstants::DEFAULT_TRANSITION_FADE_LENGTH, list);
}

Vector2 ScreenSettings::_getSlideDirectionAsVector2(bool up) {
    return up ? Vector2(0.0f, -1.0f) : Vector2(0.0f, 1.0f);
}

// AnimateDirection is the slide direction negated: for up the helper gives (0, -1) and the list
// gets (0, 1).
void ScreenSettings::_setSlideDirectionProperties(PropertyList& list, bool up) {
    Vector2 direction = _getSlideDirectionAsVector2(up);
    list["AnimateDirection"] = Vector2(-direction.x, -direction.y);
    list["AnimateDuration"] = TumbelConstants::DEFAULT_TRANSITION_FADE_LENGTH;
}

// Pops from the top down until it meets a screen with id. With three screens and the match at
// index 1, one is popped, 1 < 3, and the answer is true. With no match, or an empty stack, popped
// equals count and the screen is pushed. The properties serve that push alone, so a revealed
// screen does not receive them. The commit is left to the caller.
bool ScreenSettings::_popToRevealScreen(ScreenTypes id, PropertyList properties) {
    int count = ScreenManager::getScreenCount();
    int popped = 0;
    for (int index = count - 1; index >= 0; --index) {
        // changeStoryline makes the match fail, so even a live screen is popped and built anew
        // with the properties. The flag lasts for one reveal and is cleared below whichever way
        // the loop ended.
        if (ScreenManager::getScreenAt(index)->getName() == id && !GameSettings::changeStoryline) {
            break;
        }
        ScreenManager::popScreen(false);
        ++popped;
    }
    GameSettings::changeStoryline = false;
    if (popped < count) {
        return true;
    }
    ScreenManager::pushScreen(id, properties);
    return false;
}

void ScreenSettings::popToRevealScreen(ScreenTypes id, PropertyList properties) {
    _popToRevealScreen(id, properties);
    ScreenManager::commitScreenChanges();
}

// With popAll false the new screen goes above the current ones, as the terms and privacy pages do.
// The unnamed bool has no effect.
void ScreenSettings::_goMenuScreen(ScreenTypes id, bool, PropertyList properties, bool popAll) {
    if (popAll) {
        ScreenManager::popAllScreens();
    }
    ScreenManager::pushScreen(id, properties);
    _defaultCommitScreen(true);
}

void ScreenSettings::_goSettingsScreen(ScreenTypes id, bool up, PropertyList properties) {
    // The direction only matters to a slide; the captioned fade carries none.
    (void)up;
    // Leaves the settings background on top, revealed if live and pushed otherwise, so the page
    // lands directly on it. Going from the settings page to the credits thus swaps the page and
    // keeps the background.
    _popToRevealScreen(SCREEN_SETTINGS_BACKGROUND, PropertyList());
    ScreenManager::pushScreen(id, properties);
    _defaultCommitScreen(true);
}

void ScreenSettings::goLoadingScreen() {
    ScreenManager::popAllScreens();
    ScreenManager::pushScreen(SCREEN_LOADING);
    ScreenManager::commitScreenChanges();
}

void ScreenSettings::goMainMenu_v2(bool firstLoad) {
    PropertyList properties;
    if (firstLoad) {
        properties["FirstLoad"] = 1;
    }
    ScreenManager::popAllScreens();
    ScreenManager::pushScreen(SCREEN_MAIN_MENU_V2, properties);
    // The first load commits without a transition or caption; a later return to the menu goes
    // under the captioned fade.
    if (firstLoad) {
        ScreenManager::commitScreenChanges();
    } else {
        _defaultCommitScreen(true);
    }
}

void ScreenSettings::goMainMenu(bool firstLoad) {
    goMainMenu_v2(firstLoad);
}

void ScreenSettings::goChapterSelect_v2(PropertyList properties) {
    _goMenuScreen(SCREEN_WORLD_SELECT_V2, false, properties, true);
}

void ScreenSettings::goChapterSelect(bool, PropertyList properties) {
    goChapterSelect_v2(properties);
}

// The result is empty when no row matches the pack, and the last row read wins if there are
// several. It also refreshes mPlaySandbox, so a caller that merely asks, such as
// levelSelectScreen, changes that setting as well.
std::string ScreenSettings::_sandboxLevelOfCurrentPack() {
    GameSettings::mPlaySandbox = GameSettings::currentLevelPackName == "LP_ARTIST";
    std::string level;
    DatabaseIterator it(kKey, TumbelConstants::LevelPackInfoFieldNames[16], kLevelPackInfo, eq(lp(LP_PackName)),
                        byId(), SqlValues{GameSettings::currentLevelPackName});
    while (it.next()) {
        level = it.getStringAtIndex(0);
    }
    return level;
}

// popFirst matters for a pack without a sandbox level: true opens the episode select, while false
// reaches goGameSandbox, which returns with nothing queued.
void ScreenSettings::goLevelSelect(bool popFirst) {
    // The reveal below pops the whole stack itself (no live screen carries the sandbox id),
    // so popping first adds nothing but a second commit.
    if (popFirst && _sandboxLevelOfCurrentPack().empty()) {
        Vostrel::Logger::printf(kTag, 4, "ScreenSettings::goLevelSelect - pack [%s] has no sandbox level\n",
                                GameSettings::currentLevelPackName.c_str());
        goChapterSelect(false, PropertyList());
        return;
    }
    goGameSandbox(PropertyList());
}

ScreenTypes ScreenSettings::levelSelectScreen() {
    return _sandboxLevelOfCurrentPack().empty() ? SCREEN_WORLD_SELECT_V2 : SCREEN_GAME_SANDBOX;
}

// Commits what the reveal before it has queued. The slide needs a live menu or settings background
// and challenge2game off; otherwise the level comes in under the captioned fade.
void ScreenSettings::_levelStartCommit() {
    bool menuBackground = isLive(SCREEN_MENU_BACKGROUND);
    if (GameSettings::challenge2game || (!menuBackground && !isLive(SCREEN_SETTINGS_BACKGROUND))) {
        _defaultCommitScreen(true);
        return;
    }
    PropertyList list;
    list[Transition::tk_slideDirection] = Vector2(0.0f, -1.0f);
    list[Transition::tk_widgetSlideOut] = false;
    if (menuBackground) {
        // The backdrop scrolls against the slide while the level comes in.
        if (Screen_MenuBackground* backdrop =
                ScreenManager::getSpecificScreenWithName<Screen_MenuBackground>(SCREEN_MENU_BACKGROUND)) {
            backdrop->animate(Vector2(0.0f, 1.0f), TumbelConstants::DEFAULT_TRANSITION_WIDGET_SLIDE_LENGTH, false);
        }
    }
    _slideCommitScreen(list, static_cast<int>(kFadeTransition));
}

void ScreenSettings::goGameSandbox(PropertyList properties) {
    std::string level = _sandboxLevelOfCurrentPack();
    // Returning before anything is queued keeps the current screen when the pack has no sandbox
    // level.
    if (level.empty()) {
        return;
    }
    properties["SandBox"] = 1;
    properties["Level"] = level + ".png";
    properties["CameraSize"] = Vector2(64.0f, 96.0f);
    properties["CameraPos"] = Vector2(0.0f, 0.0f);
    _popToRevealScreen(SCREEN_GAME_SANDBOX, properties);
    _levelStartCommit();
}

void ScreenSettings::goGame(PropertyList properties) {
    _popToRevealScreen(SCREEN_GAME, properties);
    _levelStartCommit();
}

void ScreenSettings::goGameMenu(PropertyList properties) {
    ScreenManager::pushScreen(SCREEN_MENU_OVERLAY, properties);
    ScreenManager::commitScreenChanges();
}

void ScreenSettings::goLevelResults(PropertyList properties) {
    _goMenuScreen(SCREEN_RESULTS_PORTAL, false, properties, true);
}

void ScreenSettings::goDialogue(PropertyList properties) {
    ScreenManager::pushScreen(SCREEN_DIALOGUE, properties);
    ScreenManager::commitScreenChanges();
}

void ScreenSettings::goChallenges(int widgetPressed) {
    if (stackEmpty("goChallenges")) {
        return;
    }
    PropertyList properties;
    properties["NextScreen"] = static_cast<int>(SCREEN_CHALLENGES);
    properties["IsChallengeScreen"] = 1;
    pushScrollGroup(properties, widgetPressed);
}

void ScreenSettings::goCollectiblesWithType(int widgetPressed, bool withType) {
    if (stackEmpty("goCollectiblesWithType")) {
        return;
    }
    PropertyList properties;
    properties["NextScreen"] = static_cast<int>(SCREEN_COLLECTIBLE_LIST);
    if (withType) {
        int type = 0;
        // Two lookups lead from the level's name to a number: the bonus level with the current
        // name gives its file name, which is then matched against the collectibles' base name.
        // type stays 0 when either finds nothing, and the last match wins.
        DatabaseIterator levels(kKey, columns({li(LI_Name), li(LI_Filename)}), kLevelInfo, eq(li(LI_IsBonus)), byId(),
                                SqlValues{1});
        while (levels.next()) {
            if (levels.getStringAtIndex(0) != GameSettings::currentLevelName) {
                continue;
            }
            DatabaseIterator ids(kKey, TumbelConstants::CollectibleInfoFieldNames[0], kCollectibleInfo,
                                 eq(ci(CI_BaseName)), byId(), SqlValues{levels.getStringAtIndex(1)});
            while (ids.next()) {
                type = ids.getIntAtIndex(0);
            }
        }
        properties["BonusLevelType"] = type;
    }
    pushScrollGroup(properties, widgetPressed);
}

void ScreenSettings::goCollectibles(int, bool popAll) {
    _goMenuScreen(SCREEN_COLLECTION, false, PropertyList(), popAll);
}

void ScreenSettings::goAchievements(int) {
    _goMenuScreen(SCREEN_ACHIEVEMENTS, false, PropertyList(), true);
}

void ScreenSettings::goSettings(bool up, PropertyList properties) {
    _goSettingsScreen(SCREEN_SETTINGS, up, properties);
}

void ScreenSettings::goCredits(bool up) {
    _goSettingsScreen(SCREEN_CREDITS, up, PropertyList());
}

void ScreenSettings::goSettingsReset(bool up) {
    _goSettingsScreen(SCREEN_SETTINGS_RESET, up, PropertyList());
}

void ScreenSettings::goSettingsProfile(bool up) {
    _goSettingsScreen(SCREEN_SETTINGS_PROFILE, up, PropertyList());
}

void ScreenSettings::goTutorial(PropertyList properties) {
    _goMenuScreen(SCREEN_TUTORIAL, false, properties, true);
}

void ScreenSettings::goTOS() {
    _goMenuScreen(SCREEN_TERMS_OF_SERVICE, false, PropertyList(), false);
}

void ScreenSettings::goPrivacyPolicy() {
    _goMenuScreen(SCREEN_PRIVACY, false, PropertyList(), false);
}

void ScreenSettings::goHub(bool, PropertyList properties) {
    _goMenuScreen(SCREEN_HUB, false, properties, true);
}

void ScreenSettings::goDebugMenu(bool showVersion) {
    PropertyList properties;
    properties["ShowVersion"] = showVersion;
    ScreenManager::pushScreen(SCREEN_DEBUG_MENU, properties);
    ScreenManager::commitScreenChanges();
}

void ScreenSettings::goPerformanceTest() {
    ScreenManager::pushScreen(SCREEN_PERFORMANCE_TEST);
    ScreenManager::commitScreenChanges();
}

void ScreenSettings::goEditorLevelSelect(PropertyList properties) {
    // Asked before the pops, so it tells about the stack as the caller left it. Reopening the
    // level browser from itself is then a plain commit, while arriving from elsewhere gets the
    // fade.
    bool live = isLive(SCREEN_EDITOR_LEVEL_SELECT);
    ScreenManager::popAllScreens();
    ScreenManager::pushScreen(SCREEN_EDITOR_LEVEL_SELECT, properties);
    if (live) {
        ScreenManager::commitScreenChanges();
    } else {
        _defaultCommitScreen(true);
    }
}

void ScreenSettings::goWaterUpsell(PropertyList properties) {
    ScreenManager::pushScreen(SCREEN_WATER_DEMO, properties);
    ScreenManager::commitScreenChanges();
}

void ScreenSettings::goZelkDownload(PropertyList properties) {
    ScreenManager::pushScreen(SCREEN_ZELK_DOWNLOAD, properties);
    ScreenManager::commitScreenChanges();
}

void ScreenSettings::goPreoff(int packIndex, std::string nextLevelName) {
    _goMovie(packIndex, nextLevelName, true);
}

void ScreenSettings::goPayoff(int packIndex) {
    _goMovie(packIndex, std::string(), false);
}

// The answer comes through a callback, so what is needed to go on travels in userData.
// NextLevelName is present for an intro only, and _payoffFileExists hands it to the video screen
// only when the key exists. An intro for LP_ARTIST asks for
// "/Tumbel/Movies/LP_ARTIST_pack_intro.mp4".
void ScreenSettings::_goMovie(int packIndex, std::string const& nextLevelName, bool intro) {
    PropertyList userData;
    userData["PackIndex"] = packIndex;
    if (intro) {
        userData["NextLevelName"] = nextLevelName;
    }
    userData["Intro"] = intro;
    std::string const& pack = GameSettings::currentLevelPackName;
    if (!isPlainName(pack)) {
        // Answered as a missing movie: the level starts, or the episode select opens.
        Vostrel::Logger::printf(kTag, 4, "ScreenSettings - pack name [%s] names no movie\n", pack.c_str());
        Vostrel::FileManager::FileExistsCallbackParameters missing;
        // The callback is called directly and returns before userData goes out of scope, so the
        // pointer to the local list holds. mExists keeps its default, which this route needs to be
        // false.
        missing.mUserData = &userData;
        _payoffFileExists(&missing);
        return;
    }
    std::string path = "/Tumbel/Movies/" + pack + (intro ? "_pack_intro" : "_pack_outro") + ".mp4";
    Vostrel::FileManager::getInstancePtr()->fileExists(
        path, Vostrel::SharedPtr<Vostrel::Callback>(new Vostrel::Callback(&ScreenSettings::_payoffFileExists)),
        userData, Vostrel::FileManager::PP_TryPlatformTags);
}

void ScreenSettings::_payoffFileExists(void* parameters) {
    auto* answer = static_cast<Vostrel::FileManager::FileExistsCallbackParameters*>(parameters);
    // Without the list there is no pack or level to go on with, so nothing is queued. Each key
    // below is tested before it is read: a missing PackIndex counts as 0, a missing Intro as an
    // outro.
    if (!answer || !answer->mUserData) {
        return;
    }
    PropertyList const& userData = *answer->mUserData;
    int packIndex = userData.keyExists("PackIndex") ? userData["PackIndex"].asInt() : 0;
    bool intro = userData.keyExists("Intro") && userData["Intro"].asBool();
    std::string nextLevel = userData.keyExists("NextLevelName") ? userData["NextLevelName"].asString() : "";
    if (answer->mExists) {
        PropertyList properties;
        properties["MovieURL"] = answer->mPath;
        properties["PackIndex"] = packIndex;
        if (userData.keyExists("NextLevelName")) {
            properties["NextLevelName"] = nextLevel;
        }
        ScreenManager::popAllScreens();
        ScreenManager::pushScreen(SCREEN_VIDEO, properties);
        _fadeCommitScreen(true);
        return;
    }
    if (intro) {
        // No movie plays, so nothing waits for the level after it.
        GameSettings::mAtPreoff = false;
        // nextLevel is a string of its own, so clearing this one cannot empty the name passed to
        // goPlayLevel. Both settings are reset before the level starts.
        GameSettings::mLevelAfterPreoff.clear();
        GameSettings::goPlayLevel(nextLevel, true, -1, false);
        return;
    }
    PropertyList properties;
    // Without an outro movie the episode select is sent one pack further: finishing pack 2 passes
    // 3.
    properties["DollyToPackIndex"] = packIndex + 1;
    goChapterSelect(false, properties);
}

void ScreenSettings::goResume(PropertyList properties) {
    std::string level = _sandboxLevelOfCurrentPack();
    if (!level.empty()) {
        // The suffix goes in before ".png", so a level "x" is passed as "x_resume.png".
        level += "_resume";
    }
    properties["Level"] = level + ".png";
    properties["CameraSize"] = Vector2(64.0f, 96.0f);
    properties["CameraPos"] = Vector2(0.0f, 0.0f);
    properties["ResumeScreen"] = true;
    ScreenManager::pushResumeScreen(SCREEN_GAME_SANDBOX, SCREEN_RESUME, properties);
}

void ScreenSettings::popResume() {
    ScreenManager::popResumeScreen();
}

// ids is filled from the highest kept screen down to the bottom and pushed in reverse, so the
// order survives. With A, B, C from bottom to top and keepOffTop 1, ids holds B, A and the pushes
// are A, B. A keepOffTop of the screen count or more leaves no ids.
void ScreenSettings::refreshStack(PropertyList properties, int keepOffTop, bool caption) {
    std::vector<unsigned int> ids;
    for (int index = ScreenManager::getScreenCount() - 1 - keepOffTop; index >= 0; --index) {
        ids.push_back(ScreenManager::getScreenAt(index)->getName());
    }
    ScreenManager::popAllScreens();
    _defaultCommitScreen(caption);
    for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
        ScreenManager::pushScreen(*id, properties);
    }
}

} // namespace Tumbel
