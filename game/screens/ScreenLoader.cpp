/*
 * Turns numeric screen ids into new screen objects through a table of maker functions, and tells
 * callers beforehand whether an id can be built. A request record enters screenFromName, which
 * calls createScreen and writes the result back into the record. canBuild looks in the table first
 * and then asks the screen manager, raising the shared sProbing flag so that a failed probe is not
 * logged as an error; canOpen adds a log line for callers that stay where they are. The
 * constructor also installs the hooks through which game settings and level objects reach the
 * screens, so it must run before those hooks are used.
 */
#include "game/screens/ScreenLoader.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/screens/ScreenManager.h"
#include "game/objects/InteractiveObject.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/Screen_GameTransition.h"
#include "game/screens/Screen_Game_Sandbox.h"
#include "game/screens/Screen_Game_TumbelStory.h"
#include "game/screens/Screen_Loading.h"
#include "game/screens/Screen_MenuOverlay.h"
#include "game/screens/Screen_LoadingOverlay.h"
#include "game/screens/Screen_ResultsPortal.h"
#include "game/screens/legacy/Screen_Hub.h"
#include "game/screens/legacy/Screen_MainMenu.h"
#include "game/screens/menus/Screen_Achievements.h"
#include "game/screens/menus/Screen_Challenges.h"
#include "game/screens/menus/Screen_Collection.h"
#include "game/screens/menus/Screen_ComicStrip.h"
#include "game/screens/menus/Screen_Credits.h"
#include "game/screens/menus/Screen_FullScreenAlert.h"
#include "game/screens/menus/Screen_GraphicsContextRestore.h"
#include "game/screens/menus/Screen_LevelSelect_Sandbox.h"
#include "game/screens/menus/Screen_MainMenu_v2.h"
#include "game/screens/menus/Screen_MenuBackground.h"
#include "game/screens/menus/Screen_PuppetShow.h"
#include "game/screens/menus/Screen_Privacy.h"
#include "game/screens/menus/Screen_Resume.h"
#include "game/screens/menus/Screen_ScrollGroup.h"
#include "game/screens/menus/Screen_Settings.h"
#include "game/screens/menus/Screen_SettingsBackground.h"
#include "game/screens/menus/Screen_SettingsProfile.h"
#include "game/screens/menus/Screen_SettingsReset.h"
#include "game/screens/menus/Screen_TermsOfService.h"
#include "game/screens/menus/Screen_Tutorial.h"
#include "game/screens/menus/Screen_WorldSelect_v2.h"
#include "game/screens/legacy/Screen_LevelSelect.h"
#include "game/screens/legacy/Screen_WorldSelect.h"
#include "game/screens/story/NotificationSingleton.h"
#include "game/screens/story/Screen_Dialogue.h"
#include "game/screens/story/Screen_Video.h"
#include "game/screens/story/Screen_WaterDemo.h"
#include "game/screens/story/Screen_ZelkDownload.h"
#include "game/screens/tools/Screen_Editor.h"
#include "game/screens/tools/Screen_AchievementsTest.h"
#include "game/screens/tools/Screen_AnimationTest.h"
#include "game/screens/tools/Screen_DebugInfoOverlay.h"
#include "game/screens/tools/Screen_DebugMenu.h"
#include "game/screens/tools/Screen_PerformanceTest.h"
#include "game/screens/tools/Screen_EditorLevelSelect.h"
#include "game/screens/tools/Screen_EditorObjectEditor.h"
#include "game/screens/tools/Screen_EditorObjectSelect.h"
#include "game/settings/GameSettings.h"

#include <iterator>

namespace Tumbel {

namespace {

char const* const kTag = "ScreenLoader";

typedef Vostrel::GameScreen* (*ScreenMaker)();

// Each instantiation has the same function type, which lets different classes share one table. A
// class used here needs a default constructor and must derive from GameScreen; whoever calls the
// maker receives a newly allocated object.
template <class T> Vostrel::GameScreen* make() {
    return new T();
}

// Row 0 of the table belongs to this id, so id 544 is found in row 44.
unsigned int const kFirstScreenId = SCREEN_ACHIEVEMENTS;

// Indexed by id - 500. A null entry is an id without a class (503 and 536 never get one);
// each screen class takes its row here when it is written.
ScreenMaker const kScreenMakers[] = {
    make<Screen_Achievements>, // 500 SCREEN_ACHIEVEMENTS
    make<Screen_AchievementsTest>, // 501 SCREEN_ACHIEVEMENTS_TEST
    make<Screen_AnimationTest>, // 502 SCREEN_ANIMATION_TEST
    nullptr, // 503
    make<Screen_Collection>, // 504 SCREEN_COLLECTION
    make<Screen_Credits>, // 505 SCREEN_CREDITS
    make<Screen_DebugMenu>, // 506 SCREEN_DEBUG_MENU
    make<Screen_DebugInfoOverlay>, // 507 SCREEN_DEBUG_INFO_OVERLAY
    make<Screen_LoadingOverlay>, // 508 SCREEN_LOADING_OVERLAY
    make<Screen_Dialogue>, // 509 SCREEN_DIALOGUE
    make<Screen_ComicStrip>, // 510 SCREEN_COMIC_STRIP
    make<Screen_Editor>, // 511 SCREEN_EDITOR
    make<Screen_EditorLevelSelect>, // 512 SCREEN_EDITOR_LEVEL_SELECT
    make<Screen_EditorObjectEditor>, // 513 SCREEN_EDITOR_OBJECT_EDITOR
    make<Screen_EditorObjectSelect>, // 514 SCREEN_EDITOR_OBJECT_SELECT
    make<Screen_FullScreenAlert>, // 515 SCREEN_FULL_SCREEN_ALERT
    make<Screen_Game_TumbelStory>, // 516 SCREEN_GAME
    make<Screen_Game_Sandbox>, // 517 SCREEN_GAME_SANDBOX
    make<Screen_GraphicsContextRestore>, // 518 SCREEN_GRAPHICS_CONTEXT_RESTORE
    make<Screen_Hub>, // 519 SCREEN_HUB
    nullptr, // 520
    make<Screen_LevelSelect>, // 521 SCREEN_LEVEL_SELECT
    make<Screen_LevelSelect_Sandbox>, // 522 SCREEN_LEVEL_SELECT_SANDBOX
    make<Screen_MainMenu>, // 523 SCREEN_MAIN_MENU
    make<Screen_MainMenu_v2>, // 524 SCREEN_MAIN_MENU_V2
    make<Screen_MenuBackground>, // 525 SCREEN_MENU_BACKGROUND
    make<Screen_MenuOverlay>, // 526 SCREEN_MENU_OVERLAY
    make<Screen_PerformanceTest>, // 527 SCREEN_PERFORMANCE_TEST
    make<Screen_ResultsPortal>, // 528 SCREEN_RESULTS_PORTAL
    make<Screen_PuppetShow>, // 529 SCREEN_PUPPET_SHOW
    make<Screen_ScrollGroup>, // 530 SCREEN_SCROLL_GROUP
    make<Screen_Settings>, // 531 SCREEN_SETTINGS
    make<Screen_SettingsBackground>, // 532 SCREEN_SETTINGS_BACKGROUND
    make<Screen_SettingsProfile>, // 533 SCREEN_SETTINGS_PROFILE
    make<Screen_SettingsReset>, // 534 SCREEN_SETTINGS_RESET
    nullptr, // 535
    nullptr, // 536
    make<Screen_WorldSelect>, // 537 SCREEN_WORLD_SELECT
    make<Screen_WorldSelect_v2>, // 538 SCREEN_WORLD_SELECT_V2
    make<Screen_WaterDemo>, // 539 SCREEN_WATER_DEMO
    make<Screen_GameTransition>, // 540 SCREEN_GAME_TRANSITION
    make<Screen_ZelkDownload>, // 541 SCREEN_ZELK_DOWNLOAD
    make<Screen_Challenges>, // 542 SCREEN_CHALLENGES
    make<Screen_Video>, // 543 SCREEN_VIDEO
    make<Screen_Loading>, // 544 SCREEN_LOADING
    make<Screen_Resume>, // 545 SCREEN_RESUME
    make<Screen_Tutorial>, // 546 SCREEN_TUTORIAL
    make<Screen_TermsOfService>, // 547 SCREEN_TERMS_OF_SERVICE
    make<Screen_Privacy>, // 548 SCREEN_PRIVACY
};

// Catches a row added or lost, since 548 - 500 + 1 demands 49 entries. It cannot notice two rows
// that have changed places, so a new class must go exactly at its id's position.
static_assert(std::size(kScreenMakers) == SCREEN_PRIVACY - kFirstScreenId + 1, "one row per id 500..548");

} // namespace

ScreenLoader::ScreenLoader() {
    // Start-up makes the factory before any navigation, so the level start can reach it.
    GameSettings::Hooks& hooks = GameSettings::hooks();
    // hooks is a reference to the shared set, so these assignments take effect for everyone who
    // calls through it. The lambdas only forward their arguments and hold no state.
    hooks.goGame = [](Vostrel::PropertyList const& properties) { ScreenSettings::goGame(properties); };
    // The hook carries just the properties; the first argument of goChapterSelect is fixed to
    // false here.
    hooks.goChapterSelect = [](Vostrel::PropertyList const& properties) {
        ScreenSettings::goChapterSelect(false, properties);
    };
    hooks.goPreoff = [](int packIndex, std::string const& nextLevel) { ScreenSettings::goPreoff(packIndex, nextLevel); };
    hooks.goLevelSelect = [](bool popFirst) { ScreenSettings::goLevelSelect(popFirst); };
    NotificationSingleton::installNotificationHooks();
    // A level object reaches whichever gameplay screen is live when it asks; none: nothing.
    InteractiveObject::screenHooks().setEnabledPauseAndReset = [](bool enabled) {
        // The screen is looked up on every call and not remembered, because it may have been
        // destroyed since. dynamic_cast gives null both for no screen and for one of another type,
        // and either way the call is dropped.
        if (auto* game = dynamic_cast<Screen_Game*>(Vostrel::ScreenManager::getScreenWithName(SCREEN_GAME))) {
            game->setEnabledPauseAndReset(enabled);
        }
    };
    // The goal door reaches the results screen's portal through whichever 528 is on the stack.
    auto results = [] {
        return dynamic_cast<Screen_ResultsPortal*>(Vostrel::ScreenManager::getScreenWithName(SCREEN_RESULTS_PORTAL));
    };
    // The helper is captured by copy because it is a local of this constructor, while the hooks
    // are called long after it has returned. This hook lets a caller tell whether the next two
    // would reach a screen, as they do nothing without one.
    InteractiveObject::screenHooks().resultsPortalPresent = [results] { return results() != nullptr; };
    InteractiveObject::screenHooks().addFluidToMeter = [results](bool right) {
        if (Screen_ResultsPortal* screen = results()) {
            screen->addFluidToMeter(right);
        }
    };
    InteractiveObject::screenHooks().gameEnded = [results](int endState) {
        if (Screen_ResultsPortal* screen = results()) {
            screen->gameEnded(endState);
        }
    };
}

Vostrel::GameScreen* ScreenLoader::createScreen(unsigned int id) {
    // The lower bound is tested first so that the unsigned subtraction cannot wrap around. With 49
    // rows, 499 and 549 are refused, while 548 gives index 48, the last row.
    if (id < kFirstScreenId || id - kFirstScreenId >= std::size(kScreenMakers)) {
        return nullptr;
    }
    ScreenMaker maker = kScreenMakers[id - kFirstScreenId];
    // An id with an empty row answers null just like one outside the table, so callers have a
    // single failure to handle.
    return maker ? maker() : nullptr;
}

// Shared between canBuild, which raises it, and screenFromName, which reads it to decide whether a
// miss deserves a log line.
bool ScreenLoader::sProbing = false;

bool ScreenLoader::canBuild(unsigned int id) {
    // An id with a maker is answered from the table alone, without building anything. Only the
    // rest go on to the screen manager, which may know screens that this table does not.
    if (id >= kFirstScreenId && id - kFirstScreenId < std::size(kScreenMakers) && kScreenMakers[id - kFirstScreenId]) {
        return true;
    }
    // Raised just around the manager's question: if that leads back to screenFromName, a miss
    // there is an ordinary answer. It must be lowered again straight afterwards, or real failures
    // would go unlogged.
    sProbing = true;
    bool const made = Vostrel::ScreenManager::canMakeScreen(id);
    sProbing = false;
    return made;
}

// Meant to be asked before navigating: on false the caller should keep its current screen. who and
// what serve only the log text.
bool ScreenLoader::canOpen(unsigned int id, char const* who, char const* what) {
    if (canBuild(id)) {
        return true;
    }
    Vostrel::Logger::printf(kTag, 3, "%s - no screen [%u] for %s yet; staying\n", who, id, what);
    return false;
}

void ScreenLoader::screenFromName(void* data) {
    Vostrel::ScreenLoaderRequest* request = static_cast<Vostrel::ScreenLoaderRequest*>(data);
    if (!request) {
        return;
    }
    // Despite its name, request->name holds the numeric id. The screen field is overwritten on
    // failure as well, so the requester finds null there and not an older pointer.
    request->screen = createScreen(request->name);
    // A probe from canBuild arrives only for ids without a maker, so it never constructs a screen
    // here; it merely leaves null without the error line.
    if (!request->screen && !sProbing) {
        Vostrel::Logger::printf(kTag, 4, "ScreenLoader::screenFromName - no screen class for id [%u]\n",
                                request->name);
    }
}

} // namespace Tumbel
