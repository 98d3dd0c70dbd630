// The results screen with its floating portal and water meter: the meter's drops, ticks,
// acid sweep and art; the portal's placements, moves and timing, what it draws; the
// screen's layouts, its input during play and a lost context; and the real gameplay
// screen on lemons_01 under it, played by its solution and lost by a broken generator.
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/Widget_Animation.h"
#include "game/screens/FloatingPortal.h"
#include "game/screens/PortalSettings.h"
#include "game/screens/Screen_ResultsPortal.h"
#include "game/screens/WaterMeter.h"
#include "game/objects/Door.h"
#include "game/world/GameState.h"
#include "game/world/World.h"
#include "tests/game/screens/GameplayTestSupport.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MemoryFileHandler.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <cmath>

using namespace GameplayTest;
using Tumbel::FloatingPortal;
using Tumbel::Screen_ResultsPortal;
using Tumbel::WaterMeter;
using Vostrel::Vector2;

namespace {

struct Tick {
    int group;
    float volume;
    float pitch;
};

// The results screen with its timeline open to the tests.
class OpenResults : public Screen_ResultsPortal {
public:
    using Screen_ResultsPortal::mTimeline;
    using Screen_ResultsPortal::mWidgetManager;
};

class ResultsPortalTest : public GameplayGLTest {
protected:
    void SetUp() override {
        GameplayGLTest::SetUp();
        WaterMeter::playGroupSound = [this](int group, float volume, float pitch) {
            ticks.push_back(Tick{group, volume, pitch});
        };
        Tumbel::PortalSettings::createInstance();
        selectLevel("lemons_01");
    }
    void TearDown() override {
        WaterMeter::playGroupSound = nullptr;
        GameplayGLTest::TearDown();
    }

    // A results screen off the stack, entered as the gameplay screen's push would.
    std::unique_ptr<OpenResults> results() {
        std::unique_ptr<OpenResults> screen(new OpenResults());
        screen->loadPropertyList(Vostrel::PropertyList());
        screen->enter();
        return screen;
    }

    static void run(WaterMeter& meter, float seconds) {
        for (float t = 0.0f; t < seconds; t += kFrame) {
            meter.update(kFrame);
        }
    }

    std::vector<Tick> ticks;
};

} // namespace

TEST_F(ResultsPortalTest, TwentyRightDropsFillTheMeterWithRisingTicksAndTenMoreTheOverflow) {
    auto screen = results();
    WaterMeter& meter = screen->getPortal()->getWaterMeter();
    for (int i = 0; i < 20; ++i) {
        meter.addDrop(true);
    }
    EXPECT_GT(meter.getTargetLevel(), 1.0f);
    EXPECT_LT(meter.getTargetLevel(), 1.0001f);
    run(meter, 2.0f);
    ASSERT_EQ(ticks.size(), 20u);
    float last = 0.0f;
    for (Tick const& tick : ticks) {
        EXPECT_EQ(tick.group, 51);
        EXPECT_FLOAT_EQ(tick.volume, 0.6f);
        EXPECT_GE(tick.pitch, 0.8f);
        EXPECT_LT(tick.pitch, 1.5f);
        EXPECT_GE(tick.pitch, last);
        last = tick.pitch;
    }
    // The 21st adds 0.1 and is silent; the 30th reaches 2 and later ones are ignored.
    meter.addDrop(true);
    EXPECT_NEAR(meter.getTargetLevel(), 1.1f, 1e-4f);
    for (int i = 21; i < 30; ++i) {
        meter.addDrop(true);
    }
    EXPECT_NEAR(meter.getTargetLevel(), 2.0f, 1e-4f);
    meter.addDrop(true);
    meter.addDrop(false);
    EXPECT_NEAR(meter.getTargetLevel(), 2.0f, 1e-4f);
    run(meter, 2.0f);
    EXPECT_EQ(ticks.size(), 20u);
    EXPECT_EQ(meter.getSoundsQueued(), 20);
    EXPECT_NEAR(meter.getLevel(), 2.0f, 1e-4f);
}

TEST_F(ResultsPortalTest, AWrongDropBelowFullSweepsAcidRoundTheRingAndAboveFullFills) {
    auto screen = results();
    Vostrel::SharedPtr<FloatingPortal> portal = screen->getPortal();
    WaterMeter& meter = portal->getWaterMeter();
    Tumbel::World world(0.8f, 80);
    portal->setPortalScreenPositions(Vector2(0.5f, 0.5f), 0.2f, Vector2(0.5f, 0.5f));
    portal->setPortalToWorld(true);
    portal->setWorld(&world);
    Vostrel::SpriteBatch batch;
    portal->draw(batch); // places the ring

    for (int i = 0; i < 8; ++i) {
        meter.addDrop(true);
    }
    run(meter, 0.5f);
    ticks.clear();
    meter.addDrop(false);
    meter.addDrop(false); // the sweep has started: nothing more
    EXPECT_NEAR(meter.getTargetLevel(), 0.4f, 1e-5f);
    EXPECT_FLOAT_EQ(meter.getAcidProgress(), 0.0f);
    // Half a second in, the sweep is halfway and crackle sits on the ring as drawn.
    run(meter, 0.5f);
    EXPECT_NEAR(meter.getAcidProgress(), 0.5f, 0.05f);
    float const ring = 0.95f * meter.getRadius();
    int onRing = 0;
    Vostrel::ParticleSet const& particles = meter.getParticles();
    for (int i = 0; i <= particles.mHighestIndex; ++i) {
        Vostrel::Particle const& p = particles.mParticles[size_t(i)];
        if (p.mAlive && p.mTotalLifetime - p.mLifetime < 0.06f) {
            onRing += std::fabs((p.mPosition - portal->getPosition()).length() - ring) < 12.0f ? 1 : 0;
        }
    }
    EXPECT_GT(onRing, 0);
    run(meter, 0.7f);
    EXPECT_FLOAT_EQ(meter.getAcidProgress(), 1.0f);
    EXPECT_NEAR(meter.getLevel(), 0.4f, 1e-5f);
    EXPECT_TRUE(ticks.empty());

    // Above full a wrong drop fills like a right one.
    meter.reset();
    for (int i = 0; i < 22; ++i) {
        meter.addDrop(true);
    }
    float const before = meter.getTargetLevel();
    meter.addDrop(false);
    EXPECT_NEAR(meter.getTargetLevel(), before + 0.1f, 1e-5f);
    EXPECT_LT(meter.getAcidProgress(), 0.0f);
    portal->setWorld(nullptr);
}

TEST_F(ResultsPortalTest, TheSecondStorylinesAcidArtOutlivesTheWorldAndOverflowShowsOnlyAboveFull) {
    auto screen = results();
    Vostrel::SharedPtr<FloatingPortal> portal = screen->getPortal();
    WaterMeter& meter = portal->getWaterMeter();
    EXPECT_EQ(meter.getMeterPath(), "/Tumbel/Textures/portal_watermeter.webp");
    {
        Tumbel::World world(0.8f, 80);
        world.mGameState = new Tumbel::GameState(&world, Tumbel::GameState::PRESET_BRAMP, {}, {});
        portal->setWorld(&world);
        EXPECT_EQ(meter.getMeterPath(), "/Tumbel/Textures/portal_acidmeter.webp");
        EXPECT_EQ(meter.getOverflowPath(), "/Tumbel/Textures/portal_acidmeter_overflow.webp");
        portal->setWorld(nullptr);
    }
    EXPECT_EQ(meter.getMeterPath(), "/Tumbel/Textures/portal_acidmeter.webp");
    EXPECT_FALSE(meter.getWorld());
    EXPECT_FALSE(portal->getWorld());

    // Drawn: at 0.99 the overflow ring's cyan is nowhere; at 1.5 it sweeps half the ring.
    Tumbel::World plain(0.8f, 80);
    Screen_ResultsPortal fresh;
    WaterMeter& blue = fresh.getPortal()->getWaterMeter();
    fresh.getPortal()->setPortalScreenPositions(Vector2(0.5f, 0.5f), 0.5f, Vector2(0.5f, 0.5f));
    fresh.getPortal()->setPortalToWorld(true);
    auto overflowPixels = [&](int drops) {
        blue.reset();
        for (int i = 0; i < drops; ++i) {
            blue.addDrop(true);
        }
        run(blue, 3.0f);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        Vostrel::SpriteBatch batch;
        Tumbel::TQScreen::_setPixelProjection();
        fresh.getPortal()->draw(batch);
        std::vector<uint8_t> const pixels = TestSupport::GLTestContext::get()->readPixels(0, 0, 1280, 720);
        int count = 0;
        for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
            count += pixels[i] < 120 && pixels[i + 1] > 230 && pixels[i + 2] > 230 ? 1 : 0;
        }
        return count;
    };
    int const below = overflowPixels(19);
    EXPECT_EQ(below, overflowPixels(0));
    EXPECT_GT(overflowPixels(25), below + 500);
}

TEST_F(ResultsPortalTest, ThePortalClampsPlacesOnceAndThirdsTheZoomInExtraLargeSpace) {
    struct Clamp {
        Vector2 in;
        float margin;
        Vector2 out;
    } const clamps[] = {
        {Vector2(0.05f, 0.5f), 0.2f, Vector2(0.2f, 0.5f)},
        {Vector2(0.9f, 0.95f), 0.2f, Vector2(0.8f, 0.8f)},
        {Vector2(0.2f, 0.8f), 0.2f, Vector2(0.2f, 0.8f)},
    };
    for (Clamp const& c : clamps) {
        EXPECT_EQ(FloatingPortal::screenClampWorldPosition(c.in, c.margin), c.out);
    }

    auto screen = results();
    Vostrel::SharedPtr<FloatingPortal> portal = screen->getPortal();
    // Before any placement: nothing visible (radius 0, far off screen).
    EXPECT_EQ(portal->getScale(), 0.0f);
    EXPECT_LT(portal->getScreenPosition().x, -1.0f);
    Tumbel::World world(0.8f, 80);
    portal->setWorld(&world);
    portal->setPortalScreenPositions(Vector2(0.3f, 0.6f), 0.12f, Vector2(0.3f, 0.6f));
    portal->setPortalToWorld(false);
    EXPECT_EQ(portal->getScreenPosition(), Vector2(0.3f, 0.6f));
    EXPECT_FLOAT_EQ(portal->getScale(), 0.12f);
    float const zoom = Tumbel::PortalSettings::mInstance->getTransitionScale("LP_LEMONS", "world", "uv_scale");
    EXPECT_FLOAT_EQ(portal->getUVScale(), zoom);
    EXPECT_FALSE(screen->getWidgetManager()->isEnabled());
    EXPECT_FALSE(screen->consumesInput());
    // A second unforced placement does nothing; a forced one always places.
    portal->setPortalScreenPositions(Vector2(0.7f, 0.4f), 0.1f, Vector2(0.7f, 0.4f));
    portal->setPortalToWorld(false);
    EXPECT_EQ(portal->getScreenPosition(), Vector2(0.3f, 0.6f));
    portal->setPortalToWorld(true);
    EXPECT_EQ(portal->getScreenPosition(), Vector2(0.7f, 0.4f));
    portal->setResetToWorld();
    world.mSpaceEnvironment = true;
    portal->setPortalToWorld(false);
    EXPECT_FLOAT_EQ(portal->getUVScale(), zoom / 3.0f);
    // The world move aims at a third as well; the other placements do not.
    portal->transitionPortalToWorld();
    for (int i = 0; i < 240; ++i) {
        screen->update(kFrame, true);
    }
    EXPECT_FLOAT_EQ(portal->getUVScale(), zoom / 3.0f);
    portal->setWorld(nullptr);
}

TEST_F(ResultsPortalTest, AReplayWithoutItsOwnIntroPlaysTheIntroAndTheMoveEndsPlayable) {
    auto screen = results();
    Vostrel::SharedPtr<FloatingPortal> portal = screen->getPortal();
    Vostrel::Widget_Animation* character = screen->getPortalAnimation();
    ASSERT_TRUE(character);
    Tumbel::World world(0.8f, 80);
    portal->setWorld(&world);
    portal->setPortalScreenPositions(Vector2(0.4f, 0.7f), 0.1f, Vector2(0.4f, 0.7f));
    portal->getWaterMeter().addDrop(true);
    // The shipped packs give "replayIntro"; settings without one play "intro".
    std::string shipped;
    {
        std::ifstream in(MenuTest::builtContent() + "/Tumbel/Data/Portal.xml");
        std::ostringstream text;
        text << in.rdbuf();
        shipped = text.str();
    }
    std::string withoutReplay;
    std::istringstream lines(shipped);
    for (std::string line; std::getline(lines, line);) {
        withoutReplay += line.find("\"replayIntro\"") == std::string::npos ? line + "\n" : "";
    }
    TestSupport::MemoryFileHandler files;
    files.put("/Tumbel/Data/Portal.xml", withoutReplay);
    Vostrel::FileManager::getInstancePtr()->addFileHandler(0, &files);
    Tumbel::PortalSettings* const shippedSettings = Tumbel::PortalSettings::mInstance;
    Tumbel::PortalSettings noReplay;
    Vostrel::FileManager::getInstancePtr()->removeFileHandler(&files);
    Tumbel::PortalSettings::mInstance = &noReplay;
    Vostrel::PropertyList replay;
    replay["Replay"] = true;
    portal->transitionPortalToIntro(&replay);
    EXPECT_EQ(portal->getWaterMeter().getTargetLevel(), 0.0f);
    screen->update(kFrame, true);
    EXPECT_EQ(character->getActor().getCurrentAnimationName(), "Portal_Intro");
    Tumbel::PortalSettings::mInstance = shippedSettings;
    screen->mTimeline.clearActions();
    portal->transitionPortalToIntro(&replay);
    screen->update(kFrame, true);
    EXPECT_EQ(character->getActor().getCurrentAnimationName(), "Portal_ReplayIntro");
    for (int i = 0; i < 60 * 4; ++i) {
        screen->update(kFrame, true);
    }
    // In the world at its end, the widget manager off for play.
    EXPECT_NEAR(portal->getScreenPosition().x, 0.4f, 1e-4f);
    EXPECT_NEAR(portal->getScale(), 0.1f, 1e-4f);
    EXPECT_FALSE(screen->getWidgetManager()->isEnabled());
    EXPECT_EQ(screen->mTimeline.getActionUnitsForTrack(FloatingPortal::TRACK_MOVE), 0);
    portal->setWorld(nullptr);
}

TEST_F(ResultsPortalTest, TheLayoutFollowsThePageKindAndOnlyStoryPagesGetTheCharacter) {
    struct Case {
        bool bonus;
        bool lotw;
        bool secret;
        char const* layout;
        bool character;
    } const cases[] = {
        {false, false, false, "/Tumbel/Data/SN_ResultsPortal.xml", true},
        {true, false, false, "/Tumbel/Data/SN_ResultsPortal_bonus.xml", false},
        {false, true, false, "/Tumbel/Data/SN_ResultsPortal_lotw.xml", false},
        {false, false, true, "/Tumbel/Data/SN_ResultsPortal_HiddenLevel.xml", true},
        {true, false, true, "/Tumbel/Data/SN_ResultsPortal_HiddenLevel.xml", false},
    };
    for (Case const& c : cases) {
        Tumbel::GameSettings::currentLevelIsLOTW = c.lotw;
        Tumbel::GameSettings::currentLevelIsSecret = c.secret;
        Vostrel::PropertyList properties;
        if (c.bonus) {
            properties["IsBonus"] = 1;
        }
        OpenResults screen;
        screen.loadPropertyList(properties);
        screen.enter();
        EXPECT_EQ(screen.getLoadedLayout(), c.layout);
        EXPECT_EQ(screen.getPortalAnimation() != nullptr, c.character) << c.layout;
        EXPECT_TRUE(screen.mWidgetManager->getWidget(Screen_ResultsPortal::W_CURTAIN_LEFT)) << c.layout;
        EXPECT_TRUE(screen.mWidgetManager->getWidget(Screen_ResultsPortal::W_CURTAIN_RIGHT)) << c.layout;
        EXPECT_EQ(bool(screen.getRenderTexture()), true) << c.layout;
    }
    Tumbel::GameSettings::currentLevelIsLOTW = false;
    Tumbel::GameSettings::currentLevelIsSecret = false;
}

namespace {

// Counts the goal door's calls on their way to the results screen.
struct DoorCalls {
    Tumbel::ObjectScreenHooks saved = Tumbel::InteractiveObject::screenHooks();
    int drops = 0;
    std::vector<int> ends;
    DoorCalls() {
        Tumbel::ObjectScreenHooks& hooks = Tumbel::InteractiveObject::screenHooks();
        auto addFluid = saved.addFluidToMeter;
        auto gameEnded = saved.gameEnded;
        hooks.addFluidToMeter = [this, addFluid](bool right) {
            ++drops;
            addFluid(right);
        };
        hooks.gameEnded = [this, gameEnded](int state) {
            ends.push_back(state);
            gameEnded(state);
        };
    }
    ~DoorCalls() { Tumbel::InteractiveObject::screenHooks() = saved; }
};

int levelInt(std::string const& column) {
    Vostrel::DatabaseIterator it("SELECT " + column + " FROM LevelInfo WHERE Filename = 'lemons_01'");
    return it.next() ? it.getIntAtIndex(0) : -999;
}

} // namespace

TEST_F(ResultsPortalTest, TheSolutionFillsTheMeterGrowsThePortalAndRecordsTheLevelOnceAtTheSnapshot) {
    DoorCalls calls;
    OpenGame* game = play("lemons_01");
    ASSERT_TRUE(game);
    frames(2);
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{Tumbel::SCREEN_GAME, Tumbel::SCREEN_RESULTS_PORTAL}));
    auto* screen = dynamic_cast<Screen_ResultsPortal*>(Vostrel::ScreenManager::peekTop());
    ASSERT_TRUE(screen);
    Vostrel::SharedPtr<FloatingPortal> portal = screen->getPortal();
    Tumbel::World* world = game->getWorld();
    EXPECT_FALSE(screen->consumesInput());
    ASSERT_EQ(portal->getWorld(), world);
    // Over the goal portal, its radius the world's.
    Vector2 const goal = game->_worldToScreen(world->getPortalPosition());
    Vector2 const centre = portal->getScreenPosition() * Vostrel::ScreenCoord::getScreenResolution();
    EXPECT_LT((centre - goal).length(), 2.0f);
    EXPECT_FLOAT_EQ(portal->getScale(), world->getPortalScreenRadius());

    playPointer(solution("lemons_01"), 90.0f, [&] { return game->isLevelEnded(); });
    ASSERT_TRUE(game->isLevelEnded());
    frames(2);
    EXPECT_EQ(game->wins, 1);
    EXPECT_EQ(calls.ends, std::vector<int>{0});
    Tumbel::Door* door = nullptr;
    for (Tumbel::InteractiveObject* object : world->mObjects) {
        door = door ? door : dynamic_cast<Tumbel::Door*>(object);
    }
    ASSERT_TRUE(door);
    EXPECT_GT(calls.drops, 0);
    EXPECT_EQ(calls.drops, door->mMeterCount);
    EXPECT_GT(portal->getWaterMeter().getTargetLevel(), 0.0f);
    // Nothing is written until the snapshot, then once.
    EXPECT_EQ(levelInt("TimesFinished"), 0);
    float seconds = 0.0f;
    while (levelInt("TimesFinished") == 0 && seconds < 10.0f) {
        frames(1);
        seconds += kFrame;
    }
    EXPECT_EQ(levelInt("TimesFinished"), 1);
    EXPECT_EQ(levelInt("Stars"), 3);
    frames(240);
    EXPECT_EQ(levelInt("TimesFinished"), 1);
    EXPECT_TRUE(screen->consumesInput()); // the page takes the input at the end of the growth
    EXPECT_NEAR(portal->getScale(), 1.6f, 1e-3f);
    EXPECT_EQ(calls.ends.size(), 1u);
    // Leaving frees the level, the portal and the page in order.
    Vostrel::ScreenManager::popAllScreens();
    flush();
}

TEST_F(ResultsPortalTest, ABrokenGeneratorSweepsAcidPlaysTheWrongLiquidAndReplaysASecondLater) {
    OpenGame* game = play("lemons_01");
    ASSERT_TRUE(game);
    frames(2);
    auto* screen = dynamic_cast<Screen_ResultsPortal*>(Vostrel::ScreenManager::peekTop());
    ASSERT_TRUE(screen);
    Vostrel::SharedPtr<FloatingPortal> portal = screen->getPortal();
    Tumbel::GameStateHooks const saved = Tumbel::GameState::hooks();
    Tumbel::GameState::hooks().generatorKilled = [](Tumbel::World*) { return true; };
    frames(2);
    Tumbel::GameState::hooks() = saved;
    ASSERT_EQ(game->losses, 1);
    EXPECT_EQ(portal->getWaterMeter().getAcidProgress() >= 0.0f, true);
    frames(1);
    ASSERT_TRUE(screen->getPortalAnimation());
    EXPECT_EQ(screen->getPortalAnimation()->getActor().getCurrentAnimationName(), "Portal_FailWrongLiquid");
    EXPECT_FALSE(game->mWidgetManager->getWidget(Tumbel::Screen_Game::W_PAUSE)->isEnabled());
    // The back key is ignored after the loss.
    screen->backKeyPressed();
    flush();
    EXPECT_EQ(stackNames(), (std::vector<unsigned int>{Tumbel::SCREEN_GAME, Tumbel::SCREEN_RESULTS_PORTAL}));
    // The payoff moves for its minimum wait; one second later the level replays.
    float const moveEnd = Tumbel::PortalSettings::mInstance->getTransitionTime("LP_LEMONS", "payoff", "minimum_to_wait");
    int const before = levelInt("TimesRetried");
    frames(int((moveEnd + 0.9f) * 60.0f));
    EXPECT_EQ(levelInt("TimesRetried"), before);
    frames(12);
    EXPECT_EQ(levelInt("TimesRetried"), before + 1);
    for (int i = 0; i < 240 && !game->finishedLoading(); ++i) {
        frames(1);
    }
    frames(3);
    EXPECT_FALSE(game->isLevelEnded());
    EXPECT_LT(portal->getWaterMeter().getAcidProgress(), 0.0f);
    EXPECT_FALSE(portal->getResetToWorld()); // placed at once by the new level's positions
    EXPECT_EQ(portal->getWorld(), game->getWorld());
    for (int id : {int(Tumbel::Screen_Game::W_RESTART), int(Tumbel::Screen_Game::W_PAUSE),
                   int(Tumbel::Screen_Game::W_INSTANT_WIN)}) {
        EXPECT_TRUE(game->mWidgetManager->getWidget(id)->isEnabled()) << id;
    }
    // In play again the back key reaches the gameplay screen's own handling.
    game->mWidgetManager->setEnabled(true);
    screen->backKeyPressed();
    Vostrel::ScreenManager::popAllScreens();
    flush();
}
