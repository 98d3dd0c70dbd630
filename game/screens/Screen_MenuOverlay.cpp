/*
 * Shows the pause menu over a running level and carries out its buttons. Entering builds one of
 * four layouts, then pauses the gameplay and results screens; exit releases that pause, so the
 * button handlers need not do it. The layout callback fills in the title, rearranges the buttons
 * for challenge levels and fits the texts. Most handlers read the current level from GameSettings,
 * ask ScreenSettings for the next screen and hide the ads, while mLeaving keeps resume and skip
 * from acting twice.
 */
#include "game/screens/Screen_MenuOverlay.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_PushButton.h"
#include "Vostrel/widgets/Widget_Toggle.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/Screen_Game.h"
#include "game/screens/Screen_ResultsPortal.h"
#include "game/screens/menus/MenuActions.h"
#include "game/screens/menus/Screen_Settings.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelGame.h"
#include "game/simulation/FluidSimulation.h"

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::PropertyList;
using Vostrel::SoundManager;
using Vostrel::TextManager;
using Vostrel::Vector2;
using Vostrel::Widget;

namespace {

char const* const kTag = "Screen_MenuOverlay";
char const* const kFrom = "screen_pause";

// Looked up at each use instead of being stored, since the gameplay screen can go away while the
// menu is up. The result is null when no screen has the id or the one found is of another class.
Screen_Game* liveGame() {
    return dynamic_cast<Screen_Game*>(Vostrel::ScreenManager::getScreenWithName(SCREEN_GAME));
}

Screen_ResultsPortal* liveResults() {
    return dynamic_cast<Screen_ResultsPortal*>(Vostrel::ScreenManager::getScreenWithName(SCREEN_RESULTS_PORTAL));
}

// Pauses or resumes the gameplay screen and the results screen, and freezes or frees the
// refraction with them. Either screen may be gone (the stack is being emptied) and a
// reload may have left the gameplay screen without a world: those parts are skipped.
void pauseLevel(bool paused) {
    if (Screen_Game* game = liveGame()) {
        game->pause(paused);
        if (FluidSimulation* fluid = game->getFluidSimulation()) {
            fluid->setRefractionFrozen(paused);
        }
    }
    if (Screen_ResultsPortal* results = liveResults()) {
        results->pause(paused);
    }
}

void hideAds() {
    if (TumbelGame* game = TumbelGame::getInstance()) {
        game->hideAds(SCREEN_MENU_OVERLAY);
    }
}

// Gives null both for a missing id and for a widget of another type. The callers test it, so a
// layout may leave out widgets that the others have.
template <class T> T* widgetOf(Vostrel::WidgetManager* manager, int id) {
    return dynamic_cast<T*>(manager->getWidget(id));
}

void setButtonText(Vostrel::WidgetManager* manager, int id, char const* key) {
    if (auto* button = widgetOf<Vostrel::Widget_PushButton>(manager, id)) {
        button->setDisplayText(TextManager::getString(key));
    }
}

bool musicSwitchedOnInDatabase() {
    Vostrel::DatabaseIterator it(kKey, st(ST_Value), kSettings, eq(st(ST_Name)), Vostrel::SqlValues{"MusicOn"});
    // A missing row counts as switched off.
    return it.next() && it.getBoolAtIndex(0);
}

} // namespace

char const* const Screen_MenuOverlay::kLayoutLite = "/Tumbel/Data/Demo/SN_MenuOverlay_lite.xml";
char const* const Screen_MenuOverlay::kLayoutBonus = "/Tumbel/Data/Demo/SN_MenuOverlay_Bonus.xml";
char const* const Screen_MenuOverlay::kLayoutSecret = "/Tumbel/Data/Demo/SN_MenuOverlay_Secret.xml";
char const* const Screen_MenuOverlay::kLayoutChallenges = "/Tumbel/Data/Demo/SN_MenuOverlay_Challenges.xml";
char const* const Screen_MenuOverlay::kBonusChallengePack = "LP_BONUS_ZELK";

Screen_MenuOverlay::Screen_MenuOverlay() : TQScreen(SCREEN_MENU_OVERLAY), mIsBonus(false), mIsSecret(false) {}

Screen_MenuOverlay::~Screen_MenuOverlay() {}

void Screen_MenuOverlay::loadPropertyList(PropertyList const& properties) {
    // A key that is absent leaves its flag alone, and a present one sets it only for the value 1:
    // a 2 reads as false.
    if (properties.keyExists("IsBonus")) {
        mIsBonus = properties["IsBonus"].asInt() == 1;
    }
    if (properties.keyExists("IsSecret")) {
        mIsSecret = properties["IsSecret"].asInt() == 1;
    }
}

void Screen_MenuOverlay::enter() {
    PropertyList view;
    view["location"] = kFrom;
    GameSettings::sendAnalyticsEvent("page_view", view);
    _buildUI();
    if (TumbelGame* game = TumbelGame::getInstance()) {
        game->showAds(SCREEN_MENU_OVERLAY);
    }
    pauseLevel(true);
    _updateAudioButtons();
}

void Screen_MenuOverlay::exit() {
    // Undoes the pause taken in enter, whichever button or key closed the menu.
    pauseLevel(false);
    hideAds();
}

// ---- layout -------------------------------------------------------------------------------

std::string Screen_MenuOverlay::layoutPath(bool bonus, bool secret) {
    // The order of the tests settles overlaps. A bonus level gets the bonus layout only in this
    // storyline; in another one it falls through, so a level that is both bonus and secret there
    // gets the secret layout.
    if (bonus && GameSettings::currentStoryline == TumbelConstants::STORYLINE_TUMBEL) {
        return kLayoutBonus;
    }
    if (secret) {
        return kLayoutSecret;
    }
    if (GameSettings::currentLevelIsChallenge) {
        return kLayoutChallenges;
    }
    return kLayoutLite;
}

// Decides both how the buttons are labelled and where the level select button goes, so caption and
// destination agree.
bool Screen_MenuOverlay::leadsToChallenges() {
    return (GameSettings::currentLevelIsBonus && GameSettings::currentLevelPackName == kBonusChallengePack) ||
           GameSettings::currentLevelIsChallenge;
}

std::string Screen_MenuOverlay::titleText() {
    std::string const& key = GameSettings::currentLevelName;
    std::string name = TextManager::getString(key);
    // The text "NULL" marks a missing name, either as the level's key or as the result of the
    // lookup. The level's file name then stands in.
    if (key == "NULL" || name == "NULL") {
        name = Screen_Game::levelListFileName();
    }
    std::string shorthand = GameSettings::levelShorthand(false);
    // French puts a space before the colon. A shorthand of "1-4" and a name "Ice" give "1-4: Ice",
    // or "1-4 : Ice" in French; without a shorthand the name stands alone.
    if (!shorthand.empty()) {
        shorthand += TextManager::mCurrentLanguage == Vostrel::FRENCH_PAL ? " : " : ": ";
    }
    return shorthand + name;
}

void Screen_MenuOverlay::_buildUI() {
    // Kept in a member so that the callback can name the layout in its failure message.
    mLoadedLayout = layoutPath(mIsBonus, mIsSecret);
    Vostrel::WidgetHelper::loadWidgetsXML(
        mLoadedLayout, mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_MenuOverlay::_finishedLoadingWidgets));
}

void Screen_MenuOverlay::_finishedLoadingWidgets(void* data) {
    int32_t const* result = static_cast<int32_t const*>(data);
    // A missing result counts as a failure too. The menu then stays open without its widgets, and
    // the back key still closes it through backKeyPressed.
    if (!result || *result != Vostrel::WidgetHelper::kLoadOK) {
        Vostrel::Logger::printf(kTag, 4, "Screen_MenuOverlay - layout [%s] did not load; only back works\n",
                                mLoadedLayout.c_str());
        return;
    }
    if (auto* title = widgetOf<Vostrel::Widget_Label>(mWidgetManager, W_TITLE)) {
        title->setText(titleText());
    }
    if (leadsToChallenges()) {
        _arrangeForChallenges();
    }
    // Runs after the title and the changed captions are in place, because the fitting has to work
    // on the final texts.
    ScreenSettings::setTextToSmallestScale(mWidgetManager, 0, mWidgetManager->getHighestWidgetId(), 1);
    Screen_Settings::_updateAudioButtons(mWidgetManager);
    // Comes after _arrangeForChallenges, so the pull starts from the rearranged positions.
    for (int id : {int(W_SOUND_TOGGLE), int(W_MUSIC_TOGGLE), int(W_RESUME), int(W_LEVEL_SELECT), int(W_SKIP)}) {
        Vostrel::WidgetHelper::pullTowardsCenter(mWidgetManager->getWidget(id));
    }
}

void Screen_MenuOverlay::_arrangeForChallenges() {
    Widget* description = mWidgetManager->getWidget(W_CHALLENGE_TEXT);
    // In a challenge that is no bonus level both captions change, matching the handlers:
    // _onLevelSelect opens the challenge list and _onMainMenu the level select. The bonus
    // challenge pack below changes only the first.
    if (GameSettings::currentLevelIsChallenge && !GameSettings::currentLevelIsBonus) {
        setButtonText(mWidgetManager, W_LEVEL_SELECT, "CHALLENGES");
        setButtonText(mWidgetManager, W_MAIN_MENU, "LEVELS");
        if (auto* label = dynamic_cast<Vostrel::Widget_Label*>(description)) {
            bool available = true;
            label->setText(TextManager::getString("ZELK_CHALLENGE") + "\n" +
                           GameSettings::getChallengeDescription(GameSettings::currentLevelChallengeID, available));
            label->setVisible(true);
        }
    } else {
        setButtonText(mWidgetManager, W_LEVEL_SELECT, "CHALLENGES");
    }
    if (Widget* skip = mWidgetManager->getWidget(W_SKIP)) {
        skip->setVisible(false);
    }
    // Without a challenge the column closes the skip button's gap; with one it makes room
    // for the description above it.
    float const drop = description ? description->getSize().y : 0.0f;
    // Relies on the column's ids being consecutive. Going upwards also matters: the widget at id +
    // 1 has not been moved yet, so buttons at 100, 200 and 300 put the first at 150 and the second
    // at 250. In the opposite order the averages would build on positions already shifted.
    for (int id = W_RESUME; id <= W_MAIN_MENU; ++id) {
        Widget* button = mWidgetManager->getWidget(id);
        if (!button) {
            continue;
        }
        Vector2 position = button->getLocalPosition2D();
        // A negative challenge id means that no challenge is being played.
        if (GameSettings::currentLevelChallengeID < 0) {
            if (Widget* next = mWidgetManager->getWidget(id + 1)) {
                position = (position + next->getLocalPosition2D()) * 0.5f;
            }
        } else {
            // Each button moves by the same height, so the spacing within the column is kept.
            position.y += drop;
        }
        button->setLocalPosition2D(position);
    }
}

// ---- switches -----------------------------------------------------------------------------

void Screen_MenuOverlay::_updateAudioButtons() {
    // The music switch reads the player's setting, not the volume: the music is paused here.
    if (auto* effects = widgetOf<Vostrel::Widget_Toggle>(mWidgetManager, W_SOUND_TOGGLE)) {
        // For the sound effects the volume itself is the switch: anything above zero shows as on.
        // The state is set first because the caption is updated from the toggle.
        effects->mState = SoundManager::getInstancePtr()->getSoundVolume() > 0.0f;
        Screen_Settings::_updateToggleLabel(mWidgetManager, effects, W_SOUND_CAPTION);
    }
    if (auto* music = widgetOf<Vostrel::Widget_Toggle>(mWidgetManager, W_MUSIC_TOGGLE)) {
        music->mState = GameSettings::musicOn;
        Screen_Settings::_updateToggleLabel(mWidgetManager, music, W_MUSIC_CAPTION);
    }
}

// ---- buttons ------------------------------------------------------------------------------

void Screen_MenuOverlay::handleEvent(int widgetId, Widget::WidgetActionRet const& record, Widget* widget) {
    switch (widgetId) {
    case W_RESUME:
        backKeyPressed();
        return;
    case W_LEVEL_SELECT:
        _onLevelSelect();
        return;
    case W_MAIN_MENU:
        _onMainMenu();
        return;
    case W_SKIP:
        _onSkip();
        return;
    case W_COLLECTION:
        _onCollection();
        return;
    // Any other widget is offered to the settings screen's toggle handler. That call stands first
    // in the condition so that the sound toggle is handled too; only the music toggle needs the
    // extra pause afterwards.
    default:
        // A switched-on music stays paused until the menu closes.
        if (Screen_Settings::_handleAudioToggles(widgetId, record, widget, mWidgetManager, false) &&
            widgetId == W_MUSIC_TOGGLE) {
            SoundManager::getInstancePtr()->pauseMusic();
        }
        return;
    }
}

// Used where the level is left for good: both the music and the sound channels still playing are
// stopped.
void Screen_MenuOverlay::_stopLevelSounds() {
    SoundManager* sound = SoundManager::getInstancePtr();
    sound->stopMusic();
    sound->stopAllSoundChannels();
}

void Screen_MenuOverlay::_onLevelSelect() {
    // Both screens on the way to the challenge list are checked before anything is stopped. If
    // either cannot be opened, the menu stays up and the level's sounds are untouched.
    if (leadsToChallenges()) {
        // The challenge list comes through the scroll group.
        if (!ScreenLoader::canOpen(SCREEN_SCROLL_GROUP, "Screen_MenuOverlay", "the challenge list") ||
            !ScreenLoader::canOpen(SCREEN_CHALLENGES, "Screen_MenuOverlay", "the challenge list")) {
            return;
        }
        _stopLevelSounds();
        ScreenSettings::goChallenges(W_LEVEL_SELECT);
    } else {
        _stopLevelSounds();
        MenuActions::navigation("levels", kFrom, "screen_levelselect_sandbox");
        ScreenSettings::goLevelSelect(true);
    }
    hideAds();
}

void Screen_MenuOverlay::_onMainMenu() {
    SoundManager* sound = SoundManager::getInstancePtr();
    // The button has three destinations: a challenge returns to the level select, a level reached
    // from the achievements returns there, and everything else goes to the main menu.
    if (GameSettings::currentLevelIsChallenge) {
        ScreenSettings::goLevelSelect(true);
        hideAds();
        // Cleared only after goLevelSelect has been called, which therefore still finds the flag
        // set.
        GameSettings::currentLevelIsChallenge = false;
    } else if (GameSettings::mHiddenLevelPreviousScreen == SCREEN_ACHIEVEMENTS) {
        // A refusal returns before the stopMusic at the end, so the menu stays open with nothing
        // changed.
        if (!ScreenLoader::canOpen(SCREEN_ACHIEVEMENTS, "Screen_MenuOverlay", "the achievements")) {
            return;
        }
        ScreenSettings::goAchievements(0);
    } else {
        MenuActions::navigation("mainmenu", kFrom, "screen_mainmenu_v2");
        ScreenSettings::goMainMenu_v2(false);
        hideAds();
    }
    sound->stopMusic();
}

void Screen_MenuOverlay::_onSkip() {
    // Skipping ends the challenge. Both values are cleared before the next level is chosen, so
    // they do not carry over into it.
    GameSettings::currentLevelIsChallenge = false;
    GameSettings::currentLevelChallengeID = -1;
    Screen_Game* game = liveGame();
    Screen_ResultsPortal* results = liveResults();
    if (game) {
        // The skipped level's collectible is dropped on the gameplay screen and, below, on the
        // results screen, since each is reset by a call of its own.
        game->resetCollectibleID();
    }
    if (results) {
        results->resetCollectibleAfterLevelSkip();
    }
    // Shared with backKeyPressed: a second tap on skip, or a back key after it, must not advance
    // another level or pop another screen.
    if (!mLeaving) {
        mLeaving = true;
        // Three outcomes: if the next level cannot be unlocked, the level select opens; after the
        // last level of a pack its payoff plays; otherwise the next level starts on the gameplay
        // screen already beneath this menu.
        if (!GameSettings::nextLevelUnlockable()) {
            MenuActions::navigation("skiplevel", kFrom, "screen_levelselect_sandbox");
            ScreenSettings::goLevelSelect(true);
        } else if (GameSettings::onLastLevelInPack()) {
            MenuActions::navigation("skiplevel", kFrom, "screen_video");
            ScreenSettings::goPayoff(GameSettings::currentLevelPackIndex);
        } else {
            MenuActions::navigation("skiplevel", kFrom, "screen_game");
            SoundManager::getInstancePtr()->stopMusic();
            if (results && results->getPortal()) {
                results->getPortal()->setResetToWorld();
            }
            if (game) {
                // Asked for while the menu is still up. Only then is the menu popped, and its exit
                // releases the pause.
                game->nextLevel(true, true);
            }
            Vostrel::ScreenManager::popScreen(false);
            // The pop is only a request until this commit carries it out.
            Vostrel::ScreenManager::commitScreenChanges();
        }
    }
    hideAds();
}

void Screen_MenuOverlay::_onCollection() {
    if (!ScreenLoader::canOpen(SCREEN_COLLECTION, "Screen_MenuOverlay", "the collection")) {
        return;
    }
    // Set only once the collection is known to open, so a refusal does not leave the flag behind.
    GameSettings::game2collectible = true;
    MenuActions::navigation("collectibles", kFrom, "screen_collection");
    SoundManager* sound = SoundManager::getInstancePtr();
    // Switches to music group 0 only if the player has music on and another group is playing. If
    // group 0 is already current, it is not requested again and plays on. The volume is set before
    // the request.
    if (musicSwitchedOnInDatabase() && sound->getCurrentMusicGroup() != 0) {
        sound->setMusicVolume(TumbelConstants::MUSIC_VOL);
        sound->mRequestedMusicGroup = 0;
    }
    ScreenSettings::goCollectibles(W_COLLECTION, true);
    hideAds();
}

// ---- life cycle ---------------------------------------------------------------------------

void Screen_MenuOverlay::update(float dt, bool isTop) {
    (void)isTop;
    // The level's music may start under the menu (a request made before the pause): it
    // is held again at once.
    SoundManager::getInstancePtr()->pauseMusic();
    mWidgetManager->update(dt);
}

void Screen_MenuOverlay::draw(int layer) {
    _drawWidgetPass(layer);
}

// Serves the back key and the resume button alike. It only closes the menu; the level itself
// starts again through exit.
void Screen_MenuOverlay::backKeyPressed() {
    if (mLeaving) {
        return;
    }
    mLeaving = true;
    Vostrel::ScreenManager::popScreen(false);
    Vostrel::ScreenManager::commitScreenChanges();
    hideAds();
}

void Screen_MenuOverlay::handleFocus(Widget* widget, Vostrel::FocusEvent event) {
    // The base handles the focus change first; the call after it adds the sound for the toggles.
    TQScreen::handleFocus(widget, event);
    Screen_Settings::_playToggleFocusSound(widget, event);
}

} // namespace Tumbel
