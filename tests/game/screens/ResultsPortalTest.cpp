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
#include "Vostrel/widgets/Widget_FingerCatcher.h"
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

#include <algorithm>
#include <array>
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

    // Frames until the gameplay screen's level is loaded and shown, and two more.
    static void waitLoaded(OpenGame* game) {
        for (int i = 0; i < 600 && !game->finishedLoading(); ++i) {
            frames(1);
        }
        frames(2);
    }

    std::vector<Tick> ticks;
};

// The shipped Portal.xml with numbers of the first pack's (LP_LEMONS) transitions changed,
// read as the current settings while it lives.
class ChangedSettings {
public:
    // Each change: transition id, property id, new value.
    explicit ChangedSettings(std::vector<std::array<char const*, 3>> const& changes) {
        std::ifstream in(MenuTest::builtContent() + "/Tumbel/Data/Portal.xml");
        std::ostringstream text;
        text << in.rdbuf();
        std::string xml = text.str();
        size_t const pack = xml.find("<LevelPack name=\"LP_LEMONS\">");
        for (auto const& change : changes) {
            size_t const transition = xml.find(std::string("<Transition id=\"") + change[0] + "\"", pack);
            size_t const property = xml.find(std::string("id=\"") + change[1] + "\" value=\"", transition);
            size_t const value = xml.find("value=\"", property) + 7;
            EXPECT_NE(pack, std::string::npos);
            EXPECT_LT(property, xml.find("</Transition>", transition)) << change[0] << " " << change[1];
            xml.replace(value, xml.find('"', value) - value, change[2]);
        }
        TestSupport::MemoryFileHandler files;
        files.put("/Tumbel/Data/Portal.xml", xml);
        Vostrel::FileManager::getInstancePtr()->addFileHandler(0, &files);
        mSettings.reset(new Tumbel::PortalSettings());
        Vostrel::FileManager::getInstancePtr()->removeFileHandler(&files);
        mShipped = Tumbel::PortalSettings::mInstance;
        Tumbel::PortalSettings::mInstance = mSettings.get();
    }
    ~ChangedSettings() { Tumbel::PortalSettings::mInstance = mShipped; }

private:
    std::unique_ptr<Tumbel::PortalSettings> mSettings;
    Tumbel::PortalSettings* mShipped = nullptr;
};

// The first time, in seconds of frames, that a log line held the text (-1: never).
double lineTime(std::vector<std::pair<double, std::string>> const& lines, std::string const& text) {
    for (auto const& line : lines) {
        if (line.second.find(text) != std::string::npos) {
            return line.first;
        }
    }
    return -1.0;
}

// The red, green and blue of one pixel of the bound framebuffer (GL rows, bottom up).
std::array<int, 3> rgbAt(int x, int y) {
    std::vector<uint8_t> const p = TestSupport::GLTestContext::get()->readPixels(x, y, 1, 1);
    return {p[0], p[1], p[2]};
}

// The window's framebuffer and viewport, set through the engine's state cache, which the
// render textures save and restore (earlier tests may have left GL and the cache apart).
void windowViewport() {
    Vostrel::GraphicsGL::bindFramebuffer(0);
    Vostrel::GraphicsGL::setViewport(0, 0, 1, 1); // so that the next call reaches GL
    Vostrel::GraphicsGL::setViewport(0, 0, TestSupport::GLTestContext::kWidth, TestSupport::GLTestContext::kHeight);
}

bool nearColour(std::array<int, 3> const& a, std::array<int, 3> const& b, int tolerance) {
    return std::abs(a[0] - b[0]) <= tolerance && std::abs(a[1] - b[1]) <= tolerance && std::abs(a[2] - b[2]) <= tolerance;
}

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
        delete world.mGameState;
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
    // From the page: the level again, then the next one, the portal on each new world (under
    // the sanitizers this shows nothing holds a world or a screen past its deletion).
    game->replayLevel(false);
    waitLoaded(game);
    EXPECT_TRUE(game->finishedLoading());
    EXPECT_EQ(portal->getWorld(), game->getWorld());
    game->nextLevel(false, false);
    waitLoaded(game);
    EXPECT_TRUE(game->finishedLoading());
    EXPECT_EQ(Tumbel::GameSettings::currentLevelIndex, 1);
    EXPECT_EQ(portal->getWorld(), game->getWorld());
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

TEST_F(ResultsPortalTest, ALossMovesOnTrackOneTheEndAnimationWaitsOnTrackTwoAndTheReplayComesASecondAfterTheMove) {
    // A payoff that waits half a second before its animation and holds its move for one.
    ChangedSettings changed({{"payoff", "to_delay", "0.5"}, {"payoff", "minimum_to_wait", "1"}});
    auto screen = results();
    Vostrel::SharedPtr<FloatingPortal> portal = screen->getPortal();
    Vostrel::Widget_Animation* character = screen->getPortalAnimation();
    ASSERT_TRUE(character);
    Tumbel::World world(0.8f, 80);
    portal->setWorld(&world);
    portal->setPortalScreenPositions(Vector2(0.3f, 0.6f), 0.1f, Vector2(0.35f, 0.55f));
    portal->setPortalToWorld(true);
    TestSupport::LogCapture log;
    portal->gameEnded(FloatingPortal::GES_FAILED_NO_LIQUID);
    EXPECT_GT(screen->mTimeline.getActionUnitsForTrack(FloatingPortal::TRACK_MOVE), 0);
    EXPECT_GT(screen->mTimeline.getActionUnitsForTrack(FloatingPortal::TRACK_ANIMATION), 0);

    float const payoffScale = Tumbel::PortalSettings::mInstance->getTransitionScale("LP_LEMONS", "payoff", "screen_scale");
    double failAt = -1.0, idleAt = -1.0, grownAt = -1.0;
    std::vector<std::pair<double, std::string>> lines;
    size_t seen = 0;
    for (int frame = 1; frame <= 60 * 8; ++frame) {
        screen->update(kFrame, true);
        double const now = frame * double(kFrame);
        std::string const animation = character->getActor().getCurrentAnimationName();
        if (failAt < 0.0 && animation == "Portal_FailNoLiquid") {
            failAt = now;
        }
        if (failAt >= 0.0 && idleAt < 0.0 && animation == "Portal_Idle") {
            idleAt = now;
        }
        if (grownAt < 0.0 && std::fabs(portal->getScale() - payoffScale) < 1e-4f) {
            grownAt = now;
        }
        for (; seen < log.lines.size(); ++seen) {
            lines.emplace_back(now, log.lines[seen]);
        }
    }
    // Track 1 moves at once (to the payoff place over 0.5 s) while track 2 waits out its delay.
    EXPECT_NEAR(grownAt, 0.5, 0.05);
    EXPECT_NEAR(portal->getScreenPosition().x, 0.35f, 1e-4f);
    EXPECT_NEAR(failAt, 0.5, 0.05);
    EXPECT_GT(idleAt, failAt);
    // The move group ends with its minimum wait (1 s); the replay comes 1 s after it.
    EXPECT_NEAR(lineTime(lines, "replaying the lost level"), 2.0, 0.07);
    EXPECT_EQ(lineTime(lines, "score snapshot"), -1.0);
    EXPECT_FALSE(screen->showsPortalContent()); // hidden until the replay places it again
    EXPECT_TRUE(portal->getResetToWorld());
    portal->setWorld(nullptr);
}

TEST_F(ResultsPortalTest, AWinFadesOutOnlyTheLevelMusicOverTwoSeconds) {
    Vostrel::SoundManager::teardown();
    Vostrel::SoundManager* sound = Vostrel::SoundManager::getInstancePtr();
    ASSERT_TRUE(sound->init("/Tumbel/Audio/sounds.xml", 16000));
    struct Case {
        int group;
        bool fades;
    } const cases[] = {{4, true}, {5, true}, {6, false}, {0, false}};
    for (Case const& c : cases) {
        sound->stopMusic();
        ASSERT_TRUE(sound->playMusicFromGroup(c.group, true)) << c.group;
        ASSERT_TRUE(sound->isMusicPlaying());
        sound->setMusicVolume(0.8f);
        auto screen = results();
        screen->getPortal()->gameEnded(FloatingPortal::GES_SUCCESS);
        for (int i = 0; i < 60; ++i) {
            screen->update(kFrame, true);
        }
        EXPECT_NEAR(sound->getMusicVolume(), c.fades ? 0.4f : 0.8f, 0.02f) << c.group;
        for (int i = 0; i < 66; ++i) {
            screen->update(kFrame, true);
        }
        EXPECT_NEAR(sound->getMusicVolume(), c.fades ? 0.0f : 0.8f, 1e-4f) << c.group;
    }
    sound->stopMusic();
    Vostrel::SoundManager::teardown();
}

TEST_F(ResultsPortalTest, TheGrowthPlacesThenScalesForToScaleAndSnapshotsAndUnlocksSixTenthsOfItLater) {
    ChangedSettings changed({{"fullscreen", "to_delay", "0"},
                             {"fullscreen", "to_pos", "0.4"},
                             {"fullscreen", "to_uv_pos", "0.4"},
                             {"fullscreen", "to_scale", "1"},
                             {"fullscreen", "to_uv_scale", "1"}});
    auto screen = results();
    Vostrel::SharedPtr<FloatingPortal> portal = screen->getPortal();
    Tumbel::World world(0.8f, 80);
    portal->setWorld(&world);
    portal->setPortalScreenPositions(Vector2(0.3f, 0.6f), 0.1f, Vector2(0.3f, 0.6f));
    portal->setPortalToWorld(true);
    TestSupport::LogCapture log;
    portal->transitionPortalToFullscreen();
    std::vector<std::pair<double, std::string>> lines;
    size_t seen = 0;
    double placedAt = -1.0, grownAt = -1.0, enabledAt = -1.0;
    for (int frame = 1; frame <= 60 * 3; ++frame) {
        screen->update(kFrame, true);
        double const now = frame * double(kFrame);
        for (; seen < log.lines.size(); ++seen) {
            lines.emplace_back(now, log.lines[seen]);
        }
        bool const centred = (portal->getScreenPosition() - Vector2(0.5f, 0.5f)).length() < 1e-4f &&
                             portal->getUVPosition().length() < 1e-4f;
        if (placedAt < 0.0 && centred) {
            placedAt = now;
            // Centre and offset first: the radius has not begun to grow.
            EXPECT_FLOAT_EQ(portal->getScale(), 0.1f);
        }
        if (placedAt >= 0.0 && grownAt < 0.0 && std::fabs(portal->getScale() - 1.6f) < 1e-4f) {
            grownAt = now;
        }
        if (enabledAt < 0.0 && screen->getWidgetManager()->isEnabled()) {
            enabledAt = now;
        }
        if (frame == 60) { // halfway through the growth
            EXPECT_GT(portal->getScale(), 0.2f);
            EXPECT_LT(portal->getScale(), 1.5f);
        }
    }
    EXPECT_NEAR(placedAt, 0.4, 0.04);
    EXPECT_NEAR(grownAt - placedAt, 1.0, 0.04);
    double const snapshot = lineTime(lines, "score snapshot");
    EXPECT_NEAR(snapshot - grownAt, 0.6, 0.04);
    EXPECT_GE(enabledAt, snapshot);
    EXPECT_LE(enabledAt - snapshot, 2.5 * kFrame);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](auto const& line) { return line.second.find("score snapshot") != std::string::npos; }),
              1);
    portal->setWorld(nullptr);
}

TEST_F(ResultsPortalTest, TheCirclesPixelsAreThePagePixelsTheySampleTheRightWayUp) {
    windowViewport();
    auto screen = results();
    Vostrel::SharedPtr<FloatingPortal> portal = screen->getPortal();
    // No world: the meter's smoke stays out of the window.
    portal->setPortalScreenPositions(Vector2(0.3f, 0.4f), 0.1f, Vector2(0.3f, 0.4f));
    portal->setPortalToWorld(true);
    screen->update(kFrame, true);
    Vostrel::SharedPtr<Vostrel::RenderTexture2D> page = screen->getRenderTexture();
    ASSERT_TRUE(page);
    Vector2 const screenSize = Vostrel::ScreenCoord::getScreenResolution();
    int const height = int(screenSize.y);
    // The page's pixel under the circle's centre: the texture's rows run from the page's top.
    Vector2 const uv = portal->getUVPosition();
    int const sx = int((uv.x + 0.5f) * screenSize.x), sy = int((uv.y + 0.5f) * screenSize.y);
    float const zoom = portal->getUVScale();
    auto drawPortal = [&] {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        Tumbel::TQScreen::_setPixelProjection();
        Vostrel::SpriteBatch batch;
        portal->draw(batch);
    };
    int const cx = int(portal->getScreenPosition().x * screenSize.x);
    int const cy = int(portal->getScreenPosition().y * screenSize.y);

    Tumbel::TQScreen::_setPixelProjection(); // the blending the gameplay screen's pass sets
    screen->draw(1); // the page into its texture
    // The page's pixels round the sampled spot: the circle's centre pixel, filtered between
    // the page pixels it falls among, lies within their range.
    page->bind();
    std::array<int, 3> low{255, 255, 255}, high{0, 0, 0};
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            std::array<int, 3> const p = rgbAt(sx + dx, sy + dy);
            for (int c = 0; c < 3; ++c) {
                low[size_t(c)] = std::min(low[size_t(c)], p[size_t(c)]);
                high[size_t(c)] = std::max(high[size_t(c)], p[size_t(c)]);
            }
        }
    }
    page->unbind();
    ASSERT_GT(high[0] + high[1] + high[2], 60); // the page, not an empty texture
    drawPortal();
    std::array<int, 3> const centre = rgbAt(cx, height - 1 - cy);
    for (int c = 0; c < 3; ++c) {
        EXPECT_GE(centre[size_t(c)], low[size_t(c)] - 8) << c;
        EXPECT_LE(centre[size_t(c)], high[size_t(c)] + 8) << c;
    }

    // Four colours meeting at the sampled spot: each shows on its own side of the centre.
    page->bind();
    glEnable(GL_SCISSOR_TEST);
    struct Quarter {
        int x, y, w, h; // texture rows from the page's top
        std::array<int, 3> colour;
        int dx, dy; // where it shows round the circle's centre, y downward
    } const quarters[] = {
        {0, 0, sx, sy, {255, 0, 0}, -12, -12},
        {sx, 0, 2048 - sx, sy, {0, 255, 0}, 12, -12},
        {0, sy, sx, 2048 - sy, {0, 0, 255}, -12, 12},
        {sx, sy, 2048 - sx, 2048 - sy, {255, 255, 0}, 12, 12},
    };
    for (Quarter const& q : quarters) {
        glScissor(q.x, q.y, q.w, q.h);
        glClearColor(q.colour[0] / 255.0f, q.colour[1] / 255.0f, q.colour[2] / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    page->unbind();
    drawPortal();
    ASSERT_LT(12.0f / zoom, 0.9f * portal->getScale() * 480.0f);
    for (Quarter const& q : quarters) {
        std::array<int, 3> const shown = rgbAt(cx + q.dx, height - 1 - (cy + q.dy));
        EXPECT_TRUE(nearColour(shown, q.colour, 8))
            << q.dx << "," << q.dy << ": " << shown[0] << "," << shown[1] << "," << shown[2];
    }
}

TEST_F(ResultsPortalTest, AContextLostMidGrowthRunsThePageToItsEndWithANewTextureAndThePageBack) {
    auto screen = results();
    Vostrel::SharedPtr<FloatingPortal> portal = screen->getPortal();
    Tumbel::World world(0.8f, 80);
    portal->setWorld(&world);
    portal->setPortalScreenPositions(Vector2(0.3f, 0.6f), 0.1f, Vector2(0.3f, 0.6f));
    portal->setPortalToWorld(true);
    TestSupport::LogCapture log;
    portal->gameEnded(FloatingPortal::GES_SUCCESS);
    for (int i = 0; i < 600 && !(portal->getScale() > 0.5f); ++i) {
        screen->update(kFrame, true);
    }
    ASSERT_GT(portal->getScale(), 0.5f);
    ASSERT_LT(portal->getScale(), 1.5f); // growing
    Vostrel::RenderTexture2D const* const before = screen->getRenderTexture().get();
    Vostrel::Widget_Animation const* const character = screen->getPortalAnimation();

    screen->recreateGraphicsContext();
    for (int track = 0; track < Screen_ResultsPortal::TRACK_COUNT; ++track) {
        EXPECT_EQ(screen->mTimeline.getActionUnitsForTrack(track), 0) << track;
    }
    EXPECT_TRUE(screen->getRenderTexture());
    EXPECT_NE(screen->getRenderTexture().get(), before);
    EXPECT_NEAR(portal->getScale(), 1.6f, 1e-4f); // the growth ran to its end
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](std::string const& line) { return line.find("score snapshot") != std::string::npos; }),
              1);
    // The page is back: its layout's widgets and curtains, the same character, the input on.
    EXPECT_TRUE(screen->mWidgetManager->getWidget(Screen_ResultsPortal::W_BACKGROUND));
    EXPECT_TRUE(screen->mWidgetManager->getWidget(Screen_ResultsPortal::W_CURTAIN_LEFT));
    EXPECT_EQ(screen->getPortalAnimation(), character);
    EXPECT_TRUE(screen->consumesInput());
    portal->setWorld(nullptr);
}

TEST_F(ResultsPortalTest, InPlayATouchReachesTheGameplayScreensFingerCatcherAndTheBackKeyItsPauseHandling) {
    OpenGame* game = play("lemons_01");
    ASSERT_TRUE(game);
    waitLoaded(game);
    auto* screen = dynamic_cast<Screen_ResultsPortal*>(Vostrel::ScreenManager::peekTop());
    ASSERT_TRUE(screen);
    ASSERT_FALSE(screen->consumesInput());
    auto* catcher = dynamic_cast<Vostrel::Widget_FingerCatcher*>(
        game->mWidgetManager->getWidget(Tumbel::Screen_Game::W_PLAY_AREA));
    ASSERT_TRUE(catcher);
    EXPECT_TRUE(game->mWidgetManager->isEnabled());
    Vostrel::ScreenManager::touchDown(3, Vector2(0.5f, 0.6f));
    frames(1);
    EXPECT_EQ(catcher->mCaughtFingers.count(3), 1u);
    Vostrel::ScreenManager::touchUp(3, Vector2(0.5f, 0.6f));
    frames(1);
    EXPECT_EQ(catcher->mCaughtFingers.count(3), 0u);

    // The remote's back key goes to the top screen, which hands it on to the gameplay screen:
    // it opens the pause menu (or says it has none yet).
    auto pauseAsked = [&](TestSupport::LogCapture const& log) {
        std::vector<unsigned int> const stack = stackNames();
        return std::count(stack.begin(), stack.end(), Tumbel::SCREEN_MENU_OVERLAY) +
               std::count_if(log.lines.begin(), log.lines.end(), [](std::string const& line) {
                   return line.find("for the pause menu") != std::string::npos;
               });
    };
    {
        TestSupport::LogCapture log;
        Vostrel::ScreenManager::backButtonOnRemotePressed();
        frames(1);
        flush();
        EXPECT_EQ(pauseAsked(log), 1);
    }
    Vostrel::ScreenManager::popAllScreens();
    flush();
}

TEST_F(ResultsPortalTest, WhileTheLevelIsNotShownThePortalIsDrawnOnceInPixelsWhateverProjectionWasLeft) {
    windowViewport();
    OpenGame* game = play("lemons_01");
    ASSERT_TRUE(game);
    waitLoaded(game);
    auto* screen = dynamic_cast<Screen_ResultsPortal*>(Vostrel::ScreenManager::peekTop());
    ASSERT_TRUE(screen);
    // The circle high on the screen, its page in the texture.
    screen->setPortalScreenPositions(Vector2(0.5f, 0.25f), 0.1f, false);
    screen->setPortalToWorld(true);
    Tumbel::TQScreen::_setPixelProjection(); // the blending the gameplay screen's pass sets
    screen->draw(1);
    game->setIsDrawPause(true);
    Vector2 const size = Vostrel::ScreenCoord::getScreenResolution();
    int const x = int(size.x * 0.5f), top = int(size.y * 0.25f);
    auto lit = [&](int yFromTop) {
        std::array<int, 3> const p = rgbAt(x, int(size.y) - 1 - yFromTop);
        return p[0] + p[1] + p[2] > 60;
    };
    // What a render texture's page or a transition leaves: y growing upward.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    Vostrel::GraphicsGL::setMatrixModeAndLoadIdentity(GL_PROJECTION);
    glOrthof(0.0f, size.x, 0.0f, size.y, 0.1f, 1.0f);
    Vostrel::GraphicsGL::setMatrixModeAndLoadIdentity(GL_MODELVIEW);
    glTranslatef(0.0f, 0.0f, -0.11f);
    game->draw(0);
    EXPECT_FALSE(lit(top));
    EXPECT_FALSE(lit(int(size.y) - top));
    game->draw(1);
    EXPECT_TRUE(lit(top));
    EXPECT_FALSE(lit(int(size.y) - top)); // not mirrored
    game->setIsDrawPause(false);
    Vostrel::ScreenManager::popAllScreens();
    flush();
}

