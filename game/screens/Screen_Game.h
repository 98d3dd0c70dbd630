// The screen a level is played on. It owns the level (a Tumbel::World), the game camera
// with its queue of camera moves, the heads-up display (star heads, title, bonus clock,
// collectible icon, side curtains, tutorial hand) and the screen's timeline, and it is the
// bridge between the widgets, the world and the player database. The factory makes the
// story variant for 516 and the sandbox variant for 517; both derive from this class and
// carry the id 516, so every lookup of 516 finds whichever gameplay screen is live.
//
// One class in files by concern, in the order of its life:
//   Screen_Game.cpp           construction, parameters, enter, update, draw, exit, destruction
//   Screen_GameLoading.cpp    the three loading steps, replay, next level, music, bonus countdown
//   Screen_GameCamera.cpp     framing, the per-frame camera, clipping, slider, focus moves,
//                             screen and world conversions
//   Screen_GameStepping.cpp   the fixed-rate world step, reload and unload, pause and sounds,
//                             the collectible icon's flight, the small queries
//   Screen_GameInput.cpp      widget events, touches to the world, restart, back key, messages
//   Screen_GameHud.cpp        title, star heads, bonus clock, challenge button, tutorial hand
//   Screen_GameLevelEnd.cpp   win and loss, results, database records, achievements, challenges
#pragma once

#include "Vostrel/core/AABB.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "game/objects/Action_WaitForWorldLoad.h"
#include "game/screens/TQScreen.h"
#include "game/world/GameState.h"

#include <map>
#include <string>
#include <vector>

namespace Vostrel {
class Camera;
class CameraController;
class Curve;
class SpriteBatch;
class Texture;
class Transition;
class Widget_Slider;
} // namespace Vostrel

namespace Tumbel {

class FluidSimulation;
class World;

class Screen_Game : public TQScreen, public Vostrel::MessageReceiver {
public:
    // What the gameplay screen asks of the results screen (528) and its floating portal.
    // The results screen implements it; each call finds screen 528 on the stack first,
    // and while there is none (or it does not implement this) the call is skipped.
    class ResultsScreen {
    public:
        virtual ~ResultsScreen() {}
        // The world the floating portal shows and meters; null: none.
        virtual void setPortalWorld(World* world) = 0;
        // The level's goal portal as a fraction of the screen and its radius in pixels: the
        // floating portal clamps itself by its payoff scale and takes its places there;
        // toWorld then also sends it into the world (setPortalToWorld(false)).
        virtual void setPortalScreenPositions(Vostrel::Vector2 const& fraction, float screenRadius,
                                              bool toWorld) = 0;
        virtual void setPortalToWorld(bool force) = 0;
        virtual void resetWaterMeter() = 0;
        virtual void addFluidToMeter(bool accepted) = 0;
        // 0 success, 1 failed with no liquid, 2 failed with the wrong liquid.
        virtual void gameEnded(int endState) = 0;
        // Draws the floating portal with the gameplay screen's batch.
        virtual void drawPortal(Vostrel::SpriteBatch& batch) = 0;
        virtual void clearFlowTrack() = 0;
        virtual void startSkeletonTapAnimation() = 0;
        // The results of a won level (keys "ScoreTime" ... "CollectibleID"); the results
        // page shows them.
        virtual void updateUI(Vostrel::PropertyList const&) {}
        virtual void gotCollectibleAfterLevelComplete(std::string const& id) = 0;
    };

    // How the final loading step frames a level.
    struct LevelFraming {
        Vostrel::Vector2 cameraSize;   // the camera's and the controller's size
        Vostrel::Vector2 homePosition; // the camera home position: the framed level's centre
        Vostrel::Vector2 cameraCentre; // where the camera starts: the home position with x = 0
        float topMargin = 0.0f;        // how far above the level's top the view may reach
        bool rescaled = false;         // the level was larger than the view
    };

    // Widget ids of the layout "/Tumbel/Data/SN_Game.xml" and of the two the screen adds.
    enum WidgetIds {
        W_STAR_HEAD_0 = 100, // 100, 101, 102
        W_COLLECTIBLE_SLOT = 105,
        W_COLLECTIBLE_ICON = 106,
        W_TITLE = 110,
        W_SHORTHAND = 120,
        W_BRAMP_HINT = 125,
        W_TITLE_COMPANION = 130,
        W_TITLE_COMPANION_2 = 131,
        W_BONUS_CLOCK = 133,
        W_PAUSE = 200,
        W_RESTART = 210,
        W_RESTART_2 = 211,
        W_CHALLENGE = 212,
        W_INSTANT_WIN = 215,
        W_PLAY_AREA = 220,
        W_CAMERA_SLIDER = 230,
        W_BONUS_HIDDEN = 240,
        W_RESULTS_SKELETON = 241,
        W_HAND_1 = 281,
        W_HAND_1_TARGET = 282,
        W_HAND_2 = 283,
        W_HAND_2_TARGET = 284,
        W_HAND_2_EXTRA = 285,
        W_BONUS_TUTORIAL_0 = 290, // 290 to 294
        W_COUNTDOWN = 295,
        W_COUNTDOWN_TITLE_PLACE = 296,
        W_BONUS_TUTORIAL_5 = 297,
        W_COLLECTIBLE_PICTURE_0 = 300, // 300 + the collectible's texture index
        W_CURTAIN_LEFT = 1000,
        W_CURTAIN_RIGHT = 1001,
    };

    // Timeline tracks: delayed callbacks, the music fade of enter, the portal placement
    // of the second loading step, the bonus tutorial and countdown.
    enum Tracks { TRACK_CALLBACKS = 0, TRACK_MUSIC = 1, TRACK_PORTAL = 2, TRACK_BONUS = 3, TRACK_COUNT = 4 };

    // The view is this many material cells high (and the world this wide in cells for the
    // design's shape).
    static constexpr float kViewCellRows = 120.0f;

    static char const* const kLayoutPath;
    static char const* const kDefaultLevel;
    static char const* const kBounceFadeCurve;
    static char const* const kBrickBounceCurve;

    // Set by the world for the frame in which a star seed died; cleared every frame.
    static bool mStarseedDead;

    Screen_Game();
    ~Screen_Game() override;

    // ---- Life cycle (Screen_Game.cpp).
    void loadPropertyList(Vostrel::PropertyList const& properties) override;
    void enter() override;
    void exit() override;
    void recreateGraphicsContext() override;
    void update(float dt, bool isTop) override;
    // The steps of update, in its order.
    void _enableInputWhenReady();
    void _fadeOverlays();
    bool _stepReloadTransition(float dt);
    void _slideChallengeButton(float dt);
    void _advanceLevelClock(float dt);
    void _reportSandboxAchievement();
    void draw(int layer) override;
    void _buildUI() override;
    void _finishedLoadingWidgets(void* parameters);
    void accelerometerChanged(float, float, float) override {}
    // Always on the main thread: the base's asynchronous entry is never taken.
    bool shouldLoadAsync() override { return false; }

    // ---- Loading (Screen_GameLoading.cpp).
    // The first loading step: writes the last attempt's counts, makes a new world and
    // starts loading the level into it; the world answers through _loadLevelPart2.
    void loadLevel(std::string const& levelPath, std::string const& levelFilePath);
    void replayLevel(bool showCaption);
    void nextLevel(bool, bool);
    // True while the level, its final loading step and the load are all complete.
    bool finishedLoading() const { return mLevelDataLoaded && mFinalLoadStepDone && mLevelReady; }
    // finishedLoading of this screen as the level objects' wait action asks it; the
    // action must not outlive the screen.
    Action_WaitForWorldLoad::FinishedLoadingQuery finishedLoadingQuery() const;
    // The world's image path for a level path: a bare file name lies in "/Tumbel/Levels/";
    // anything else must be a "/Tumbel/" path that does not climb out. False (logged)
    // for any other path: nothing is loaded from it.
    static bool _contentLevelPath(std::string const& levelPath, std::string& out);
    // The level file a level is read from instead of the one beside its image: a content
    // path as above, or a file below the user folder (GameSettings::UserStoreBasePath),
    // where the level editor writes its play-test. False (logged) for any other path.
    static bool _levelFilePath(std::string const& levelFilePath, std::string& out);
    // A play-test from the level editor records nothing of the player's progress.
    bool _recordsProgress() const { return !mCameFromEditor; }
    // The current level's entry of the level list (a level without a name shows it):
    // without folder and extension; "" when the index is outside the list.
    static std::string levelListFileName();

    // ---- Camera (Screen_GameCamera.cpp).
    static LevelFraming frameLevel(Vostrel::AABB const& bounds, Vostrel::Vector2 const& homeCameraSize,
                                   float cellHeight);
    // Screen pixels to world units and back through a camera of that centre and size.
    static Vostrel::Vector2 screenToWorld(Vostrel::Vector2 const& p, Vostrel::Vector2 const& centre,
                                          Vostrel::Vector2 const& size);
    static Vostrel::Vector2 worldToScreen(Vostrel::Vector2 const& q, Vostrel::Vector2 const& centre,
                                          Vostrel::Vector2 const& size);
    // The camera size for a visible height at the screen's aspect ratio.
    static Vostrel::Vector2 cameraSizeForHeight(float height);
    Vostrel::Vector2 _screenToWorld(Vostrel::Vector2 const& p) const;
    Vostrel::Vector2 _worldToScreen(Vostrel::Vector2 const& q) const;
    Vostrel::Vector2 _worldSizeToScreenSize(Vostrel::Vector2 const& s) const;
    void _setScreenTopInWorld(Vostrel::AABB const& bounds);
    void _clipCameraToWorld();
    void _setSliderFromCamera();
    void _setCameraFromSlider();
    void _focusOnCloud();
    void _focusOnPosition(Vostrel::Vector2 const& position, float zoom, float duration, float hold,
                          bool lock);
    void setPortalButtonPosition(Vostrel::Vector2 const& fraction);
    // The results screen, once it is on the stack, asks for the level's portal positions
    // (and the portal's first placement) that a load before its push could not hand it.
    void reportPortalPositions() { _placePortal(true); }
    virtual void _drawEndcaps() {}

    // ---- Stepping, reload and pause (Screen_GameStepping.cpp).
    void updateWorld(float dt);
    void reloadLevel(bool showCaption);
    void unloadLevel();
    void setEnabledPauseAndReset(bool enabled);
    bool isGamePreset(GameState::StatePreset preset) const;
    void setIsDrawPause(bool drawPause) { mIsDrawPause = drawPause; }
    bool isDrawPause() const { return mIsDrawPause; }
    void pause(bool paused) override;
    void regainedTop() override;
    void beingStacked() override;
    void handleFocus(Vostrel::Widget* widget, Vostrel::FocusEvent event) override;
    void _pauseSounds();
    void _resumeSounds();
    void stopWorldSounds();
    bool isBonusLevel() const;
    FluidSimulation* getFluidSimulation() const;
    void resetCollectibleID() { mCollectedID.clear(); }
    void _updateCollectibleAnimation(float dt);
    void _animationEventCallback(void* parameters);
    void _onChallenge(void*) {}

    // ---- Input (Screen_GameInput.cpp).
    void handleEvent(int widgetId, Vostrel::Widget::WidgetActionRet const& record,
                     Vostrel::Widget* widget) override;
    void backKeyPressed() override;
    bool messageRx(Vostrel::Message const& message) override;

    // ---- HUD (Screen_GameHud.cpp).
    void _updateStarCounter();
    void _updateStarCounterBonus();
    // "m:ss" of whole seconds (minutes 0..1000, negative seconds as 0).
    static std::string _clockText(float seconds);

    // ---- Level end, results and records (Screen_GameLevelEnd.cpp).
    void _checkWinLoseCondition();
    void updateLevelResultsScreen();
    void _createResultsPortal();
    void _checkSpecialAchievements();
    void _showChallengeDialog();
    void _updateDatabaseChallengeInfo();
    void _updateDatabase(bool finished);
    // The level's par time from its row; whenUnread when the row cannot be read just now.
    int _readParTime(int whenUnread) const;
    void _checkCollectibleReceived();
    void _collectibleCallback(void* report);
    void _checkProgressAchievements();
    // What leaving the level writes: the attempt's counts (a challenge's to its own table).
    void _writeLeftAttempt();
    void _checkOneTimeAchievements(float levelTime);
    // The tile text of a won level: TILE_LEVEL_COMPLETE(_S) (the singular for one star) with
    // the level name (%N), the stars earned (%S), the storyline's stars with them (%C) and
    // its total (%T); at most 255 bytes, never cut inside a character.
    static std::string _levelCompleteTileText(std::string const& levelName, int stars, int starsNow,
                                              int starsTotal);

    // ---- Read by other screens, level objects and tests.
    World* getWorld() const { return mWorld; }
    Vostrel::Camera* getGameCamera() const { return mGameCamera; }
    float getLevelTime() const { return mLevelTime; }
    bool isLevelEnded() const { return mLevelEnded; }
    // Whether the last win's results are written (they wait for the portal's snapshot).
    bool winRecorded() const { return mWinRecorded; }
    void setLevelEnded(bool ended) { mLevelEnded = ended; }
    // The program is ending (the exit key, the platform's end): what the attempt holds is
    // written now, as leaving the level writes it, and a win whose results had still to come
    // in front is written as the win it is.
    void writeBeforeQuit();
    bool isSandbox() const { return mIsSandbox; }

protected:
    // ---- Virtual slots the variants fill (in slot order after those of the base).
    virtual void _loadCharacter() {}
    virtual void* _getCharacter() { return nullptr; }
    virtual void _loadLevelPart2();
    virtual void _finalLoadStep();
    virtual void _updateCharacterButtonPlacement() {}
    virtual void _focusOnCharacter(bool) {}
    virtual void _updateTransition(float dt);
    virtual void _updateCameras(float dt);
    virtual void _updateTitleWidgets(float dt);
    virtual void _updateSpecialAnimations(float dt);
    virtual void _gameWon();
    virtual void _gameLost();
    virtual void _updateCharacter(float) {}
    virtual void _handleAnimationEvent(void*) {}

    // The world's load answer, through the virtual _loadLevelPart2.
    void _levelLoadedCallback(void*);
    void _curveLoadCallback(void* parameters);
    void _onSetPortalPositions(void* = nullptr);
    void _placePortal(bool toWorld);
    void _selectLevelMusic();
    void _runBonusTutorialStage2();
    void _startCountdownCallback(void*);
    void _skipBonusTutorial();
    void _restart();
    void _touchesToWorld(Vostrel::Widget* catcher, Vostrel::Widget::WidgetActionRet const& record);
    // Whether a finger's touch goes on to the world now; one during a camera move or before a
    // bonus level's countdown is used up here instead.
    bool _touchReachesWorld();
    void _setUpChallengeButton();
    std::string _titleKey();
    void _setEmptyHeads();
    // The steps of _finalLoadStep, in its order.
    void _prepareLevelTitle();
    void _frameLevel();
    void _prepareTutorialHand();
    void _prepareBonusCountdown();
    void _recordSpeedRun();
    void _sendLevelAnalytics(char const* action, Vostrel::Property const& type);
    // The results screen on the stack, when there is one.
    ResultsScreen* _resultsScreen() const;
    // canBuild of the id; when the id has no screen yet, one log line naming what was asked.
    static bool _canOpen(unsigned int id, char const* what);
    // The level's condition value: the level path without its extension.
    std::string _levelRowName() const;
    void _setWidgetVisible(int id, bool visible);

    // ---- State, in the order of the screen's members.
    int mIsPlaying;
    float mPhysicsTimeAccumulator;
    World* mWorld;
    std::vector<Vostrel::SharedPtr<Vostrel::Texture>> mEmptyHeadTextures;
    std::vector<Vostrel::SharedPtr<Vostrel::Texture>> mFullHeadTextures;
    std::vector<Vostrel::SharedPtr<Vostrel::Texture>> mSkullTextures;
    int mStars;
    int mFailuresShown;
    bool mShowTopEdge;
    bool mReplaying;
    std::string mLevelPath;
    float mTitleTime;
    float mLevelTime;
    bool mCameFromEditor;
    bool mLevelDataLoaded;
    bool mLayoutReady;
    bool mFinalLoadStepDone;
    int mTimesPlayed;
    int mTimesCompleted;
    int mTimesRetried;
    int mRestarts;
    int mParTime;
    bool mNewBestScore;
    bool mLongTitle;
    std::string mCollectedID;
    float mCollectibleAnimTime;
    Vostrel::Vector2 mCollectibleIconHome;
    Vostrel::Vector2 mCollectibleStartPos;
    Vostrel::Vector2 mCollectibleStartSize;
    Vostrel::Vector2 mCollectibleIconSize;
    Vostrel::SharedPtr<Vostrel::Curve> mJiggleCurve;
    Vostrel::SharedPtr<Vostrel::Curve> mBrickBounceCurve;
    bool mJiggleCurveLoaded;
    float mHandCycleTime;
    float mHandFadeInTime;
    Vostrel::Vector2 mHandStart;
    Vostrel::Vector2 mHandEnd;
    Vostrel::Widget* mHandWidget;
    Vostrel::Widget* mHandExtraWidget;
    float mBonusOverlayAlpha;
    float mCountdownAlpha;
    bool mBonusTutorialSkipped;
    bool mBonusTimerRunning;
    bool mLevelEnded;
    bool mWinRecorded;
    // This attempt was won and no loss replaced the win (written or not).
    bool mWinPending = false;
    bool mFocusLocked;
    // The fingers the play area reported held at its last report, at their screen positions
    // then: a finger lost without having been among them was put down and lifted between
    // two frames.
    std::map<int, Vostrel::Vector2> mHeldFingers;
    Vostrel::Camera* mGameCamera;
    Vostrel::CameraController* mCameraController;
    Vostrel::Vector2 mHomeCameraPos;
    Vostrel::Vector2 mHomeCameraSize;
    float mCameraTopMargin;
    Vostrel::AABB mVisibleRect;
    Vostrel::Widget_Slider* mCameraSlider;
    bool mCameraSliderShown;
    Vostrel::Vector2 mCameraSliderHome;
    Vostrel::Transition* mReloadTransition;
    bool mReloadPending;
    // The restart's fade covers an attempt being left: it stands still until the reload.
    bool mLeavingAttempt = false;
    float mResultsDelay;
    int mTitleCompanionWidget;
    bool mLevelReady;
    bool mIsDrawPause;
    bool mPerformanceTest;
    bool mIsSandbox;
    bool mInputEnabled;
    int mHandLoops;
    std::string mLevelRequirements;
    Vostrel::Vector2 mChallengeButtonStart;
    Vostrel::Vector2 mChallengeButtonEnd;
    float mChallengeSlideProgress;
    bool mCheckWinLose;
    bool mHasResultsPortal;
    // Whole seconds of this attempt's level time already added to PlayTime.
    int mPlayTimeRecorded;
};

} // namespace Tumbel
