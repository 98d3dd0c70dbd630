// Loading a level in three steps (the world, the layout, the final step, whichever of the
// first two arrives last triggers the third), replaying it, going on to the next level,
// the level's music and the bonus level's countdown.
#include "game/screens/Screen_Game.h"

#include "Vostrel/animation/ActionConcurrent.h"
#include "Vostrel/animation/Action_Callback.h"
#include "Vostrel/animation/Action_Delay.h"
#include "Vostrel/animation/Action_FloatLerpTo.h"
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/Camera.h"
#include "Vostrel/graphics/CameraController.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_Slider.h"
#include "game/screens/Action_ToggleWidgetVisible.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/settings/Action_SetValue.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::Vector2;
using Vostrel::Widget;

namespace {

char const* const kTag = "KPTumbel";
char const* const kLevelFolder = "/Tumbel/Levels/";
char const* const kContentRoot = "/Tumbel/";

} // namespace

// Accepts two forms and writes out only when one fits. A bare name such as "a.png" becomes
// "/Tumbel/Levels/a.png"; a path that starts with "/Tumbel/" is taken as it is. "Extra/a.png" fits
// neither and is refused.
bool Screen_Game::_contentLevelPath(std::string const& levelPath, std::string& out) {
    // Shared by both forms: an empty path, a backslash or a path that climbs out of its folder is
    // refused before its form is looked at.
    bool const safe = !levelPath.empty() && levelPath.find('\\') == std::string::npos &&
                      !Vostrel::StringHelper::climbsOut(levelPath);
    if (safe && levelPath.find('/') == std::string::npos) {
        out = kLevelFolder + levelPath;
        return true;
    }
    if (safe && levelPath.compare(0, std::string(kContentRoot).size(), kContentRoot) == 0) {
        out = levelPath;
        return true;
    }
    Vostrel::Logger::printf(kTag, 4, "Screen_Game - level path [%s] is not a content level; nothing loaded\n",
                            levelPath.c_str());
    return false;
}

// A level file may also lie in the user's own store; a path that does not is judged by the content
// rules, and out stays untouched if those refuse it.
bool Screen_Game::_levelFilePath(std::string const& levelFilePath, std::string& out) {
    std::string const& user = GameSettings::UserStoreBasePath;
    // The character behind the store's path must be a slash and something must follow it. With a
    // store of "/data/user", "/data/user/a" passes, while "/data/user2/a" and "/data/user/" do
    // not.
    bool const belowUser = !user.empty() && levelFilePath.size() > user.size() + 1 &&
                           levelFilePath.compare(0, user.size(), user) == 0 && levelFilePath[user.size()] == '/' &&
                           levelFilePath.find('\\') == std::string::npos &&
                           !Vostrel::StringHelper::climbsOut(levelFilePath);
    if (belowUser) {
        out = levelFilePath;
        return true;
    }
    return _contentLevelPath(levelFilePath, out);
}

Action_WaitForWorldLoad::FinishedLoadingQuery Screen_Game::finishedLoadingQuery() const {
    // The query keeps a pointer to this screen and asks it anew on each call, so it must not be
    // used after the screen is gone.
    return [this] { return finishedLoading(); };
}

// Closes the attempt before, replaces the world and starts the load. _levelLoadedCallback carries
// on from there, called by the world when it is done or directly when there is nothing to load.
void Screen_Game::loadLevel(std::string const& levelPath, std::string const& levelFilePath) {
    // Raised before the database call below, which writes the count and sets it back to zero.
    ++mTimesPlayed;
    mHandLoops = 0;
    if (GameSettings::currentLevelIsChallenge) {
        _updateDatabaseChallengeInfo();
    } else {
        // Must come before mLevelPath is replaced, as the row is named from it. It also closes the
        // clock of the attempt that ends here.
        _updateDatabase(false);
    }
    if (mWorld) {
        // The sounds are stopped while the world still exists to stop them.
        mWorld->stopSounds();
        delete mWorld;
        mWorld = nullptr;
    }
    // replayLevel sets the flag, so restarting a level does not announce it as started again.
    if (!mReplaying) {
        GameSettings::levelStarted();
    }
    // The flag spares the started message of one load only.
    mReplaying = false;

    mLevelPath = levelPath;
    // Read now as well as at the win: the win's best score needs it, and another program may
    // hold the file by then.
    mParTime = _readParTime(0);
    mStars = 0;
    // A new attempt has no win written yet (the results page lets its loss replace the
    // goal door's win until one is).
    mWinRecorded = false;
    mWinPending = false;
    mFailuresShown = 0;
    mTitleTime = 0.0f;
    mFocusLocked = false;
    // Each new world gets its touches allowed once it is ready.
    mInputEnabled = false;

    Vector2 const design = Vostrel::ScreenCoord::getDesignResolution();
    int const viewCells =
        design.y > 0.0f
            ? std::min(90, std::max(80, int(std::lround(design.x / (design.y / kViewCellRows)))))
            : 80;
    mWorld = new World(0.8f, viewCells);
    // The world asks for the time when it needs it instead of keeping a clock of its own. The
    // function holds a pointer to this screen, so the world must not outlive it.
    mWorld->setElapsedLevelTimeSource([this](float& seconds) {
        seconds = mLevelTime;
        return true;
    });
    if (!Vostrel::ScreenManager::isResumeScreen()) {
        if (ResultsScreen* results = _resultsScreen()) {
            results->setPortalWorld(mWorld);
        }
    }
    // The callback, the requirements and the collectible switch are all in place before the load
    // is started below.
    mWorld->setCollectibleCallback(
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_Game::_collectibleCallback));
    mWorld->setupLevelTextures();
    if (!mLevelRequirements.empty()) {
        mWorld->setLevelRequirements(mLevelRequirements);
    }
    if (GameSettings::currentLevelIsChallenge) {
        mWorld->mGoal.mNoCollectibles = true;
    }

    std::string image;
    std::string levelFile;
    bool const usable = _contentLevelPath(levelPath, image) &&
                        (levelFilePath.size() <= 1 || _levelFilePath(levelFilePath, levelFile));
    Vostrel::SharedPtr<Vostrel::Callback> loaded =
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_Game::_levelLoadedCallback);
    if (!usable) {
        // Nothing to load: the world stays empty (no grid, no goals) and loading finishes.
        _levelLoadedCallback(nullptr);
    } else if (levelFile.size() > 1) {
        mWorld->loadLevel(image, levelFile, loaded);
    } else {
        mWorld->loadLevel(image, loaded);
    }
}

void Screen_Game::_levelLoadedCallback(void*) {
    _loadLevelPart2();
}

// Second step, reached when the world has loaded or could not. A failed load is logged but goes
// on, so the screen still becomes ready.
void Screen_Game::_loadLevelPart2() {
    // The clock starts from zero here, so the time spent on loading is not part of the attempt.
    // The recorded play time has to go back with it, since _updateDatabase writes the difference
    // of the two.
    mLevelTime = 0.0f;
    mPlayTimeRecorded = 0;
    _loadCharacter();
    if (mWorld) {
        if (mWorld->levelLoadFailed()) {
            Vostrel::Logger::printf(kTag, 4, "Screen_Game - level [%s] did not load\n", mLevelPath.c_str());
        }
        mShowTopEdge = mWorld->mTopLeftIsRock;
        // The level's own property, when present, overrides what the rock in the corner suggests:
        // 1 shows the edge and another value hides it.
        if (mWorld->mLevelProperties.keyExists("ShowTopEdge")) {
            mShowTopEdge = mWorld->mLevelProperties["ShowTopEdge"].asInt() == 1;
        }
    }
    // Set before the layout is tested, so that when the layout is still missing its side can see
    // that the level is there and run the final step.
    mLevelDataLoaded = true;
    if (mLayoutReady) {
        _finalLoadStep();
    }
    if (mHasResultsPortal) {
        if (_resultsScreen()) {
            _onSetPortalPositions();
        } else {
            // With no results screen yet, the placing is put on the timeline for later.
            // _placePortal looks the screen up again and does nothing if it is still absent.
            mTimeline.addActionToTrack(
                TRACK_PORTAL,
                new Vostrel::Action_Callback(
                    Vostrel::CreateMemberCallbackPtr(*this, &Screen_Game::_onSetPortalPositions), nullptr));
        }
    }
}

std::string Screen_Game::levelListFileName() {
    int const index = GameSettings::currentLevelIndex;
    // The index can be outside the list, as with -1 when no listed level is played; the name is
    // then empty. An entry "a/b.png" gives "b".
    return index >= 0 && index < int(GameSettings::mLevelList.size())
               ? Vostrel::StringHelper::removePath(
                     Vostrel::StringHelper::removeExtension(GameSettings::mLevelList[size_t(index)]))
               : std::string();
}

// Gives the key of a text, not the text itself; _prepareLevelTitle looks it up. A challenge
// without a row gives an empty key.
std::string Screen_Game::_titleKey() {
    if (GameSettings::currentLevelIsChallenge) {
        Vostrel::DatabaseIterator it(kKey, ch(CH_Desc), kZelkChallengeInfo, eq(ch(CH_ID)),
                                     Vostrel::SqlValues{GameSettings::currentLevelChallengeID});
        return it.next() ? it.getStringAtIndex(0) : std::string();
    }
    return GameSettings::currentLevelName;
}

// Fills the head slots in order of fluid kind. Two goals of kind 0 and one of kind 2 give slots 0
// and 1 the first picture and slot 2 the third.
void Screen_Game::_setEmptyHeads() {
    GameState* state = mWorld ? mWorld->mGameState : nullptr;
    if (!state) {
        return;
    }
    int const total = state->getNumSecondaryGoalsOfType(-1);
    int slot = 0;
    for (int kind = 0; kind < TumbelConstants::NUM_FLUID_TYPES; ++kind) {
        // Each kind takes from 0 to 3 slots, whatever number the state reports.
        int const count = std::min(3, std::max(0, state->getNumSecondaryGoalsOfType(kind)));
        // slot runs on across the kinds and stops at the total, so no more heads are touched than
        // there are secondary goals.
        for (int i = 0; i < count && slot < total; ++i, ++slot) {
            Widget* head = mWidgetManager->getWidget(W_STAR_HEAD_0 + slot);
            // Cloud stars have no empty head of their own: they keep the layout's picture.
            if (head && kind < int(mEmptyHeadTextures.size())) {
                head->setTexture(0, mEmptyHeadTextures[size_t(kind)]);
            }
        }
    }
}

// Third step, run once both the world and the layout are there, since it sets up widgets from the
// level's data. The loaded message goes out near the end, when title, camera, hand and music are
// prepared for whoever listens.
void Screen_Game::_finalLoadStep() {
    // replayLevel and nextLevel clear this flag, and it stays false until the new level gets here.
    mLevelReady = true;
    mFinalLoadStepDone = true;
    GameSettings::AllowDeviceRotation = true;
    if (auto* shorthand = dynamic_cast<Vostrel::Widget_Label*>(mWidgetManager->getWidget(W_SHORTHAND))) {
        shorthand->mHAlign = Vostrel::Widget_Label::HALIGN_LEFT;
        shorthand->_setTextTopLeft();
    }
    mTitleCompanionWidget = W_TITLE_COMPANION;
    _prepareLevelTitle();
    _setEmptyHeads();
    _frameLevel();
    _prepareTutorialHand();
    _selectLevelMusic();
    if (mWorld) {
        _setScreenTopInWorld(mWorld->mWorldBounds);
    }
    if (mPerformanceTest && _canOpen(SCREEN_PERFORMANCE_TEST, "the performance test")) {
        ScreenSettings::goPerformanceTest();
    }
    if (isBonusLevel()) {
        _prepareBonusCountdown();
    }
    Vostrel::Message loadedMessage(Vostrel::MC_Game, Vostrel::MID_LevelLoaded, Vostrel::PropertyList());
    Vostrel::BroadcastManager::getInstancePtr()->messageTx(loadedMessage);
    Vostrel::WidgetHelper::setCurtainPositions(0.5f, mWidgetManager->getWidget(W_CURTAIN_LEFT),
                                               mWidgetManager->getWidget(W_CURTAIN_RIGHT));
    Vostrel::Logger::printf(kTag, Vostrel::Logger::kInfoSeverity, "Screen_Game - level [%s] ready\n",
                            mLevelPath.c_str());
}

// The level's title, hidden until its show: its text, the shorthand and the place.
void Screen_Game::_prepareLevelTitle() {
    if (auto* title = dynamic_cast<Vostrel::Widget_Label*>(mWidgetManager->getWidget(W_TITLE))) {
        // nextLevel asks for the long title, which gives 3 seconds instead of 1.5.
        mTitleTime = mLongTitle ? 3.0f : 1.5f;
        Vector2 position = title->getLocalPosition2D();
        position.x = Vostrel::ScreenCoord::getScreenResolution().x * 0.5f;
        title->setLocalPosition2D(position);
        for (int id : {int(W_TITLE), int(W_SHORTHAND), int(W_TITLE_COMPANION), int(W_TITLE_COMPANION_2)}) {
            _setWidgetVisible(id, false);
        }
        std::string key = _titleKey();
        if (GameSettings::currentLevelIsChallenge) {
            title->setTextEdgePaddingPercentSize(0.05f);
        } else if (key == "NULL") {
            key = levelListFileName();
        }
        title->setText(Vostrel::TextManager::getString(key));
        if (auto* shorthand = dynamic_cast<Vostrel::Widget_Label*>(mWidgetManager->getWidget(W_SHORTHAND))) {
            shorthand->setText(GameSettings::levelShorthand(false));
        }
    }
}

// Frames the level: the view always covers the level's height.
void Screen_Game::_frameLevel() {
    // Undoes what the level before did to the camera, so that the framing starts from the original
    // state.
    mCameraController->restoreOrig();
    if (mWorld) {
        // The grid's cell height may be negative, so its size alone is taken. Without a grid, as
        // after a failed load, the world's cell size stands in.
        float const cellHeight = mWorld->mGrid ? std::fabs(mWorld->mGrid->absCellSize.y) : mWorld->mCellSize;
        LevelFraming const framing = frameLevel(mWorld->mWorldBounds, mHomeCameraSize, cellHeight);
        // Size and margin change only when the framing had to rescale; otherwise the home size
        // stays as it was and is still the one passed to setHome below.
        if (framing.rescaled) {
            mHomeCameraSize = framing.cameraSize;
            mGameCamera->setSize(framing.cameraSize);
            mCameraTopMargin = framing.topMargin;
        }
        mCameraSliderShown = false;
        mGameCamera->setPosition(framing.homePosition);
        mHomeCameraPos = framing.homePosition;
        mCameraController->setHome(framing.homePosition, mHomeCameraSize);
        // Home and start differ: the controller keeps homePosition as its home, while the camera
        // itself ends at cameraCentre. This call has to stay the last one to move it.
        mGameCamera->setPosition(framing.cameraCentre);
    }
}

// The hand that shows a first player the move, on the first two levels only.
void Screen_Game::_prepareTutorialHand() {
    for (int id : {int(W_HAND_1), int(W_HAND_2), int(W_HAND_2_EXTRA)}) {
        _setWidgetVisible(id, false);
    }
    // Cleared on every load, so that a level without a hand does not move the one from the level
    // before.
    mHandWidget = nullptr;
    mHandExtraWidget = nullptr;
    mHandCycleTime = 0.0f;
    if (!GameSettings::currentLevelIsBonus &&
        GameSettings::currentStoryline == TumbelConstants::STORYLINE_TUMBEL &&
        GameSettings::currentLevelPackIndex == 0 &&
        (GameSettings::currentLevelIndex == 0 || GameSettings::currentLevelIndex == 1)) {
        bool const first = GameSettings::currentLevelIndex == 0;
        mHandWidget = mWidgetManager->getWidget(first ? W_HAND_1 : W_HAND_2);
        Widget* target = mWidgetManager->getWidget(first ? W_HAND_1_TARGET : W_HAND_2_TARGET);
        if (mHandWidget && target) {
            mHandStart = mHandWidget->getLocalPosition2D();
            mHandEnd = target->getLocalPosition2D();
            if (!first) {
                mHandExtraWidget = mWidgetManager->getWidget(W_HAND_2_EXTRA);
                // Screens narrower than 2:3, such as 9:16 with 0.5625, have the hand's path moved
                // by a tenth of the screen height: 192 on a height of 1920. Start and end move
                // together, so the gesture keeps its length.
                if (Vostrel::ScreenCoord::getScreenAspectRatio() < 0.6666667f) {
                    Vector2 const down(0.0f, Vostrel::ScreenCoord::getScreenResolution().y * 0.1f);
                    mHandStart += down;
                    mHandEnd += down;
                    if (mHandExtraWidget) {
                        mHandExtraWidget->setLocalPosition2D(mHandExtraWidget->getLocalPosition2D() + down);
                    }
                }
            }
            mHandWidget->setVisible(true);
            // Visible but fully transparent at first, so the hand does not appear at once.
            Vostrel::Widget_Group::setWidgetColor(mHandWidget, Vostrel::Color(0, 0, 0, 0));
            mHandCycleTime = first ? 0.75f : 1.25f;
            mHandWidget->setLocalPosition2D(mHandStart);
        } else {
            // A hand without a target has no path to follow, so the hand is given up altogether.
            mHandWidget = nullptr;
        }
    }
}

// The bonus level's clock, its tutorial blinking and the countdown that starts it.
void Screen_Game::_prepareBonusCountdown() {
    _clipCameraToWorld();
    _setWidgetVisible(W_BONUS_HIDDEN, false);
    if (auto* clock = dynamic_cast<Vostrel::Widget_Label*>(mWidgetManager->getWidget(W_BONUS_CLOCK))) {
        clock->setVisible(true);
        clock->setText(_clockText(mLevelTime));
    }
    for (int id : {290, 291, 294}) {
        _setWidgetVisible(id, true);
    }
    if (Vostrel::TextManager::mCurrentLanguage == 8) {
        if (Widget* widget = mWidgetManager->getWidget(294)) {
            widget->setBaseSize(Vector2(0.45f, 0.1f) * Vostrel::ScreenCoord::getScreenResolution());
        }
    }
    for (int id : {int(W_SHORTHAND), int(W_TITLE_COMPANION), int(W_TITLE_COMPANION_2)}) {
        _setWidgetVisible(id, false);
    }
    Widget* w291 = mWidgetManager->getWidget(291);
    Widget* w292 = mWidgetManager->getWidget(292);
    Widget* w293 = mWidgetManager->getWidget(293);
    Widget* w297 = mWidgetManager->getWidget(W_BONUS_TUTORIAL_5);
    // Each round has three steps of 0.5, 0.25 and 0.5 seconds, so a round takes 1.25 seconds and
    // all three take 3.75.
    for (int round = 0; round < 3; ++round) {
        auto* a = new Vostrel::ActionConcurrent();
        // The first step leaves 291 alone on show, the second adds 292 and 297, and the third
        // swaps 291 for 293. The hiding in this first step clears what the round before has left
        // visible.
        a->addAction(new Action_ToggleWidgetVisible(w291, true));
        a->addAction(new Action_ToggleWidgetVisible(w293, false));
        a->addAction(new Action_ToggleWidgetVisible(w292, false));
        a->addAction(new Action_ToggleWidgetVisible(w297, false));
        // The toggles need no time of their own; the delay among them is what holds the step on
        // screen.
        a->addAction(new Vostrel::Action_Delay(0.5f));
        mTimeline.addActionToTrack(TRACK_BONUS, a);
        auto* b = new Vostrel::ActionConcurrent();
        b->addAction(new Action_ToggleWidgetVisible(w292, true));
        b->addAction(new Action_ToggleWidgetVisible(w297, true));
        b->addAction(new Vostrel::Action_Delay(0.25f));
        mTimeline.addActionToTrack(TRACK_BONUS, b);
        auto* c = new Vostrel::ActionConcurrent();
        c->addAction(new Action_ToggleWidgetVisible(w291, false));
        c->addAction(new Action_ToggleWidgetVisible(w293, true));
        c->addAction(new Vostrel::Action_Delay(0.5f));
        mTimeline.addActionToTrack(TRACK_BONUS, c);
    }
    mTimeline.addActionToTrack(TRACK_BONUS,
                               new Vostrel::Action_FloatSlerpIn(&mBonusOverlayAlpha, 0.0f, 0.25f));
    // Last on the track, so the countdown does not begin before the pictures and the fade are
    // over.
    mTimeline.addActionToTrack(
        TRACK_BONUS,
        new Vostrel::Action_Callback(
            Vostrel::CreateMemberCallbackPtr(*this, &Screen_Game::_startCountdownCallback), nullptr));
}

// Chooses group and track, then either lets the running music go on, resumes it or leaves a
// request in the sound manager.
void Screen_Game::_selectLevelMusic() {
    using namespace TumbelConstants;
    Vostrel::SoundManager* sound = Vostrel::SoundManager::getInstancePtr();
    bool const bonus = isBonusLevel();
    MusicGroups group = MUSIC_TUMBEL_LEVELS;
    int tracks = NUM_TUMBEL_LEVEL_PACK_TRACKS;
    // A bonus level comes before the storyline: even in the Bramp storyline it gets the extra
    // group. Storylines other than Bramp share the Tumbel group.
    if (GameSettings::currentStoryline == STORYLINE_BRAMP && !bonus) {
        group = MUSIC_BRAMP_LEVELS;
        tracks = NUM_BRAMP_LEVEL_PACK_TRACKS;
    } else if (bonus) {
        group = MUSIC_EXTRA_LEVEL;
        tracks = 1;
    }
    // Music is resumed only if it is paused and the player has music switched on.
    bool const resumable = sound->isMusicPaused() && GameSettings::musicOn;
    if (group == MUSIC_EXTRA_LEVEL) {
        // tracks is 1 for this group, so the remainder is 0 and the draw decides nothing until the
        // group gets more tracks.
        int const track = std::rand() % tracks;
        if (sound->getCurrentMusicGroup() == group && sound->getCurrentMusicTrack() == track) {
            if (resumable) {
                sound->resumeMusic();
            } else {
                sound->mRequestedMusicGroup = MUSIC_COLLECTION;
            }
        } else {
            sound->mRequestedMusicGroup = group;
            sound->mRequestedMusicTrack = track;
        }
        return;
    }
    // A reference into the settings: the rotation below changes the stored track of this group, so
    // each group keeps its own place from level to level.
    int& track = GameSettings::currentLevelMusic[group];
    if (GameSettings::currentTrackPlayCount >= NUM_PLAYS_BEFORE_ROTATION) {
        GameSettings::currentTrackPlayCount = 0;
        // Wraps round at the end: with four tracks, 3 is followed by 0.
        track = (track + 1) % tracks;
    }
    if (GameSettings::currentLevelIsSandbox) {
        sound->mRequestedMusicGroup = group;
        sound->mRequestedMusicTrack = 0;
        // Leaves before the play count is raised, so sandbox levels do not bring the next rotation
        // nearer.
        return;
    }
    // The right track is already chosen, so no new request is made and it does not start over.
    if (sound->getCurrentMusicGroup() == group && sound->getCurrentMusicTrack() == track) {
        if (resumable) {
            sound->resumeMusic();
        }
    } else {
        sound->mRequestedMusicGroup = group;
        sound->mRequestedMusicTrack = track;
    }
    ++GameSettings::currentTrackPlayCount;
}

void Screen_Game::_startCountdownCallback(void*) {
    _runBonusTutorialStage2();
}

// Shows 3, 2, 1 and GO at half-second steps and starts the bonus clock with GO, 1.5 seconds after
// the 3 appears. Reached from the tutorial's end, from skipping it and from a replay.
void Screen_Game::_runBonusTutorialStage2() {
    auto* countdown = dynamic_cast<Vostrel::Widget_Label*>(mWidgetManager->getWidget(W_COUNTDOWN));
    Widget* title = mWidgetManager->getWidget(W_TITLE);
    if (countdown) {
        countdown->setText("3");
    }
    if (Widget* place = mWidgetManager->getWidget(W_COUNTDOWN_TITLE_PLACE)) {
        if (title) {
            title->setLocalPosition2D(place->getLocalPosition2D());
        }
    }
    // The queued actions write straight into the label's text when their turn comes, so the label
    // has to live as long as they are on the track.
    std::string* text = countdown ? &countdown->mText : nullptr;
    mTimeline.addActionToTrack(TRACK_BONUS, new Action_ToggleWidgetVisible(title, true));
    mTimeline.addActionToTrack(TRACK_BONUS, new Action_ToggleWidgetVisible(countdown, true));
    mTimeline.addActionToTrack(TRACK_BONUS, new Vostrel::Action_Delay(0.5f));
    mTimeline.addActionToTrack(TRACK_BONUS, new Action_SetValue<std::string>(text, "2"));
    mTimeline.addActionToTrack(TRACK_BONUS, new Vostrel::Action_Delay(0.5f));
    mTimeline.addActionToTrack(TRACK_BONUS, new Action_SetValue<std::string>(text, "1"));
    mTimeline.addActionToTrack(TRACK_BONUS, new Vostrel::Action_Delay(0.5f));
    mTimeline.addActionToTrack(TRACK_BONUS,
                               new Action_SetValue<std::string>(text, Vostrel::TextManager::getString("GO")));
    // Queued right behind the GO text with no delay between them, so that the clock does not run
    // while the player still sees a number.
    mTimeline.addActionToTrack(TRACK_BONUS, new Action_SetValue<bool>(&mBonusTimerRunning, true));
    mTimeline.addActionToTrack(TRACK_BONUS, new Vostrel::Action_Delay(0.5f));
    mTimeline.addActionToTrack(TRACK_BONUS, new Vostrel::Action_FloatSlerpIn(&mCountdownAlpha, 0.0f, 0.25f));
}

void Screen_Game::_skipBonusTutorial() {
    mBonusTutorialSkipped = true;
    // Clearing the track also removes the callback at its end; left there, it would start a second
    // countdown. The overlay's fade goes with it and is queued anew below.
    mTimeline.clearTrack(TRACK_BONUS);
    mTimeline.addActionToTrack(TRACK_BONUS,
                               new Vostrel::Action_FloatSlerpIn(&mBonusOverlayAlpha, 0.0f, 0.25f));
    _runBonusTutorialStage2();
}

// Restarts the same level: puts back what the attempt has changed on this screen and on the
// results screen, then reloads. The retry count is written by _updateDatabase.
void Screen_Game::replayLevel(bool showCaption) {
    mLevelReady = false;
    ++mTimesRetried;
    // Tells loadLevel to leave out the started message; loadLevel clears it again.
    mReplaying = true;
    mHandLoops = 0;
    if (GameSettings::currentLevelIsBonus) {
        // The clock stands still until the new countdown reaches GO and sets it running.
        mBonusTimerRunning = false;
        // The countdown ends by fading this to 0, so without the reset its numbers would be
        // invisible on a second attempt.
        mCountdownAlpha = 1.0f;
        // A countdown still under way is dropped, or its remaining steps would run before the new
        // one.
        mTimeline.clearTrack(TRACK_BONUS);
        _runBonusTutorialStage2();
    } else if (ResultsScreen* results = _resultsScreen()) {
        results->resetWaterMeter();
    }
    if (GameSettings::currentLevelPackName == "LP_LEMONS" && GameSettings::currentLevelIndex < 2 &&
        mHandWidget) {
        mHandWidget->setLocalPosition2D(mHandStart);
    }
    reloadLevel(showCaption);
}

void Screen_Game::_setUpChallengeButton() {
    Widget* button = mWidgetManager->getWidget(W_CHALLENGE);
    if (!button) {
        return;
    }
    // An ID below 1 means that the level has no challenge. During the challenge itself the button
    // is hidden too.
    if (GameSettings::currentLevelChallengeID < 1 || GameSettings::currentLevelIsChallenge) {
        button->setVisible(false);
        return;
    }
    button->setVisible(true);
    mChallengeButtonEnd = button->getLocalPosition2D();
    // The slide starts one and a half button heights from the resting place: with a height of 40
    // and an end at y 100, it starts at y 40.
    mChallengeButtonStart =
        Vector2(mChallengeButtonEnd.x, mChallengeButtonEnd.y - 1.5f * button->getSize().y);
    mChallengeSlideProgress = -1.0f;
}

// Leaves the current level for the next one in the pack. The settings are moved on first, then
// what is left of this attempt is written under the old path, and only then does mLevelPath change
// and the reload begin.
void Screen_Game::nextLevel(bool, bool) {
    mLongTitle = true;
    mLevelReady = false;
    // A pack's last level has no next one; the payoff is opened instead and nothing is reloaded.
    if (GameSettings::onLastLevelInPack()) {
        if (_canOpen(SCREEN_WORLD_SELECT_V2, "the pack's end")) {
            ScreenSettings::goPayoff(GameSettings::currentLevelPackIndex);
        }
        return;
    }
    if (GameSettings::currentLevelName == "NULL") {
        return;
    }
    std::string path;
    if (GameSettings::currentLevelIndex == -1) {
        GameSettings::getNextLevelPath(path);
    } else {
        // Called while currentLevelIndex still names the level being left; the loop below moves it
        // on.
        GameSettings::unlockNextLevel();
        std::string file;
        // In pack order: the rows are walked by ID.
        Vostrel::DatabaseIterator it(
            kKey,
            columns({li(LI_Name), li(LI_Filename), li(LI_ParTime), li(LI_IgnoreInStarCount), li(LI_IsBonus)}),
            kLevelInfo, eq(li(LI_PackName)), byId(), Vostrel::SqlValues{GameSettings::currentLevelPackName});
        int row = 0;
        while (it.next()) {
            // row counts from 1 and the index from 0, so the next level is row index + 2: from
            // index 4, the fifth level, the sixth row is taken and the index becomes 5.
            if (++row == GameSettings::currentLevelIndex + 2) {
                GameSettings::currentLevelName = it.getStringAtIndex(0);
                file = it.getStringAtIndex(1);
                // The table stores the name without an extension, while loading needs the image
                // file.
                path = file + ".png";
                ++GameSettings::currentLevelIndex;
                break;
            }
        }
        GameSettings::getChallengeAvailability(-1, file);
        _setUpChallengeButton();
    }
    // What this attempt still has to write goes to its own level's row, before the next
    // level takes the path; the next level starts with an empty meter and none of a
    // challenge's requirements.
    if (!GameSettings::currentLevelIsChallenge) {
        _updateDatabase(false);
    }
    if (ResultsScreen* results = _resultsScreen()) {
        results->resetWaterMeter();
    }
    mLevelRequirements.clear();
    mLevelPath = path;
    mCameraSliderShown = false;
    reloadLevel(true);
    _setWidgetVisible(W_TITLE, false);
}

void Screen_Game::_onSetPortalPositions(void*) {
    _placePortal(true);
}

// Passes the portal's place to the results screen as a fraction of the screen, so x 540 on a width
// of 1080 is 0.5. Needs both a results screen and a world, and otherwise does nothing.
void Screen_Game::_placePortal(bool toWorld) {
    ResultsScreen* results = _resultsScreen();
    if (!results || !mWorld) {
        return;
    }
    Vector2 const fraction =
        _worldToScreen(mWorld->getPortalPosition()) / Vostrel::ScreenCoord::getScreenResolution();
    results->setPortalScreenPositions(fraction, mWorld->getPortalScreenRadius(), toWorld);
    // The button is moved only when toWorld is false; the placing done after a load passes true
    // and leaves it where it is.
    if (!toWorld) {
        setPortalButtonPosition(fraction);
    }
}

} // namespace Tumbel
