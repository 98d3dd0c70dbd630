// The gameplay screen on the real stack over the built content and a copy of the template
// database: its loading steps, framing and conversions, the fixed-rate steps, fingers to
// the world, restart, pause, and a level played to its end with what it records.
#include "Vostrel/core/DateTime.h"
#include "Vostrel/graphics/Camera.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/Transition.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Slider.h"
#include "game/objects/InteractiveObject.h"
#include "game/screens/Screen_ResultsPortal.h"
#include "game/screens/ScreenTypes.h"
#include "game/world/GameState.h"
#include "tests/game/screens/GameplayTestSupport.h"
#include "tests/game/world/WorldFrameSupport.h"
#include "tests/support/LogCapture.h"

#include <sqlite3.h>

#include <cmath>
#include <filesystem>
#include <limits>

using namespace Vostrel;
using GameplayTest::OpenGame;
using Tumbel::GameSettings;
using Tumbel::Screen_Game;

namespace {

class GameplayScreenTest : public GameplayTest::GameplayGLTest {
protected:
    // A level played for two frames, then its restart button pressed.
    OpenGame* playThenRestart(std::string const& level) {
        OpenGame* game = play(level);
        if (!game) {
            return nullptr;
        }
        frames(2);
        Widget::WidgetActionRet pressed;
        pressed.valInt1 = 1;
        game->handleEvent(Screen_Game::W_RESTART, pressed, nullptr);
        return game;
    }
    static int levelInt(std::string const& column, std::string const& file) {
        Vostrel::DatabaseIterator it("SELECT " + column + " FROM LevelInfo WHERE Filename = ?",
                                     SqlValues{file});
        return it.next() ? it.getIntAtIndex(0) : -999;
    }
    static float achievementPercent(std::string const& id) {
        Vostrel::DatabaseIterator it("SELECT PercentComplete FROM Achievements WHERE ID = ?", SqlValues{id});
        return it.next() ? it.getFloatAtIndex(0) : -1.0f;
    }
    static bool logged(TestSupport::LogCapture const& log, std::string const& text) {
        for (std::string const& line : log.lines) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

} // namespace

TEST_F(GameplayScreenTest, TheFinalStepRunsOnceInEitherArrivalOrderAndNotThroughAReplay) {
    // Made by hand the layout may come first: the level's arrival then runs the step.
    {
        selectLevel("lemons_01");
        OpenGame early;
        early.enter();
        EXPECT_EQ(early.finalSteps, 0);
        PropertyList properties;
        properties["Level"] = "lemons_01.png";
        early.loadPropertyList(properties);
        EXPECT_EQ(early.part2s, 1);
        EXPECT_EQ(early.finalSteps, 1);
        EXPECT_TRUE(early.finishedLoading());
        early.exit();
    }
    // On the stack the level arrives first (loadPropertyList), the layout second (enter).
    OpenGame* game = play("lemons_01");
    ASSERT_TRUE(game);
    EXPECT_EQ(game->part2s, 1);
    EXPECT_EQ(game->finalSteps, 1);
    EXPECT_TRUE(game->finishedLoading());

    // A replay: not finished from its start until its own final step, which runs once.
    Tumbel::Action_WaitForWorldLoad wait(game->finishedLoadingQuery());
    game->replayLevel(false);
    EXPECT_FALSE(game->finishedLoading());
    int frameOfReload = -1;
    for (int frame = 0; frame < 120 && game->mReloadTransition; ++frame) {
        bool const before = game->finishedLoading();
        frames(1);
        if (!before && game->finishedLoading() && frameOfReload < 0) {
            frameOfReload = frame;
        }
        EXPECT_EQ(wait.execute(0.0f), game->finishedLoading()) << frame;
    }
    EXPECT_GE(frameOfReload, 1);
    EXPECT_EQ(game->part2s, 2);
    EXPECT_EQ(game->finalSteps, 2);
    EXPECT_TRUE(game->finishedLoading());
    EXPECT_TRUE(wait.execute(0.0f));
}

TEST_F(GameplayScreenTest, LevelsAreFramedWholeInHeightAndConversionsRoundTrip) {
    // A level taller than the view (80 x 150 cells) is framed whole in height: the view
    // scales to 120 units high, centred on the level, and may reach 24 above its top.
    {
        LevelMake::LevelSource tall;
        std::string error;
        ASSERT_TRUE(LevelMake::parseLevel("size 80 150\nrect 3 140 74 5 R\nrect 6 20 68 110 #\n",
                                          "tall.level", tall, error))
            << error;
        std::filesystem::create_directories("Tumbel/Levels");
        ASSERT_TRUE(WorldFrameSupport::writeLevelPNG("Tumbel/Levels/tall.png", tall));
        TestSupport::writeFile("Tumbel/Levels/tall.xml", "<Objects/>");
        OpenGame* tallGame = play("tall");
        ASSERT_TRUE(tallGame);
        ASSERT_FALSE(tallGame->getWorld()->levelLoadFailed());
        Camera const* view = tallGame->getGameCamera();
        EXPECT_NEAR(view->getSize().y, 120.0f, 1e-3f);
        EXPECT_NEAR(view->getSize().x, 120.0f * 1280.0f / 720.0f, 1e-2f);
        EXPECT_NEAR(view->getPosition().x, 0.0f, 1e-4f);
        EXPECT_NEAR(view->getPosition().y, 0.0f, 1e-4f);
        EXPECT_NEAR(tallGame->mCameraTopMargin, 24.0f, 1e-3f);
        frames(30); // the clipping keeps it there
        EXPECT_NEAR(view->getPosition().y, 0.0f, 1e-3f);
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        flush();
    }

    OpenGame* game = play("lemons_01");
    ASSERT_TRUE(game);
    Camera const* camera = game->getGameCamera();
    EXPECT_NEAR(camera->getPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(camera->getPosition().y, 0.0f, 1e-4f);
    EXPECT_NEAR(camera->getSize().x, 96.0f * 1280.0f / 720.0f, 1e-3f);
    EXPECT_NEAR(camera->getSize().y, 96.0f, 1e-4f);
    EXPECT_FLOAT_EQ(game->mCameraTopMargin, 0.0f);

    // Bounds of a level in cells of 0.8: a level larger in either direction is scaled so that
    // its whole height shows; a smaller one keeps the home size.
    struct Case {
        char const* name;
        Vector2 cells;
        Vector2 size;
        float topMargin;
    };
    Vector2 const home = Screen_Game::cameraSizeForHeight(96.0f);
    Case const cases[] = {
        {"one screen", Vector2(80, 120), home, 0.0f},
        {"taller", Vector2(80, 150), home * 1.25f, 24.0f},
        {"wider", Vector2(300, 100), home * (240.0f / home.x), home.y * (240.0f / home.x) - 96.0f},
        {"smaller", Vector2(40, 40), home, 0.0f},
    };
    for (Case const& c : cases) {
        Vector2 const half = c.cells * 0.4f;
        AABB const bounds(Vector2::Zero - half, half);
        Screen_Game::LevelFraming const f = Screen_Game::frameLevel(bounds, home, 0.8f);
        EXPECT_NEAR(f.cameraSize.x, c.size.x, 1e-3f) << c.name;
        EXPECT_NEAR(f.cameraSize.y, c.size.y, 1e-3f) << c.name;
        EXPECT_NEAR(f.topMargin, c.topMargin, 1e-3f) << c.name;
        EXPECT_FLOAT_EQ(f.cameraCentre.x, 0.0f) << c.name;
        // The view's height covers the level's from its bottom.
        EXPECT_NEAR(f.cameraCentre.y - f.cameraSize.y * 0.5f, bounds.mMin.y, 1e-4f) << c.name;
        EXPECT_GE(f.cameraSize.y + 1e-4f, half.y * 2.0f) << c.name;
    }

    for (Vector2 const centre : {Vector2(12.5f, -3.0f), Vector2(-40.0f, 7.25f)}) {
        for (Vector2 const p :
             {Vector2(0, 0), Vector2(640, 360), Vector2(1279, 1), Vector2(77.5f, 701.25f)}) {
            Vector2 const back =
                Screen_Game::worldToScreen(Screen_Game::screenToWorld(p, centre, home), centre, home);
            EXPECT_NEAR(back.x, p.x, 1e-2f);
            EXPECT_NEAR(back.y, p.y, 1e-2f);
        }
    }
    // Screen y grows downwards, world y upwards.
    Vector2 const top = Screen_Game::screenToWorld(Vector2(640, 0), Vector2::Zero, home);
    EXPECT_NEAR(top.y, 48.0f, 1e-4f);

    // A camera height that is no height is ignored.
    for (float height : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), INFINITY}) {
        Vostrel::ScreenManager::popAllScreens();
        flush();
        PropertyList properties;
        properties["CameraSize"] = Vector2(64.0f, height);
        OpenGame* other = play("lemons_01", properties);
        ASSERT_TRUE(other);
        EXPECT_FLOAT_EQ(other->mHomeCameraSize.x, 64.0f) << height;
        EXPECT_FLOAT_EQ(other->mHomeCameraSize.y, 96.0f) << height;
    }
}

TEST_F(GameplayScreenTest, FramesStepTheWorldAtOneAndAHalfTimesTheirTime) {
    OpenGame* game = play("lemons_01");
    ASSERT_TRUE(game);
    Tumbel::World* world = game->getWorld();
    ASSERT_TRUE(world);
    auto stepsOf = [&](int count, float dt) {
        game->mPhysicsTimeAccumulator = 0.0f;
        float const before = world->mLevelClock;
        for (int i = 0; i < count; ++i) {
            game->updateWorld(dt);
        }
        return int(std::lround((world->mLevelClock - before) / TumbelConstants::PhysicsUpdateRate));
    };
    EXPECT_EQ(stepsOf(10, 1.0f / 60.0f), 15);
    EXPECT_EQ(stepsOf(1, 1.0f / 15.0f), 6);
    // A step that cannot be used up, or runs backwards, steps nothing and leaves the clock.
    for (float dt : {std::numeric_limits<float>::quiet_NaN(), INFINITY, -1.0f}) {
        EXPECT_EQ(stepsOf(1, dt), 0) << dt;
        EXPECT_FLOAT_EQ(game->mPhysicsTimeAccumulator, 0.0f) << dt;
        float const levelTime = game->getLevelTime();
        Vostrel::ScreenManager::update(dt);
        EXPECT_FLOAT_EQ(game->getLevelTime(), levelTime) << dt;
    }
}

TEST_F(GameplayScreenTest, AHeldFingerIsOneTouchDownThenAMoveEveryFrameAndATapWithinAFrameADownAndAnUp) {
    OpenGame* game = play("lemons_01");
    ASSERT_TRUE(game);
    frames(2); // input comes on with the first update after the load
    Tumbel::World* world = game->getWorld();
    auto queued = [&] {
        std::vector<int> kinds;
        for (Tumbel::World::TouchEvent const& e : world->mTouch.mTouchQueue) {
            kinds.push_back(e.kind);
        }
        return kinds;
    };
    Vector2 const at(0.5f, 0.5f); // the middle of the level
    ScreenManager::touchDown(0, at);
    frames(1);
    EXPECT_EQ(queued(), std::vector<int>{0});
    Vector2 const down = world->mTouch.mTouchQueue[0].position;
    EXPECT_NEAR(down.x, 0.0f, 1e-3f);
    EXPECT_NEAR(down.y, 0.0f, 1e-3f);
    frames(1);
    EXPECT_EQ(queued(), std::vector<int>{1});
    ScreenManager::touchMoved(0, Vector2(0.55f, 0.5f), at);
    frames(1);
    ASSERT_EQ(queued(), std::vector<int>{1});
    EXPECT_NEAR(world->mTouch.mTouchQueue[0].position.x, 0.05f * game->getGameCamera()->getSize().x, 1e-3f);
    EXPECT_NEAR(world->mTouch.mTouchQueue[0].previousPosition.x, 0.0f, 1e-3f);
    ScreenManager::touchUp(0, Vector2(0.55f, 0.5f));
    frames(1);
    EXPECT_EQ(queued(), std::vector<int>{2});
    frames(1);
    EXPECT_TRUE(queued().empty());

    // Put down and lifted before the next frame (a quick click, or a click during a slow
    // frame): the world still gets the touch, down then up where it was lifted.
    ScreenManager::touchDown(0, at);
    ScreenManager::touchUp(0, at);
    frames(1);
    EXPECT_EQ(queued(), (std::vector<int>{0, 2}));
    ScreenManager::touchDown(0, at);
    ScreenManager::touchMoved(0, Vector2(0.55f, 0.5f), at);
    ScreenManager::touchUp(0, Vector2(0.55f, 0.5f));
    frames(1);
    ASSERT_EQ(queued(), (std::vector<int>{0, 2}));
    EXPECT_NEAR(world->mTouch.mTouchQueue[0].position.x, 0.05f * game->getGameCamera()->getSize().x, 1e-3f);
    frames(1);
    EXPECT_TRUE(queued().empty());

    // Lifted and put down again between two frames: the held stroke ends where it was last
    // seen, then the new one begins and goes on.
    float const width = game->getGameCamera()->getSize().x;
    ScreenManager::touchDown(0, at);
    frames(1);
    ScreenManager::touchUp(0, at);
    ScreenManager::touchDown(0, Vector2(0.6f, 0.5f));
    frames(1);
    ASSERT_EQ(queued(), (std::vector<int>{2, 0}));
    EXPECT_NEAR(world->mTouch.mTouchQueue[0].position.x, 0.0f, 1e-3f);
    EXPECT_NEAR(world->mTouch.mTouchQueue[1].position.x, 0.1f * width, 1e-3f);
    ScreenManager::touchMoved(0, Vector2(0.65f, 0.5f), Vector2(0.6f, 0.5f));
    frames(1);
    EXPECT_EQ(queued(), std::vector<int>{1});
    EXPECT_EQ(world->mTouch.mTouchOwners.count(0), 1u); // the new stroke owns the finger
    // ... and a quick click right after a release is a click of its own.
    ScreenManager::touchUp(0, Vector2(0.65f, 0.5f));
    ScreenManager::touchDown(0, at);
    ScreenManager::touchUp(0, at);
    frames(1);
    ASSERT_EQ(queued(), (std::vector<int>{2, 0, 2}));
    EXPECT_NEAR(world->mTouch.mTouchQueue[0].position.x, 0.15f * width, 1e-3f);
    EXPECT_NEAR(world->mTouch.mTouchQueue[1].position.x, 0.0f, 1e-3f);
    frames(1);
    EXPECT_TRUE(queued().empty());

    // A fast stroke whose last stretch and lift come in one frame: that stretch is a move too.
    ScreenManager::touchDown(0, at);
    frames(1);
    ScreenManager::touchMoved(0, Vector2(0.6f, 0.5f), at);
    ScreenManager::touchUp(0, Vector2(0.6f, 0.5f));
    frames(1);
    ASSERT_EQ(queued(), (std::vector<int>{1, 2}));
    EXPECT_NEAR(world->mTouch.mTouchQueue[0].previousPosition.x, 0.0f, 1e-3f);
    EXPECT_NEAR(world->mTouch.mTouchQueue[0].position.x, 0.1f * width, 1e-3f);
    EXPECT_NEAR(world->mTouch.mTouchQueue[1].position.x, 0.1f * width, 1e-3f);
}

TEST_F(GameplayScreenTest, RestartTwiceRunsOneCaptionedFadeAndCountsOneRetry) {
    OpenGame* game = playThenRestart("lemons_01");
    ASSERT_TRUE(game);
    Widget::WidgetActionRet pressed;
    pressed.valInt1 = 1;
    Transition* fade = game->mReloadTransition;
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->getCaptionText(), TextManager::getString("LOADING"));
    game->handleEvent(Screen_Game::W_RESTART_2, pressed, nullptr);
    EXPECT_EQ(game->mReloadTransition, fade);
    EXPECT_EQ(game->mRestarts, 1);
    for (int i = 0; i < 120 && game->mReloadTransition; ++i) {
        frames(1);
    }
    EXPECT_FALSE(game->mReloadTransition);
    EXPECT_EQ(game->finalSteps, 2);
    EXPECT_EQ(levelInt("TimesRetried", "lemons_01"), 1);
    EXPECT_EQ(levelInt("TimesPlayed", "lemons_01"), 2);
}

TEST_F(GameplayScreenTest, AnAttemptLeftByARestartDecidesNothingUnderTheFade) {
    OpenGame* game = playThenRestart("lemons_01");
    ASSERT_TRUE(game);
    ASSERT_TRUE(game->mReloadTransition);
    // The goal fills while the fade covers the old attempt.
    Tumbel::GameStateHooks const saved = Tumbel::GameState::hooks();
    Tumbel::GameState::hooks().portalFull = [](Tumbel::Portal*) { return true; };
    frames(2);
    Tumbel::GameState::hooks() = saved;
    for (int i = 0; i < 120 && game->mReloadTransition; ++i) {
        frames(1);
    }
    frames(5);
    EXPECT_EQ(game->wins, 0);
    EXPECT_FALSE(game->isLevelEnded());
    EXPECT_TRUE(game->mWidgetManager->getWidget(Screen_Game::W_RESTART)->isEnabled());
}

TEST_F(GameplayScreenTest, PauseStopsTheMusicOnlyWhilePlayingAndResumeNeedsMusicOn) {
    SoundManager::teardown();
    SoundManager* sound = SoundManager::getInstancePtr();
    ASSERT_TRUE(sound->init("/Tumbel/Audio/sounds.xml", 16000));
    sound->setMusicVolume(0.5f);
    ASSERT_FALSE(sound->getMusicGroups().empty());
    auto playMusic = [&] {
        sound->stopMusic();
        ASSERT_TRUE(sound->playMusicFromGroup(int(sound->getMusicGroups().begin()->first), true));
        ASSERT_TRUE(sound->isMusicPlaying());
    };
    struct Case {
        int justWatching;
        bool musicOn;
        bool pausedByPause;
        bool resumed;
    };
    for (Case c : {Case{0, true, true, true}, Case{0, false, true, false}, Case{1, true, false, true}}) {
        ScreenManager::popAllScreens();
        flush();
        PropertyList properties;
        properties["JustWatching"] = c.justWatching;
        OpenGame* game = play("lemons_01", properties);
        ASSERT_TRUE(game);
        playMusic();
        GameSettings::musicOn = c.musicOn;
        game->pause(true);
        EXPECT_EQ(sound->isMusicPaused(), c.pausedByPause) << c.justWatching;
        sound->pauseMusic();
        game->pause(false);
        EXPECT_EQ(sound->isMusicPaused(), !c.resumed) << c.justWatching << c.musicOn;
    }
    ScreenManager::popAllScreens();
    flush();
    SoundManager::teardown();
}

TEST_F(GameplayScreenTest, TheSolutionWinsOnceAndRecordsTheLevel) {
    // Dug twice, as the whole-program test digs it: the second dig runs over the water.
    std::vector<TestSupport::PointerEvent> pointer = solution("lemons_01");
    ASSERT_GT(pointer.size(), 10u);
    std::vector<TestSupport::PointerEvent> again = pointer;
    for (TestSupport::PointerEvent& e : again) {
        e.seconds += TestSupport::SolutionPointer::duration(pointer) + 3.0;
    }
    pointer.insert(pointer.end(), again.begin(), again.end());
    OpenGame* game = play("lemons_01");
    ASSERT_TRUE(game);
    frames(2);
    playPointer(pointer, 90.0f, [&] { return game->isLevelEnded(); });
    ASSERT_TRUE(game->isLevelEnded());
    int const seconds = int(game->getLevelTime());
    // The results screen records the level when its portal has grown over the screen,
    // with the overflow the goal has taken by then.
    for (int i = 0; i < 600 && levelInt("TimesFinished", "lemons_01") == 0; ++i) {
        frames(1);
    }
    int const overflow = game->getWorld()->mGameState->getGoalOverflow();
    EXPECT_EQ(game->wins, 1);
    EXPECT_EQ(game->losses, 0);
    EXPECT_EQ(game->mStars, 3);
    for (int id = Screen_Game::W_STAR_HEAD_0; id < Screen_Game::W_STAR_HEAD_0 + 3; ++id) {
        Widget* head = game->mWidgetManager->getWidget(id);
        ASSERT_TRUE(head) << id;
        EXPECT_EQ(head->getTexture(0).get(), game->mFullHeadTextures[2].get()) << id;
    }
    EXPECT_GT(seconds, 0);
    EXPECT_EQ(int(game->getLevelTime()), seconds);
    EXPECT_EQ(levelInt("Stars", "lemons_01"), 3);
    EXPECT_EQ(levelInt("TimesFinished", "lemons_01"), 1);
    EXPECT_EQ(levelInt("TimesPlayed", "lemons_01"), 1);
    EXPECT_EQ(levelInt("BestScore", "lemons_01"),
              GameSettings::calculateScores(seconds, levelInt("ParTime", "lemons_01"), 3, overflow)[3]);
    EXPECT_EQ(levelInt("PlayTime", "lemons_01"), seconds);
    EXPECT_EQ(levelInt("Unlocked", "lemons_02"), 1);
    // Leaving adds no second play time.
    ScreenManager::popAllScreens();
    flush();
    EXPECT_EQ(levelInt("PlayTime", "lemons_01"), seconds);
    EXPECT_EQ(levelInt("TimesPlayed", "lemons_01"), 1);
}

TEST_F(GameplayScreenTest, TheTwentiethDistinctLevelWithinTheHourIsASpeedRun) {
    long const now = 1700000000;
    DateTime::setClock([now] { return now; });
    std::string nineteen;
    for (int i = 100; i < 119; ++i) {
        nineteen += std::to_string(i) + ",";
    }
    struct Case {
        char const* name;
        std::string listed;
        long started;
        bool reported;
    };
    Case const cases[] = {
        {"twentieth", nineteen, now - 3599, true},
        {"too slow", nineteen, now - 3600, false},
        {"already listed", nineteen + "0,", now - 10, false},
        {"nineteenth", "1,2,", now - 10, false},
    };
    for (Case const& c : cases) {
        Vostrel::AchievementManager::getInstancePtr()->resetAchievementProgress();
        sql("UPDATE UserData SET EventStringValue = '" + c.listed +
            "' WHERE EventName = 'SpeedDemon_LevelsCompleted';");
        sql("UPDATE UserData SET EventStringValue = '" + std::to_string(c.started) +
            "' WHERE EventName = 'SpeedDemon_TimeStamp';");
        ScreenManager::popAllScreens();
        flush();
        OpenGame* game = play("lemons_01");
        ASSERT_TRUE(game);
        game->handleEvent(Screen_Game::W_INSTANT_WIN, Widget::WidgetActionRet(), nullptr);
        EXPECT_EQ(achievementPercent("ACH_SPEED_DEMON") == 100.0f, c.reported) << c.name;
        // The level's index (0) joins the list once.
        std::string const listed = readText("SELECT EventStringValue FROM UserData WHERE EventName = "
                                            "'SpeedDemon_LevelsCompleted'");
        bool const known = c.listed.find("0,") == 0 || c.listed.find(",0,") != std::string::npos;
        EXPECT_EQ(listed, known ? c.listed : c.listed + "0,") << c.name;
    }
}

namespace {

// One physics step finds every portal full and the generator broken; the goal door
// reports its win in that step, before the goal state.
void fillTheGoalAndBreakItInOneStep() {
    Tumbel::GameStateHooks const saved = Tumbel::GameState::hooks();
    Tumbel::GameState::hooks().portalFull = [](Tumbel::Portal*) {
        if (Tumbel::InteractiveObject::screenHooks().gameEnded) {
            Tumbel::InteractiveObject::screenHooks().gameEnded(0);
        }
        return true;
    };
    Tumbel::GameState::hooks().generatorKilled = [](Tumbel::World*) { return true; };
    Vostrel::ScreenManager::update(GameplayTest::kFrame);
    Tumbel::GameState::hooks() = saved;
}

} // namespace

TEST_F(GameplayScreenTest, ALossInTheFrameOfAWinLosesAndReplaysAtOnce) {
    OpenGame* game = play("lemons_01");
    ASSERT_TRUE(game);
    frames(2);
    TestSupport::LogCapture log;
    fillTheGoalAndBreakItInOneStep();
    Tumbel::GameState* state = game->getWorld()->mGameState;
    ASSERT_TRUE(state->isGameWon());
    ASSERT_TRUE(state->isGameOver());
    frames(1);
    EXPECT_EQ(game->losses, 1);
    EXPECT_EQ(game->wins, 0);
    EXPECT_TRUE(logged(log, "lost (reason 6)"));
    // The results screen replays the level a second after the portal's payoff; the buttons
    // come back once it is playable again.
    EXPECT_FALSE(game->mWidgetManager->getWidget(Screen_Game::W_PAUSE)->isEnabled());
    for (int i = 0; i < 300 && levelInt("TimesRetried", "lemons_01") == 0; ++i) {
        frames(1);
    }
    ASSERT_EQ(levelInt("TimesRetried", "lemons_01"), 1);
    for (int i = 0; i < 300 && (game->mReloadTransition || game->isLevelEnded() ||
                                !game->mWidgetManager->getWidget(Screen_Game::W_PAUSE)->isEnabled());
         ++i) {
        frames(1);
    }
    EXPECT_FALSE(game->isLevelEnded());
    EXPECT_TRUE(game->mWidgetManager->getWidget(Screen_Game::W_PAUSE)->isEnabled());
    EXPECT_TRUE(game->mWidgetManager->getWidget(Screen_Game::W_RESTART)->isEnabled());
    EXPECT_EQ(levelInt("TimesRetried", "lemons_01"), 1);
    EXPECT_EQ(levelInt("TimesFinished", "lemons_01"), 0);
    // A screen not built yet: one line, nothing pushed.
    {
        TestSupport::LogCapture asked;
        EXPECT_FALSE(OpenGame::_canOpen(520u, "a test"));
        EXPECT_EQ(asked.lines.size(), 1u);
    }
    // Back after the restart opens the pause menu over the level.
    game->backKeyPressed();
    flush();
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{Tumbel::SCREEN_GAME, Tumbel::SCREEN_RESULTS_PORTAL,
                                                        Tumbel::SCREEN_MENU_OVERLAY}));
}

TEST_F(GameplayScreenTest, AWinWrittenInAnEarlierAttemptLetsNoLaterLossThrough) {
    OpenGame* game = play("lemons_01");
    ASSERT_TRUE(game);
    frames(2);
    // An attempt won and written, then the level played again in the same screen.
    game->updateLevelResultsScreen();
    ASSERT_TRUE(game->winRecorded());
    int const finished = levelInt("TimesFinished", "lemons_01");
    game->replayLevel(false);
    for (int i = 0; i < 300 && game->mReloadTransition; ++i) {
        frames(1);
    }
    frames(2);
    fillTheGoalAndBreakItInOneStep();
    frames(1);
    EXPECT_EQ(game->losses, 1);
    frames(300);
    EXPECT_EQ(levelInt("TimesFinished", "lemons_01"), finished);
    EXPECT_FALSE(game->winRecorded());
}

TEST_F(GameplayScreenTest, TheProgramEndingWritesTheAttemptAndAWinWhoseResultsHadStillToCome) {
    for (bool won : {true, false}) {
        SCOPED_TRACE(won ? "won" : "playing");
        sql("UPDATE LevelInfo SET Stars = 0, TimesFinished = 0, TimesPlayed = 0, BestScore = 0 "
            "WHERE Filename = 'lemons_01';"
            "UPDATE LevelInfo SET Unlocked = 0 WHERE Filename = 'lemons_02';");
        ScreenManager::popAllScreens();
        flush();
        OpenGame* game = play("lemons_01");
        ASSERT_TRUE(game);
        frames(2);
        if (won) {
            game->handleEvent(Screen_Game::W_INSTANT_WIN, Widget::WidgetActionRet(), nullptr);
            frames(2);
            ASSERT_FALSE(game->winRecorded()) << "the results come later";
        }
        // As the port's shut-down does, with the screens still standing.
        game->writeBeforeQuit();
        EXPECT_EQ(levelInt("TimesPlayed", "lemons_01"), 1);
        EXPECT_EQ(levelInt("TimesFinished", "lemons_01"), won ? 1 : 0);
        EXPECT_EQ(levelInt("Stars", "lemons_01"), won ? game->mStars : 0);
        EXPECT_EQ(levelInt("BestScore", "lemons_01") > 0, won);
        EXPECT_EQ(levelInt("Unlocked", "lemons_02"), won ? 1 : 0);
        // Written once: the screen leaving afterwards adds nothing.
        ScreenManager::popAllScreens();
        flush();
        EXPECT_EQ(levelInt("TimesPlayed", "lemons_01"), 1);
        EXPECT_EQ(levelInt("TimesFinished", "lemons_01"), won ? 1 : 0);
    }
}

// A win written while another program holds the player file: nothing can be read or written
// then, and once the file is free the kept writes give the same row as a win written at once
// (its best score with the par time's bonus, the next level open).
TEST_F(GameplayScreenTest, AWinWhileAnotherProgramHoldsTheFileLandsWholeOnceItLetsGo) {
    sql("UPDATE LevelInfo SET Stars = 0, TimesFinished = 0, TimesPlayed = 0, BestScore = 0 "
        "WHERE Filename = 'lemons_01';"
        "UPDATE LevelInfo SET Unlocked = 0 WHERE Filename = 'lemons_02';");
    OpenGame* game = play("lemons_01");
    ASSERT_TRUE(game);
    frames(2);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(sqlite3_db_filename(DatabaseManager::Database, "main"), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    game->handleEvent(Screen_Game::W_INSTANT_WIN, Widget::WidgetActionRet(), nullptr);
    frames(2);
    game->writeBeforeQuit();
    int const seconds = int(game->getLevelTime());
    int const overflow = game->getWorld()->mGameState->getGoalOverflow();
    int const stars = game->mStars;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(levelInt("TimesFinished", "lemons_01"), 0) << "nothing could be written while held";
    EXPECT_TRUE(DatabaseManager::flushPendingWrites());
    EXPECT_EQ(levelInt("TimesFinished", "lemons_01"), 1);
    EXPECT_EQ(levelInt("Stars", "lemons_01"), stars);
    EXPECT_EQ(levelInt("BestScore", "lemons_01"),
              GameSettings::calculateScores(seconds, levelInt("ParTime", "lemons_01"), stars, overflow)[3]);
    EXPECT_EQ(levelInt("Unlocked", "lemons_02"), 1);
    ScreenManager::popAllScreens();
    flush();
}

TEST_F(GameplayScreenTest, OnlyACompletedRowOfTreasuresEarnsBonusTime) {
    struct Case {
        char const* name;
        char const* alreadyFound; // SQL list of other items found before
        bool earned;
    };
    // lemons_01 holds col_lemon; the first row of its group is the lemon, the coconut and the shell.
    Case const cases[] = {{"first treasure", "''", false}, {"the row's last", "'col_coconut', 'col_shell'", true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Vostrel::AchievementManager::getInstancePtr()->resetAchievementProgress();
        sql("UPDATE CollectibleInfo SET Unlocked = 0;");
        sql(std::string("UPDATE CollectibleInfo SET Unlocked = 1 WHERE BaseName IN (") + c.alreadyFound + ");");
        ScreenManager::popAllScreens();
        flush();
        OpenGame* game = play("lemons_01");
        ASSERT_TRUE(game);
        Tumbel::GameSettings::currentStoryline = TumbelConstants::STORYLINE_TUMBEL;
        Tumbel::World::CollectibleReport found;
        found.id = "col_lemon";
        game->_collectibleCallback(&found);
        game->handleEvent(Screen_Game::W_INSTANT_WIN, Widget::WidgetActionRet(), nullptr);
        // The win is written when the page asks for its results, after the payoff.
        for (int i = 0; i < 900 && achievementPercent("ACH_HOWD_THAT_GET_THERE") != 100.0f; ++i) {
            frames(1);
        }
        EXPECT_EQ(achievementPercent("ACH_HOWD_THAT_GET_THERE"), 100.0f);
        EXPECT_EQ(achievementPercent("ACH_BONUS_TIME") == 100.0f, c.earned);
    }
}

TEST_F(GameplayScreenTest, ABonusWinIsWrittenAsAFinishWhetherItsResultsOpenOrItIsLeftFirst) {
    // The bonus level's results open 3 s after its win; the player waits, leaves or replays first.
    for (char const* way : {"waited", "left", "replayed"}) {
        SCOPED_TRACE(way);
        std::string const how = way;
        sql("UPDATE LevelInfo SET BestScore = 0 WHERE Filename = 'lemons_hidden';");
        int const finishes = levelInt("TimesFinished", "lemons_hidden");
        OpenGame* game = play("lemons_hidden");
        ASSERT_TRUE(game);
        ASSERT_TRUE(Tumbel::GameSettings::currentLevelIsBonus);
        frames(2);
        ASSERT_TRUE(game->getWorld());
        Vostrel::Texture const* const levelBackground = game->getWorld()->mBGTexture.get();
        ASSERT_TRUE(levelBackground);
        game->handleEvent(Screen_Game::W_INSTANT_WIN, Widget::WidgetActionRet(), nullptr);
        frames(30);
        ASSERT_EQ(levelInt("BestScore", "lemons_hidden"), 0) << "not written before the results";
        if (how == "waited") {
            frames(200);
            // Its page stands on the level's own background.
            Vostrel::GameScreen* results = ScreenManager::getScreenWithName(Tumbel::SCREEN_RESULTS_PORTAL);
            ASSERT_TRUE(results);
            Widget* background = results->getWidgetManager()->getWidget(Tumbel::Screen_ResultsPortal::W_BACKGROUND);
            ASSERT_TRUE(background);
            EXPECT_EQ(background->getTexture(0).get(), levelBackground);
        } else if (how == "left") {
            // The back key pauses; the pause menu's ways out leave the level.
            game->backKeyPressed();
            flush();
            ScreenManager::popAllScreens();
            ScreenManager::commitScreenChanges();
            flush();
        } else {
            game->replayLevel(true);
            frames(60);
            EXPECT_FALSE(game->isLevelEnded());
        }
        EXPECT_GT(levelInt("BestScore", "lemons_hidden"), 0);
        // Counted as finished once (the challenge list marks a bonus level finished by it).
        EXPECT_EQ(levelInt("TimesFinished", "lemons_hidden"), finishes + 1);
        if (how != "left") {
            ScreenManager::popAllScreens();
            flush();
        }
    }
}

TEST_F(GameplayScreenTest, ALevelLostForItsRequirementsIsReplayedLikeAnyOtherLoss) {
    Vostrel::PropertyList properties;
    properties["LevelRequirements"] = "touches:0";
    OpenGame* game = play("lemons_01", properties);
    ASSERT_TRUE(game);
    frames(2);
    TestSupport::LogCapture log;
    ScreenManager::touchDown(0, Vector2(0.5f, 0.5f));
    frames(1);
    ScreenManager::touchUp(0, Vector2(0.5f, 0.5f));
    for (int i = 0; i < 120 && game->losses == 0; ++i) {
        frames(1);
    }
    ASSERT_EQ(game->losses, 1);
    EXPECT_TRUE(logged(log, "lost (reason 7)"));
    // The failure payoff replays the level, which can be played again.
    Widget* pause = game->mWidgetManager->getWidget(Screen_Game::W_PAUSE);
    for (int i = 0; i < 600 && (levelInt("TimesRetried", "lemons_01") == 0 || game->mReloadTransition ||
                                game->isLevelEnded() || !pause->isEnabled());
         ++i) {
        frames(1);
    }
    EXPECT_EQ(levelInt("TimesRetried", "lemons_01"), 1);
    EXPECT_FALSE(game->isLevelEnded());
    EXPECT_TRUE(pause->isEnabled());
}

TEST_F(GameplayScreenTest, AQuoteInALevelNameWritesItsRowAndAMissingLevelNeitherWinsNorLoses) {
    sql("UPDATE LevelInfo SET Filename = 'it''s_01' WHERE Filename = 'lemons_01';");
    TestSupport::LogCapture log;
    OpenGame* game = play("it's_01");
    ASSERT_TRUE(game);
    EXPECT_TRUE(game->finishedLoading());
    EXPECT_TRUE(logged(log, "did not load"));
    frames(60);
    EXPECT_EQ(game->wins + game->losses, 0);
    EXPECT_EQ(levelInt("TimesPlayed", "it's_01"), 1);

    // Paths that leave the content folder load nothing.
    for (char const* path : {"../outside.png", "/etc/passwd", "Levels/../../x.png", ""}) {
        std::string out;
        EXPECT_FALSE(Screen_Game::_contentLevelPath(path, out)) << path;
    }
    std::string out;
    EXPECT_TRUE(Screen_Game::_contentLevelPath("lemons_01.png", out));
    EXPECT_EQ(out, "/Tumbel/Levels/lemons_01.png");
    EXPECT_TRUE(Screen_Game::_contentLevelPath("/Tumbel/Levels/test.png", out));
    EXPECT_EQ(out, "/Tumbel/Levels/test.png");
}

TEST_F(GameplayScreenTest, ABrokenGeneratorDisablesPauseAndRestartThroughTheHookAndADeadStarLastsAFrame) {
    auto& hook = Tumbel::InteractiveObject::screenHooks().setEnabledPauseAndReset;
    ASSERT_TRUE(hook);
    OpenGame* game = play("lemons_01");
    ASSERT_TRUE(game);
    frames(1);
    hook(false);
    for (int id : {Screen_Game::W_PAUSE, Screen_Game::W_RESTART, Screen_Game::W_INSTANT_WIN}) {
        Widget* widget = game->mWidgetManager->getWidget(id);
        ASSERT_TRUE(widget) << id;
        EXPECT_FALSE(widget->isEnabled()) << id;
    }
    hook(true);
    EXPECT_TRUE(game->mWidgetManager->getWidget(Screen_Game::W_PAUSE)->isEnabled());

    game->getWorld()->mStarseedDeadSeen = true;
    frames(1);
    EXPECT_TRUE(Screen_Game::mStarseedDead);
    frames(1);
    EXPECT_FALSE(Screen_Game::mStarseedDead);

    ScreenManager::popAllScreens();
    ScreenManager::commitScreenChanges();
    flush();
    hook(false); // no gameplay screen: nothing happens
    EXPECT_EQ(ScreenManager::getScreenCount(), 0);
}

TEST_F(GameplayScreenTest, CloudStarsKeepTheirHeadAndAFlatLevelMovesNoSlider) {
    OpenGame* game = play("lemons_01");
    ASSERT_TRUE(game);
    // A water star and a cloud star.
    std::vector<Tumbel::GameState::SecondaryGoal> stars(2);
    stars[0].type = 2;
    stars[1].type = 4;
    Tumbel::GameState twoStars(game->getWorld(), {}, {}, stars);
    Tumbel::GameState* own = game->getWorld()->mGameState;
    game->getWorld()->mGameState = &twoStars;
    Widget* second = game->mWidgetManager->getWidget(Screen_Game::W_STAR_HEAD_0 + 1);
    ASSERT_TRUE(second);
    Texture const* layout = second->getTexture(0).get();
    game->_setEmptyHeads();
    game->getWorld()->mGameState = own;
    EXPECT_EQ(game->mWidgetManager->getWidget(Screen_Game::W_STAR_HEAD_0)->getTexture(0).get(),
              game->mEmptyHeadTextures[2].get());
    EXPECT_EQ(second->getTexture(0).get(), layout);

    ASSERT_TRUE(game->mCameraSlider);
    float const value = game->mCameraSlider->getValue();
    game->getWorld()->mWorldBounds = AABB(Vector2(-5, 3), Vector2(5, 3));
    game->_setSliderFromCamera();
    EXPECT_FLOAT_EQ(game->mCameraSlider->getValue(), value);
}

TEST_F(GameplayScreenTest, TheDrawnLevelShowsDirtHeadsAndCurtainsWithoutTheErrorTexture) {
    OpenGame* game = play("lemons_01");
    ASSERT_TRUE(game);
    frames(3);
    GraphicsGL::setViewport(0, 0, TestSupport::GLTestContext::kWidth, TestSupport::GLTestContext::kHeight);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ScreenManager::draw(15);
    glFinish();
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/gameplay-lemons_01.png");
    int errorPixels = 0;
    for (int y = 0; y < TestSupport::GLTestContext::kHeight; y += 2) {
        for (int x = 0; x < TestSupport::GLTestContext::kWidth; x += 2) {
            uint32_t const p = gl->pixel(x, y);
            int const r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
            errorPixels += r >= 250 && g <= 30 && (std::abs(b - 85) <= 4 || b >= 250) ? 1 : 0;
        }
    }
    EXPECT_EQ(errorPixels, 0);
    // The dirt in the level's middle is brown: red above blue.
    Vector2 const dirt = game->_worldToScreen(Vector2(0.0f, 0.0f));
    uint32_t const d = gl->pixel(int(dirt.x), TestSupport::GLTestContext::kHeight - 1 - int(dirt.y));
    EXPECT_GT(int(d & 0xFF), int((d >> 16) & 0xFF) + 20);
}

TEST_F(GameplayScreenTest, TheTileTextNamesTheStarsByNameAndIsNeverCutInsideACharacter) {
    std::string const one = Screen_Game::_levelCompleteTileText("First Drops", 1, 4, 24);
    EXPECT_NE(one.find("First Drops"), std::string::npos) << one;
    EXPECT_NE(one.find("1 star:"), std::string::npos) << one;
    EXPECT_NE(one.find("4 of 24"), std::string::npos) << one;
    std::string const three = Screen_Game::_levelCompleteTileText("First Drops", 3, 6, 24);
    EXPECT_NE(three.find("3 stars"), std::string::npos) << three;
    // A name is a value, never a format.
    std::string const percent = Screen_Game::_levelCompleteTileText("50%S off %d", 2, 2, 24);
    EXPECT_NE(percent.find("50%S off %d"), std::string::npos) << percent;

    std::string name;
    for (int i = 0; i < 200; ++i) {
        name += "\xC3\xA9"; // two bytes each
    }
    std::string const cut = Screen_Game::_levelCompleteTileText(name, 2, 2, 24);
    ASSERT_LE(cut.size(), 255u);
    EXPECT_GE(cut.size(), 250u);
    // Every character whole: each lead byte has all its continuation bytes.
    for (size_t i = 0; i < cut.size();) {
        unsigned char const lead = static_cast<unsigned char>(cut[i]);
        size_t const length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
        ASSERT_LE(i + length, cut.size()) << i;
        i += length;
    }
}
