// The gameplay screen's life cycle: construction, parameters, entry, the per-frame update,
// the two drawing passes, exit and destruction.
#include "game/screens/Screen_Game.h"

#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/app/VostrelGame.h"
#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/PlatformManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/core/ValueTweaker.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/Camera.h"
#include "Vostrel/graphics/CameraController.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/Transition.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_FingerCatcher.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_Slider.h"
#include "game/objects/Action_FadeMusic.h"
#include "game/screens/ScreenTypes.h"
#include "game/screens/SideCurtains.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"
#include "game/world/World.h"

#include <GLES/gl.h>

#include <cmath>
#include <cstdlib>

namespace Tumbel {

using Vostrel::Vector2;

namespace {

char const* const kTag = "KPTumbel";

// The HUD heads: entries 0 to 2 the title character's, entry 3 the second character's.
char const* const kHeadTextures[4][3] = {
    {"/Tumbel/Textures/star_hud_head_empty.png", "/Tumbel/Textures/star_hud_head.png",
     "/Tumbel/Textures/star_hud_skull.png"},
    {"/Tumbel/Textures/star_hud_head_empty.png", "/Tumbel/Textures/star_hud_head.png",
     "/Tumbel/Textures/star_hud_skull.png"},
    {"/Tumbel/Textures/star_hud_head_empty.png", "/Tumbel/Textures/star_hud_head.png",
     "/Tumbel/Textures/star_hud_skull.png"},
    {"/Tumbel/Textures/bramp_star_hud_head_empty.png", "/Tumbel/Textures/bramp_star_hud_head.png",
     "/Tumbel/Textures/bramp_star_hud_skull.png"},
};

// The platform manager's mode value while the curtains show.
int const kCurtainMode = 2;

// The widgets pulled towards the screen's centre once the layout has loaded, in order.
int const kPulledWidgets[] = {105, 106, 200, 210, 211, 212, 215, 100, 101, 102};

} // namespace

char const* const Screen_Game::kLayoutPath = "/Tumbel/Data/SN_Game.xml";
// The starting value of mLevelPath; it is loaded when the property list names no "Level".
char const* const Screen_Game::kDefaultLevel = "/Tumbel/Levels/test.png";
// _curveLoadCallback compares against this same constant to recognise the curve, so the request in
// enter and that check have to name the same path.
char const* const Screen_Game::kBounceFadeCurve = "/Tumbel/Curves/one_to_one_bounce_fade.xml";
char const* const Screen_Game::kBrickBounceCurve = "/Tumbel/Curves/brick_bounce.xml";

// Being static, it is shared by whatever gameplay screens exist. update clears it in the middle of
// the frame and raises it again after the world step. A death is therefore visible from the end of
// one update until the clearing in the next.
bool Screen_Game::mStarseedDead = false;

// The world stays null until loading makes one, so code that can run earlier has to test mWorld.
// mLevelReady starts true and mInputEnabled false: input is switched on by _enableInputWhenReady,
// not here.
Screen_Game::Screen_Game()
    : TQScreen(SCREEN_GAME), Vostrel::MessageReceiver(Vostrel::MC_Game), mIsPlaying(1),
      mPhysicsTimeAccumulator(0.0f), mWorld(nullptr), mStars(0), mFailuresShown(0), mShowTopEdge(true),
      mReplaying(false), mLevelPath(kDefaultLevel), mTitleTime(0.0f), mLevelTime(0.0f),
      mCameFromEditor(false), mLevelDataLoaded(false), mLayoutReady(false), mFinalLoadStepDone(false),
      mTimesPlayed(0), mTimesCompleted(0), mTimesRetried(0), mRestarts(0), mParTime(0), mNewBestScore(false),
      mLongTitle(false), mCollectibleAnimTime(0.0f), mJiggleCurveLoaded(false), mHandCycleTime(0.0f),
      mHandFadeInTime(0.0f), mHandWidget(nullptr), mHandExtraWidget(nullptr), mBonusOverlayAlpha(1.0f),
      mCountdownAlpha(1.0f), mBonusTutorialSkipped(false), mBonusTimerRunning(false), mLevelEnded(false),
      mWinRecorded(false), mFocusLocked(false), mGameCamera(nullptr), mCameraController(nullptr),
      mHomeCameraPos(0.0f, 0.0f), mHomeCameraSize(64.0f, 96.0f), mCameraTopMargin(0.0f),
      mCameraSlider(nullptr), mCameraSliderShown(false), mReloadTransition(nullptr), mReloadPending(false),
      mResultsDelay(0.0f), mTitleCompanionWidget(W_TITLE_COMPANION), mLevelReady(true), mIsDrawPause(false),
      mPerformanceTest(false), mIsSandbox(false), mInputEnabled(false), mHandLoops(0),
      mChallengeSlideProgress(0.0f), mCheckWinLose(true), mHasResultsPortal(true), mPlayTimeRecorded(0) {
    // Textures loaded from now on are not kept in video memory.
    Vostrel::Texture::keepInVram = false;
    // Camera and controller are made here, because loadPropertyList already writes to the camera
    // and hands it to the controller.
    mGameCamera = new Vostrel::Camera(mHomeCameraPos, mHomeCameraSize);
    mCameraController = new Vostrel::CameraController();
    mTimeline.reserve(TRACK_COUNT);
    // enter reads mHasResultsPortal to choose its path. With it false, no portal is created, the
    // screen counts as a sandbox, and neither the pack index is stored nor the two curves
    // requested.
    if (GameSettings::currentLevelIsBonus) {
        mHasResultsPortal = false;
    }
}

// The order follows who points at whom. The world silences its sounds while it still exists, a
// results screen on the stack is then made to drop its pointer to that world, and the controller
// goes before the camera it was initialised with.
Screen_Game::~Screen_Game() {
    Vostrel::ValueTweaker::removeMappingsForOwner(this);
    if (mWorld) {
        mWorld->stopSounds();
        delete mWorld;
        mWorld = nullptr;
    }
    if (ResultsScreen* results = _resultsScreen()) {
        results->setPortalWorld(nullptr);
    }
    // This is null unless a replay's transition is still running; deleting null does nothing.
    delete mReloadTransition;
    delete mCameraController;
    delete mGameCamera;
    // The manager is asked for only if it exists, so that tearing the screen down does not depend
    // on the sound system still being there.
    if (Vostrel::SoundManager::hasInstance()) {
        Vostrel::SoundManager::getInstancePtr()->stopAllSoundChannels();
    }
}

// Each key is optional, and a missing one leaves the value the constructor chose. The load at the
// end uses what was read here, so a new property that affects loading has to be read before that
// call.
void Screen_Game::loadPropertyList(Vostrel::PropertyList const& properties) {
    if (properties.keyExists("CameraPos")) {
        mHomeCameraPos = properties["CameraPos"].asVector2();
        mGameCamera->setPosition(mHomeCameraPos);
    }
    if (properties.keyExists("CameraSize")) {
        // Only the height counts; the width follows from the screen's shape. A "CameraSize" of 64
        // by 96 is taken as 96 high, and the 64 is ignored. Zero, negative, infinite and
        // not-a-number heights are logged and leave the earlier size in place.
        float const height = properties["CameraSize"].asVector2().y;
        if (std::isfinite(height) && height > 0.0f) {
            mHomeCameraSize = cameraSizeForHeight(height);
            mGameCamera->setSize(mHomeCameraSize);
        } else {
            Vostrel::Logger::printf(kTag, 3, "Screen_Game - camera height [%f] ignored\n", double(height));
        }
    }
    std::string levelFile;
    if (properties.keyExists("Level")) {
        mLevelPath = properties["Level"].asString();
    }
    if (properties.keyExists("MetaFile")) {
        levelFile = properties["MetaFile"].asString();
    }
    // The key's presence alone decides, whatever its value: even a "CameFromEditor" of 0 marks a
    // play-test, which then records no progress.
    mCameFromEditor = properties.keyExists("CameFromEditor");
    if (mCameFromEditor) {
        // The pack of an earlier level would name the rows a play-test wrote or unlocked.
        GameSettings::currentLevelPackName.clear();
    }
    if (properties.keyExists("JustWatching")) {
        // A value of 1 gives mIsPlaying 0, and draw then leaves out the widgets and the portal.
        // Any other value gives 1.
        mIsPlaying = properties["JustWatching"].asInt() != 1 ? 1 : 0;
    }
    if (properties.keyExists("PerformanceTest")) {
        mPerformanceTest = properties["PerformanceTest"].asInt() == 1;
    }
    if (properties.keyExists("LevelRequirements")) {
        mLevelRequirements = properties["LevelRequirements"].asString();
    }
    // This comes after the position and size above are applied, so the controller first meets the
    // camera as the properties describe it.
    mCameraController->initCamera(mGameCamera);
    loadLevel(mLevelPath, levelFile);
}

// Sets up what surrounds the level: portal or sandbox mode, curves, head textures, widgets,
// curtains and music. The level itself was requested earlier by loadPropertyList, so its data and
// the layout can become ready in either order; _finishedLoadingWidgets deals with that.
void Screen_Game::enter() {
    // No input until the level is ready.
    mWidgetManager->setEnabled(false);
    if (mHasResultsPortal) {
        _createResultsPortal();
        mIsSandbox = false;
    } else {
        mIsSandbox = true;
    }
    // Copied to the settings so that code without access to this screen can ask the same question.
    GameSettings::currentLevelIsSandbox = mIsSandbox;

    if (!mIsSandbox) {
        using namespace GameDatabase;
        // Remembers which pack was played last, except in an editor play-test. The values follow
        // the order of the two columns: the pack index is stored in the event's value, and the
        // name selects the row.
        if (_recordsProgress()) {
            Vostrel::DatabaseManager::updateEntry(
                userDataTable(), eq(ud(UD_EventValue)), eq(ud(UD_EventName)),
                Vostrel::SqlValues{GameSettings::currentLevelPackIndex, "SpeedDemon_PreviousLevelPack"});
        }
        Vostrel::CurveManager* curves = Vostrel::CurveManager::getManager();
        // Only this curve reports its arrival, through mJiggleCurveLoaded. The brick-bounce curve
        // is requested without a callback, so _slideChallengeButton tests its pointer instead.
        curves->getCurve(mJiggleCurve, kBounceFadeCurve,
                         Vostrel::CreateMemberCallbackPtr(*this, &Screen_Game::_curveLoadCallback));
        curves->getCurve(mBrickBounceCurve, kBrickBounceCurve);
    }

    Vostrel::TextureManager* textures = Vostrel::TextureManager::getManager();
    // The three vectors grow together, so one index means the same head in each: index 3 is the
    // second character's empty, full and skull picture. Adding to one vector alone would break
    // that match.
    for (auto const& entry : kHeadTextures) {
        mEmptyHeadTextures.push_back(textures->getTexture(entry[0]));
        mFullHeadTextures.push_back(textures->getTexture(entry[1]));
        mSkullTextures.push_back(textures->getTexture(entry[2]));
    }

    // Cleared before the layout is requested, so that this line cannot wipe out the slider
    // _finishedLoadingWidgets finds, even if that runs within the call.
    mCameraSlider = nullptr;
    _buildUI();

    // recreateGraphicsContext repeats this condition when it adds the curtains again; a change
    // here has to be made there too.
    bool const full = GameSettings::currentLevelPackName == "LP_XL" && !mIsSandbox;
    SideCurtains::add(*mWidgetManager, 7, 7, full);
    // The curtains are added in every mode and then hidden when the platform's mode does not call
    // for them.
    if (Vostrel::PlatformManager::getInstancePtr()->mExtraInt1 != kCurtainMode) {
        _setWidgetVisible(W_CURTAIN_LEFT, false);
        _setWidgetVisible(W_CURTAIN_RIGHT, false);
    }

    if (GameSettings::musicOn) {
        Vostrel::SoundManager::getInstancePtr()->clearHubMusicChannels();
        mTimeline.addActionToTrack(TRACK_MUSIC,
                                   new Action_FadeMusic(TumbelConstants::MUSIC_VOL, 1.5f, false));
    }
}

// A missing report or one for another path leaves the flag as it was.
void Screen_Game::_curveLoadCallback(void* parameters) {
    auto* loaded = static_cast<Vostrel::CurveManager::CurveLoadedCallbackParameters*>(parameters);
    if (loaded && loaded->mPath == kBounceFadeCurve) {
        mJiggleCurveLoaded = true;
    }
}

void Screen_Game::_buildUI() {
    Vostrel::WidgetHelper::loadWidgetsXML(
        kLayoutPath, mWidgetManager,
        Vostrel::CreateMemberCallbackPtr(*this, &Screen_Game::_finishedLoadingWidgets));
}

// Runs after each load of the layout, including a rebuild, so whatever is set on a widget here is
// applied again to its replacement. Lookups are tested one by one, because a layout may lack a
// widget or have another type under that id.
void Screen_Game::_finishedLoadingWidgets(void* parameters) {
    int32_t const* result = static_cast<int32_t const*>(parameters);
    if (result && *result == Vostrel::WidgetHelper::kLoadOK) {
        if (Vostrel::Widget* icon = mWidgetManager->getWidget(W_COLLECTIBLE_ICON)) {
            mCollectibleIconSize = icon->getBaseSize();
            mCollectibleIconHome = icon->getLocalPosition2D();
        }
        // Only fingers that go down on the play area dig, never ones sliding in from a button.
        if (auto* catcher =
                dynamic_cast<Vostrel::Widget_FingerCatcher*>(mWidgetManager->getWidget(W_PLAY_AREA))) {
            catcher->mAcceptsEntered = false;
        }
        if (GameSettings::currentLevelIsBonus) {
            _setWidgetVisible(W_RESULTS_SKELETON, false);
        }
        auto* title = dynamic_cast<Vostrel::Widget_Label*>(mWidgetManager->getWidget(W_TITLE));
        if (title) {
            if (GameSettings::currentLevelIsChallenge) {
                title->setTextEdgePaddingPercentSize(0.05f);
            }
            title->setText(Vostrel::TextManager::getString(_titleKey()));
        }
        if (auto* shorthand = dynamic_cast<Vostrel::Widget_Label*>(mWidgetManager->getWidget(W_SHORTHAND))) {
            shorthand->setText(GameSettings::levelShorthand(true));
        }
        // The slider is null when the layout has none or the id belongs to another kind of widget;
        // its home place is then left alone.
        mCameraSlider = dynamic_cast<Vostrel::Widget_Slider*>(mWidgetManager->getWidget(W_CAMERA_SLIDER));
        mCameraSliderShown = false;
        if (mCameraSlider) {
            mCameraSliderHome = mCameraSlider->getLocalPosition2D();
        }
        _setUpChallengeButton();
        // Narrows the clock by a tenth, for instance from 100 to 90. A rebuild starts again from
        // the layout's own width, so the factor does not build up to 81.
        if (Vostrel::Widget* clock = mWidgetManager->getWidget(W_BONUS_CLOCK)) {
            Vector2 size = clock->getBaseSize();
            size.x *= 0.9f;
            clock->setBaseSize(size);
        }
        for (int id : kPulledWidgets) {
            Vostrel::WidgetHelper::pullTowardsCenter(mWidgetManager->getWidget(id));
        }
    } else {
        Vostrel::Logger::printf(kTag, 4, "Screen_Game - the layout [%s] did not load\n", kLayoutPath);
    }
    // Set after a failed load too: a missing layout is logged but does not hold up the level. If
    // the level data is already there, the final step runs from here; otherwise this flag records
    // that the layout is no longer being waited for.
    mLayoutReady = true;
    // Once per load: a rebuilt layout (a lost graphics context) does not frame the level again.
    if (mLevelDataLoaded && !mFinalLoadStepDone) {
        _finalLoadStep();
    }
}

// Rebuilds what the lost context took and refits the view to the screen, while the attempt itself
// goes on. The widgets come first, since the steps after them look widgets up by id.
void Screen_Game::recreateGraphicsContext() {
    // The rebuild replaces every widget: a running tutorial hand is looked up again by the id
    // the loading chose (its place and colour follow from its cycle).
    bool const hand = mHandWidget != nullptr;
    bool const handExtra = mHandExtraWidget != nullptr;
    TQScreen::recreateGraphicsContext();
    mHandWidget = hand ? mWidgetManager->getWidget(GameSettings::currentLevelIndex == 0 ? W_HAND_1 : W_HAND_2)
                       : nullptr;
    mHandExtraWidget = handExtra ? mWidgetManager->getWidget(W_HAND_2_EXTRA) : nullptr;
    // The curtains are not part of the layout file, so the base's rebuild does not bring them
    // back.
    SideCurtains::add(*mWidgetManager, 7, 7, GameSettings::currentLevelPackName == "LP_XL" && !mIsSandbox);
    // The screen may have changed its shape: the view keeps its height.
    mHomeCameraSize = cameraSizeForHeight(mGameCamera->getSize().y);
    // The new size goes to both the camera and the controller's home, so that the two agree on the
    // width. A view 96 high stays 96 high and only becomes wider or narrower.
    mGameCamera->setSize(mHomeCameraSize);
    mCameraController->setHome(mCameraController->getHomePosition(), mHomeCameraSize);
    // The height the player had scrolled to is kept, while x returns to 0, the middle line on
    // which the camera starts a level.
    mGameCamera->setPosition(Vector2(0.0f, mGameCamera->getPosition().y));
    // A step of zero seconds fits the titles to the new screen without moving their time on.
    _updateTitleWidgets(0.0f);
    if (mWorld && _resultsScreen()) {
        _placePortal(false);
    }
    if (mWorld) {
        mWorld->recreateGraphicsContext();
    }
}

// The order of the steps matters: the timeline first, then the display, then the win check, the
// clock and the world, and the widgets last. The second parameter, whether this is the top screen,
// is not used.
void Screen_Game::update(float dt, bool) {
    // Until loading is complete nothing below runs, not even the timeline, so the music fade
    // queued by enter does not advance here while the level loads.
    if (!mFinalLoadStepDone || !mLevelDataLoaded) {
        return;
    }
    if (!std::isfinite(dt) || dt < 0.0f) {
        // Such a step would never finish the world's fixed steps (or run them backwards).
        Vostrel::Logger::printf(kTag, 3, "Screen_Game - frame time [%f] steps nothing\n", double(dt));
        return;
    }
    // Runs ahead of the other steps, so whatever its actions change is seen by them in the same
    // frame.
    mTimeline.execute(dt);
    _enableInputWhenReady();
    _fadeOverlays();
    // In a frame that reloads or is about to, the steps below must not go on working with the
    // attempt being replaced.
    if (_stepReloadTransition(dt)) {
        return;
    }
    _updateTransition(dt);
    _updateCameras(dt);
    _updateTitleWidgets(dt);
    if (isBonusLevel()) {
        _updateStarCounterBonus();
    } else {
        _updateStarCounter();
    }
    _updateCollectibleAnimation(dt);
    _updateCharacterButtonPlacement();
    _updateSpecialAnimations(dt);
    _updateCharacter(dt);
    // Both flags are cleared between the display steps above, which can still see the last frame's
    // values, and the world step below, which may bring new ones.
    GameSettings::didExplode = false;
    mStarseedDead = false;
    _slideChallengeButton(dt);
    // The attempt a restart leaves stands still under the fade: what it would still decide
    // (a win, a loss, drops for the meter) does not belong to the next attempt.
    if (!mLeavingAttempt) {
        // The check comes before the world step, so it judges the state the previous frame left
        // behind.
        if (mCheckWinLose) {
            _checkWinLoseCondition();
        }
        _advanceLevelClock(dt);
        updateWorld(dt);
    }
    // Takes the world's note and resets it, so one death raises the flag for one frame only. It
    // stands outside the block above, so a note is also picked up while a restart's fade runs.
    if (mWorld && mWorld->mStarseedDeadSeen) {
        mWorld->mStarseedDeadSeen = false;
        mStarseedDead = true;
    }
    _reportSandboxAchievement();
    mWidgetManager->update(dt);
}

// mInputEnabled makes this happen once rather than every frame; otherwise it would switch the
// widgets back on whenever something else had disabled them.
void Screen_Game::_enableInputWhenReady() {
    if (mLevelDataLoaded && mLevelReady && !mInputEnabled) {
        mWidgetManager->setEnabled(true);
        if (mWorld) {
            mWorld->allowTouches();
        }
        mInputEnabled = true;
    }
}

// The bonus tutorial and the countdown follow their fading alphas and hide at zero.
void Screen_Game::_fadeOverlays() {
    // Covers the five ids 290 to 294. Hiding is one-way here: raising the alpha again later
    // restores the opacity but does not make a hidden widget visible.
    for (int id = W_BONUS_TUTORIAL_0; id <= W_BONUS_TUTORIAL_0 + 4; ++id) {
        if (Vostrel::Widget* widget = mWidgetManager->getWidget(id)) {
            widget->mOpacityFactor = mBonusOverlayAlpha;
            if (mBonusOverlayAlpha <= 0.0f) {
                widget->setVisible(false);
            }
        }
    }
    // The title shares the countdown's alpha, so both fade and disappear together.
    for (int id : {int(W_TITLE), int(W_COUNTDOWN)}) {
        if (Vostrel::Widget* widget = mWidgetManager->getWidget(id)) {
            widget->mOpacityFactor = mCountdownAlpha;
            if (mCountdownAlpha <= 0.0f) {
                widget->setVisible(false);
            }
        }
    }
}

// The replay's transition: the level reloads behind it once it covers the screen. True when
// this frame ends here.
bool Screen_Game::_stepReloadTransition(float dt) {
    if (!mReloadTransition) {
        return false;
    }
    // The reload happens one update after the transition reported that it covers the screen. The
    // frame between lets the covered picture be drawn before the load begins.
    if (mReloadPending) {
        mReloadPending = false;
        mLeavingAttempt = false;
        unloadLevel();
        loadLevel(mLevelPath, std::string());
        // Play goes on in the new load: a bonus level restarts at once, and without a
        // results screen to hand play back a lost level does too.
        if (GameSettings::currentLevelIsBonus || !_resultsScreen()) {
            mLevelEnded = false;
        }
        if (!_resultsScreen()) {
            setEnabledPauseAndReset(true);
        }
        return true;
    }
    // Phase 2 asks for the reload in the next update and ends this frame. Phase 4 ends the
    // transition, which is deleted and set to null so that replaying is possible again. During
    // other phases the rest of update carries on under the fade.
    unsigned int const phase = mReloadTransition->update(dt);
    if (phase == 2) {
        mReloadPending = true;
        return true;
    }
    if (phase == 4) {
        delete mReloadTransition;
        mReloadTransition = nullptr;
        mLeavingAttempt = false;
    }
    return false;
}

// A challenge level's button slides in along the brick-bounce curve.
void Screen_Game::_slideChallengeButton(float dt) {
    // The low limit lets the progress start below zero as a delay: from -2 it takes two seconds to
    // reach 0 and one more to reach 1. The clamp comes before the curve is evaluated, so the last
    // placement uses exactly 1, after which this block no longer runs.
    if (GameSettings::currentLevelChallengeID >= 1 && mChallengeSlideProgress < 1.0f) {
        mChallengeSlideProgress = Vostrel::clampf(mChallengeSlideProgress + dt, -500.0f, 1.0f);
        Vostrel::Widget* button = mWidgetManager->getWidget(W_CHALLENGE);
        if (button && mBrickBounceCurve) {
            float const c =
                mBrickBounceCurve->evaluate(Vostrel::getInterpVal(mChallengeSlideProgress, 0.0f, 1.0f));
            button->setLocalPosition2D(mChallengeButtonStart.lerp(mChallengeButtonEnd, c));
        }
    }
}

// The level's time runs until it is won; a bonus level's clock runs once started, and ticks
// when a star's time runs out.
void Screen_Game::_advanceLevelClock(float dt) {
    if (!mWorld || mWorld->isGameWon()) {
        return;
    }
    if (!isBonusLevel()) {
        mLevelTime += dt;
    } else if (mBonusTimerRunning) {
        // The star count is taken before and after adding the frame's time, and a drop means a
        // limit was just passed, so the sound plays once for it. Both calls use whole seconds:
        // going from 29.99 to 30.01 changes 29 to 30, while a frame within the same second cannot
        // change the count.
        int const required = mWorld->getBonusTriStarTimeReq();
        int const before = World::getBonusNumStarSuccesses(int(mLevelTime), required);
        mLevelTime += dt;
        int const after = World::getBonusNumStarSuccesses(int(mLevelTime), required);
        if (after < before) {
            Vostrel::SoundManager::getInstancePtr()->playSoundFromGroup(11, 1.0f, 1.0f);
        }
        if (auto* clock = dynamic_cast<Vostrel::Widget_Label*>(mWidgetManager->getWidget(W_BONUS_CLOCK))) {
            clock->setText(_clockText(mLevelTime));
        }
    }
}

void Screen_Game::_reportSandboxAchievement() {
    // The pointers are tested before they are followed, since the world or its state may not exist
    // yet. Clearing mPlaySandbox afterwards keeps the report from being repeated every frame.
    if (GameSettings::mPlaySandbox && mWorld && mWorld->mEfficientCutReported && mWorld->mGameState &&
        mWorld->mGameState->getPreset() == GameState::PRESET_BONUS) {
        Vostrel::AchievementManager::getInstancePtr()->reportAchievement("ACH_SANDBOX", 100.0f, true, false);
        GameSettings::mPlaySandbox = false;
    }
}

// Called once per pass: layer 0 draws the world through the game camera, layer 1 the widgets in
// pixels. Each pass sets its own projection, because the other one leaves a different one behind.
void Screen_Game::draw(int layer) {
    if (Vostrel::VostrelGame::mLoadingThreadIsRunning.load()) {
        return;
    }
    if (!mFinalLoadStepDone || mIsDrawPause) {
        if (mReloadTransition) {
            mReloadTransition->draw();
        } else if (ResultsScreen* results = _resultsScreen()) {
            // Once, in the widget pass as in play, in pixels: the projection the frame before
            // left (a transition's, the world camera's) would put it elsewhere.
            if (layer == 1) {
                _setPixelProjection();
                mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
                results->drawPortal(mSpriteBatch);
                mSpriteBatch.flush();
            }
        }
        return;
    }
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    if (layer == 0) {
        mGameCamera->updateViewport();
        // The identity has to be loaded first: glTranslatef multiplies the current matrix, so
        // without it the offset would add up from frame to frame.
        Vostrel::GraphicsGL::setMatrixModeAndLoadIdentity(GL_MODELVIEW);
        glTranslatef(0.0f, 0.0f, -0.11f);
        if (mWorld) {
            mWorld->draw(&mSpriteBatch, mGameCamera->getPosition(), mHomeCameraPos, mGameCamera->getSize(),
                         7);
        }
        _drawEndcaps();
    } else if (layer == 1) {
        if (mIsPlaying == 1) {
            _setPixelProjection();
            // A performance test leaves out the widgets and the portal, so the world is drawn
            // without them.
            if (!mPerformanceTest) {
                if (isBonusLevel()) {
                    mWidgetManager->drawAll(mSpriteBatch);
                } else {
                    // The portal lies between the widgets: over layers 0 to 49 and under 50 to
                    // 100. The flush puts the lower ones on the screen before the portal is drawn.
                    // A bonus level has no portal to fit in and draws all its widgets in one go.
                    mWidgetManager->drawLayerRange(mSpriteBatch, 0, 49);
                    mSpriteBatch.flush();
                    if (ResultsScreen* results = _resultsScreen()) {
                        results->drawPortal(mSpriteBatch);
                    }
                    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
                    mWidgetManager->drawLayerRange(mSpriteBatch, 50, 100);
                }
            }
            mSpriteBatch.flush();
            mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        }
        // Drawn last so that it covers the widgets as well. It does not use the batch, so waiting
        // sprites are flushed first or they would land on top of it; the batch is then opened
        // again for the closing flush.
        if (mReloadTransition) {
            mSpriteBatch.flush();
            mReloadTransition->draw();
            mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        }
    }
    mSpriteBatch.flush();
}

void Screen_Game::exit() {
    // Sets the volume directly to the value the fade in enter aims for, so leaving in the middle
    // of that fade does not keep the music at a level in between.
    if (GameSettings::musicOn) {
        Vostrel::SoundManager::getInstancePtr()->setMusicVolume(TumbelConstants::MUSIC_VOL);
    }
    _writeLeftAttempt();
}

// Shared by exit and writeBeforeQuit, so that leaving the level and ending the program record an
// attempt the same way.
void Screen_Game::_writeLeftAttempt() {
    if (GameSettings::currentLevelIsChallenge) {
        _updateDatabaseChallengeInfo();
    } else {
        _updateDatabase(false);
    }
}

void Screen_Game::writeBeforeQuit() {
    // A level's win is written when its results come in front, a few seconds after the goal
    // fills; a program ending in between must not lose it.
    if (mWinPending && !mWinRecorded && !GameSettings::currentLevelIsBonus) {
        updateLevelResultsScreen();
        return;
    }
    // A timed bonus level's pending win is written as a win by the leaving write.
    _writeLeftAttempt();
}

// An id without a widget is passed over, so callers need not know whether the layout loaded or
// contains it.
void Screen_Game::_setWidgetVisible(int id, bool visible) {
    if (Vostrel::Widget* widget = mWidgetManager->getWidget(id)) {
        widget->setVisible(visible);
    }
}

} // namespace Tumbel
