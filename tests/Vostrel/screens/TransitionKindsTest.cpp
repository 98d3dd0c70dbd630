// The engine's transition kinds without drawing: phases, cover movement, blocks, the iris
// step, the factory, and the widget slide driven through its widget hooks.

#include "RecordingScreens.h"

#include "Vostrel/screens/Transition_Block.h"
#include "Vostrel/screens/Transition_Fade.h"
#include "Vostrel/screens/Transition_Iris.h"
#include "Vostrel/screens/Transition_Slide.h"
#include "Vostrel/screens/Transition_Widget_Slide.h"
#include "Vostrel/screens/Transition_Wipe.h"
#include "Vostrel/widgets/Widget.h"
#include "Vostrel/widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace Vostrel;

namespace {

// Fixture for the kinds tested without screens: it sets the same screen size and random seed
// before each test, because the expected positions and grid limits below are worked out from 1280
// by 720.
class TransitionKindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScreenCoord::sScreenSize = Vector2(1280.0f, 720.0f);
        // Restarting the generator for each test keeps anything drawn from std::rand independent
        // of which tests ran before.
        std::srand(7);
    }
};

using TestScreens::runPhases;

// Lets a test write its parameters as a braced list. An empty one gives a list without keys, which
// is how the first wipe case gets the default directions.
PropertyList params(std::vector<std::pair<std::string, Property>> const& entries) {
    PropertyList list;
    for (auto const& entry : entries) {
        list.setValueForKey(entry.first, entry.second);
    }
    return list;
}

} // namespace

TEST_F(TransitionKindsTest, TheFactoryMakesTheSixEngineKinds) {
    // The slide needs GL for its render target: it is made in the drawing tests.
    std::unique_ptr<Transition> wipe(TransitionLoader::createTransition(0));
    std::unique_ptr<Transition> fade(TransitionLoader::createTransition(1));
    std::unique_ptr<Transition> block(TransitionLoader::createTransition(2));
    std::unique_ptr<Transition> iris(TransitionLoader::createTransition(4));
    std::unique_ptr<Transition> widgets(TransitionLoader::createTransition(5));
    // dynamic_cast on a null pointer gives null, so an id the factory does not know fails its
    // expectation here instead of crashing.
    EXPECT_NE(nullptr, dynamic_cast<Transition_Wipe*>(wipe.get()));
    EXPECT_NE(nullptr, dynamic_cast<Transition_Fade*>(fade.get()));
    EXPECT_NE(nullptr, dynamic_cast<Transition_Block*>(block.get()));
    EXPECT_NE(nullptr, dynamic_cast<Transition_Iris*>(iris.get()));
    EXPECT_NE(nullptr, dynamic_cast<Transition_Widget_Slide*>(widgets.get()));
    // Ids past the last kind give null, so there is no object to own or free.
    EXPECT_EQ(nullptr, TransitionLoader::createTransition(6));
    EXPECT_EQ(nullptr, TransitionLoader::createTransition(7));
}

TEST_F(TransitionKindsTest, CoveringKindsReportCoveredOnceAFrameAfterTheFullCover) {
    // dt 1/8 s, duration 1: covering at 1/8, 2/8, 3/8; full cover at 4/8 (still 1); 2 at 5/8.
    std::vector<unsigned int> const plain = {1, 1, 1, 1, 2, 3, 3, 4};
    // The pause of 0.25 s is two more steps of 1/8 s, both reported as phase 3, so the run has ten
    // entries instead of eight.
    std::vector<unsigned int> const paused = {1, 1, 1, 1, 2, 3, 3, 3, 3, 4};
    // Kind 3 is left out because it needs GL, and kind 5 because it covers nothing; it has its own
    // fixture further down.
    for (unsigned int id : {0u, 1u, 2u, 4u}) {
        for (bool pause : {false, true}) {
            std::unique_ptr<Transition> transition(TransitionLoader::createTransition(id));
            PropertyList parameters;
            if (pause) {
                parameters.setValueForKey(Transition::tk_pauseLength, Property(0.25f));
            }
            // The duration includes both halves but not the pause: cover until 0.5 s, uncover
            // until 1 s, with any pause added on top.
            transition->setup(1.0f, parameters);
            // The iris counts at most 1/30 s per step.
            float const dt = id == 4 ? 1.0f / 32.0f : 0.125f;
            std::vector<unsigned int> phases = runPhases(*transition, dt);
            if (id == 4) {
                // 16 steps of 1/32 s to half time, one more for the covered phase.
                EXPECT_EQ(1u, phases[14]) << "iris";
                // Index 15 is the 16th step, which lands exactly on 16/32 s. Full cover still
                // reports 1, as 4/8 s does for the other kinds.
                EXPECT_EQ(1u, phases[15]) << "iris";
                EXPECT_EQ(2u, phases[16]) << "iris";
                EXPECT_EQ(3u, phases[17]) << "iris";
                EXPECT_EQ(4u, phases.back()) << "iris";
                // 32 steps of 1/32 s make up the 1 s duration, and the 0.25 s pause adds 8 more,
                // giving 40.
                EXPECT_EQ(size_t(pause ? 40 : 32), phases.size()) << "iris";
            } else {
                EXPECT_EQ(pause ? paused : plain, phases) << "id " << id << " pause " << pause;
            }
        }
    }
}

TEST_F(TransitionKindsTest, FadeGoesToOpaqueBlackWhateverTheColourAndBack) {
    Transition_Fade fade;
    // The reddish colour is passed to show that it does not tint the cover: the values expected
    // below go between transparent and opaque black only.
    fade.setup(1.0f, params({{Transition::tk_color, Property(Color(200, 10, 10, 255))}}));
    fade.update(0.25f);
    // A quarter of the duration is half of the fade-in, hence the 0.5. Using lerp for the expected
    // value gives it the same rounding as Color's own arithmetic.
    EXPECT_EQ(Color(0, 0, 0, 0).lerp(Color(0, 0, 0, 255), 0.5f), fade.getCurrentColor());
    fade.update(0.25f);
    EXPECT_EQ(Color(0, 0, 0, 255), fade.getCurrentColor());
    // A step of no time follows the full cover, so the clock stays at 0.5 s and the next quarter
    // second ends at 0.75 s, half way back to transparent.
    fade.update(0.0f);
    fade.update(0.25f);
    EXPECT_EQ(Color(0, 0, 0, 255).lerp(Color(0, 0, 0, 0), 0.5f), fade.getCurrentColor());
}

TEST_F(TransitionKindsTest, WipeDirectionsSetWhereTheCoverEntersAndLeaves) {
    struct Case {
        std::vector<std::pair<std::string, Property>> keys;
        Vector2 start, end;
    };
    // Positions are those of the cover's centre. Entering from below starts one height under the
    // screen's centre, 360 + 720 = 1080, while leaving through the top ends two heights above it,
    // 360 - 1440 = -1080. Sideways the distance is one width: 640 - 1280 = -640 and 640 + 1280 =
    // 1920. A direction for one side only replaces that side, and the unknown value 9 gives the
    // same path as no keys.
    Case const cases[] = {
        {{}, Vector2(640, 1080), Vector2(640, -1080)},
        {{{Transition::tk_wipeDirection, Property(1)}}, Vector2(-640, 360), Vector2(1920, 360)},
        {{{Transition::tk_wipeDirection, Property(0)}}, Vector2(1920, 360), Vector2(-640, 360)},
        {{{Transition::tk_wipeDirection, Property(3)}, {Transition::tk_wipeDirectionOut, Property(1)}},
         Vector2(640, -360),
         Vector2(1920, 360)},
        {{{Transition::tk_wipeDirectionIn, Property(2)}}, Vector2(640, 1080), Vector2(640, -1080)},
        {{{Transition::tk_wipeDirection, Property(9)}}, Vector2(640, 1080), Vector2(640, -1080)},
    };
    for (Case const& c : cases) {
        Transition_Wipe wipe;
        wipe.setup(1.0f, params(c.keys));
        EXPECT_EQ(c.start, wipe.getStartPosition());
        EXPECT_EQ(c.end, wipe.getEndPosition());
        // The cover must already stand at its start after setup, before any update.
        EXPECT_EQ(c.start, wipe.getCurrentPosition());
        wipe.update(0.5f);
        // Half time puts the cover exactly over the screen whichever way it travels. This is not
        // the midpoint of start and end: for the default path that would be y = 0, so the two
        // halves are separate movements that meet at the centre.
        EXPECT_EQ(Vector2(640, 360), wipe.getCurrentPosition());
    }
}

TEST_F(TransitionKindsTest, BlocksAppearOneByOneAndGridsAreKeptInRange) {
    Transition_Block block;
    block.setup(1.0f, PropertyList());
    ASSERT_EQ(150, block.getBlockCount());
    // The test keeps its own clock. 1/64 has an exact float representation, so the sums carry no
    // rounding error and the truncated counts can be compared for equality.
    float elapsed = 0.0f;
    for (int i = 0; i < 31; ++i) {
        block.update(1.0f / 64.0f);
        elapsed += 1.0f / 64.0f;
        // Blocks fill in proportion to the covering half, rounded down: 150 * (1/64) / 0.5 = 4.69
        // gives 4 after the first step, and 145.3 gives 145 after the 31st.
        ASSERT_EQ(int(150.0f * elapsed / 0.5f), block.countBlocksSet()) << elapsed;
    }
    // The 32nd step reaches 0.5 s: the grid is full but the phase is still 1. The covered phase
    // comes one step later, with the full grid still up, so the screens can change unseen.
    EXPECT_EQ(1u, block.update(1.0f / 64.0f));
    EXPECT_EQ(150, block.countBlocksSet());
    EXPECT_EQ(2u, block.update(1.0f / 64.0f));
    EXPECT_EQ(150, block.countBlocksSet());
    // 33/64 + 15/64 = 48/64 s, half way through the uncovering, so half of the 150 blocks remain.
    block.update(15.0f / 64.0f);
    EXPECT_EQ(75, block.countBlocksSet());
    // This step overshoots the end, 0.75 + 0.3 = 1.05 s, and must still finish cleanly with no
    // block left.
    EXPECT_EQ(4u, block.update(0.3f));
    EXPECT_EQ(0, block.countBlocksSet());

    struct Case {
        Vector2 dimensions;
        int columns, rows;
    };
    // Fractions are cut off (2.9 becomes 2), and the result is held between 1 and one block per
    // screen pixel, 1280 by 720. 1e30 does not fit an int, so the limit has to be applied before
    // the conversion.
    Case const cases[] = {{Vector2(0, 0), 1, 1},
                          {Vector2(-3, 2.9f), 1, 2},
                          {Vector2(4, 3), 4, 3},
                          {Vector2(1e30f, 5), 1280, 5},
                          {Vector2(0.5f, 1e9f), 1, 720}};
    for (Case const& c : cases) {
        Transition_Block clamped;
        clamped.setup(1.0f, params({{Transition::tk_blockDimensions, Property(c.dimensions)}}));
        EXPECT_EQ(c.columns, clamped.getColumns());
        EXPECT_EQ(c.rows, clamped.getRows());
        // Even the extreme grids must run through to the final phase.
        EXPECT_EQ(runPhases(clamped, 0.125f).back(), 4u);
    }
}

TEST_F(TransitionKindsTest, TheIrisStepIsCappedAtOneThirtiethOfASecond) {
    Transition_Iris iris;
    // With a duration of 2 s the closing half lasts 1 s, so the elapsed seconds are also the
    // fraction closed. That is why the step can be multiplied directly by 90 and 0.8 below.
    iris.setup(2.0f, params({{Transition::tk_irisBladeCount, Property(6)}}));
    ASSERT_EQ(6u, iris.getBlades().size());
    EXPECT_NEAR(0.0f, iris.getBlades()[0].angle, 1e-6f);
    // Six blades are spread evenly round the circle, 2 * pi / 6 = pi / 3 apart, in radians.
    EXPECT_NEAR(3.14159265f / 3.0f, iris.getBlades()[1].angle, 1e-5f);
    iris.update(0.1f);
    EXPECT_FLOAT_EQ(Transition_Iris::kMaxStep, iris.getElapsed());
    // One capped step of 1/30 s turns the blades by 90 / 30 = 3 and shrinks the scale from 1.8 to
    // about 1.773.
    EXPECT_NEAR(90.0f * Transition_Iris::kMaxStep, iris.getCurrentAngle(), 1e-4f);
    EXPECT_NEAR(1.8f - 0.8f * Transition_Iris::kMaxStep, iris.getCurrentScale(), 1e-5f);
    // A negative step must not turn the clock back.
    iris.update(-1.0f);
    EXPECT_FLOAT_EQ(Transition_Iris::kMaxStep, iris.getElapsed());

    Transition_Iris none;
    none.setup(1.0f, params({{Transition::tk_irisBladeCount, Property(-4)}}));
    EXPECT_TRUE(none.getBlades().empty());
}

// ---------------------------------------------------------------------------------------
// Widget slide over the screens' real widget managers.

namespace {

// Clock shared by the frame loops and the widgets. The loops advance it before each update, so a
// widget moved in that update notes the time at the end of the frame.
float gElapsed = 0.0f;

// A widget that notes the elapsed times of the frames in which the slide moved it.
class RecordingWidget : public Widget {
public:
    RecordingWidget(int id, Vector2 position, unsigned int type = WT_LABEL)
        : Widget(id, type, position, Vector2(40, 40), PortraitUp, 1) {}
    // The base class does the real move, so position() stays true. Zero offsets are not noted,
    // which makes the front and back of movedAt the first and last frames of actual movement.
    void applyPositionOffset2D(Vector2 const& offset) override {
        Widget::applyPositionOffset2D(offset);
        if (offset != Vector2(0, 0)) {
            movedAt.push_back(gElapsed);
        }
    }
    Vector2 position() const { return getWorldPosition2D(); }
    std::vector<float> movedAt;
};

class WidgetSlideTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScreenCoord::sScreenSize = Vector2(1280.0f, 720.0f);
        loaderCallback = CreateMemberCallbackPtr(loader, &TestScreens::TestScreenLoader::screenFromName);
        ScreenManager::addScreenLoader(loaderCallback, 50);
        // The flag is read when the screen is made, not here, so a test can still clear
        // withManagers before its first push.
        loader.makers[TestScreens::SCREEN_A] = [this] {
            TestScreens::RecordingScreen* screen = new TestScreens::RecordingScreen(TestScreens::SCREEN_A);
            screen->setWidgetManager(withManagers ? &oldManager : nullptr);
            return screen;
        };
        loader.makers[TestScreens::SCREEN_B] = [this] {
            TestScreens::RecordingScreen* screen = new TestScreens::RecordingScreen(TestScreens::SCREEN_B);
            screen->setWidgetManager(withManagers ? &newManager : nullptr);
            return screen;
        };
        // Ids 0 to 2 on the old screen, 0 on the new one; the managers own them.
        oldManager.addWidget(bottom, 0);
        oldManager.addWidget(top, 0);
        oldManager.addWidget(group, 0);
        newManager.addWidget(incoming, 0);
    }
    // The screens hold plain pointers to the managers in this fixture, so the reset has to happen
    // here, before the members are destroyed.
    void TearDown() override { TestScreens::resetScreenManager(loaderCallback); }

    // Runs the screen stack at 1/64 s per frame until the transition has ended.
    void run() {
        gElapsed = 0.0f;
        // 200 frames are 3.125 s, longer than the longest slide run here (2 s). The limit turns a
        // transition that never ends into a failure instead of a hang.
        for (int i = 0; i < 200 && ScreenManager::isTransitioning(); ++i) {
            gElapsed += 1.0f / 64.0f;
            ScreenManager::update(1.0f / 64.0f);
        }
        EXPECT_FALSE(ScreenManager::isTransitioning());
    }

    WidgetManager oldManager{nullptr, Vector2(1280, 720)};
    WidgetManager newManager{nullptr, Vector2(1280, 720)};
    RecordingWidget* bottom = new RecordingWidget(0, Vector2(300, 600));
    RecordingWidget* top = new RecordingWidget(1, Vector2(900, 100));
    RecordingWidget* group = new RecordingWidget(2, Vector2(640, 360), WT_GROUP);
    RecordingWidget* incoming = new RecordingWidget(0, Vector2(200, 360));
    bool withManagers = true;
    TestScreens::TestScreenLoader loader;
    SharedPtr<Callback> loaderCallback;
};

} // namespace

TEST_F(WidgetSlideTest, WidgetsLeaveAsTheBoxReachesThemAndTheNewOnesComeBack) {
    ScreenManager::pushScreen(TestScreens::SCREEN_A);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    ScreenManager::swapScreen(TestScreens::SCREEN_B);
    ScreenManager::commitScreenChanges(5, 1.0f, PropertyList());
    run();

    // The box comes up from below: the lower widget is reached first. Each moves for a
    // quarter of the duration and ends a screen height lower.
    ASSERT_FALSE(bottom->movedAt.empty());
    ASSERT_FALSE(top->movedAt.empty());
    EXPECT_LT(bottom->movedAt.front(), top->movedAt.front());
    for (RecordingWidget const* w : {bottom, top}) {
        // Times are noted in whole frames, so the quarter second may be off by about a frame at
        // either end.
        EXPECT_NEAR(0.25f, w->movedAt.back() - w->movedAt.front(), 1.5f / 64.0f);
        EXPECT_LT(w->movedAt.back(), 0.5f);
    }
    // One screen height added to each start: 600 + 720 = 1320 and 100 + 720 = 820.
    EXPECT_NEAR(1320.0f, bottom->position().y, 1e-2f);
    EXPECT_NEAR(820.0f, top->position().y, 1e-2f);
    // The widget of type WT_GROUP is passed over by the slide, although the box sweeps across its
    // position too.
    EXPECT_EQ(Vector2(640, 360), group->position());
    EXPECT_TRUE(group->movedAt.empty());

    // The new screen's widget was put a screen height above and slid back into place.
    ASSERT_FALSE(incoming->movedAt.empty());
    EXPECT_GT(incoming->movedAt.front(), 0.5f);
    EXPECT_NEAR(200.0f, incoming->position().x, 1e-3f);
    EXPECT_NEAR(360.0f, incoming->position().y, 1e-2f);
}

TEST_F(WidgetSlideTest, WithoutStaggerEveryWidgetMovesForHalfTheDuration) {
    ScreenManager::pushScreen(TestScreens::SCREEN_A);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    ScreenManager::swapScreen(TestScreens::SCREEN_B);
    PropertyList parameters;
    parameters.setValueForKey(Transition::tk_slideStagger, Property(0));
    parameters.setValueForKey(Transition::tk_slideDirection, Property(Vector2(1, 0)));
    ScreenManager::commitScreenChanges(5, 2.0f, parameters);
    run();

    // Sideways: the old widgets go right (not all the way: the screen changes first).
    EXPECT_GT(bottom->position().x, 300.0f);
    // The direction has no vertical part, so y must be untouched and is compared exactly.
    EXPECT_EQ(600.0f, bottom->position().y);
    // The new widget is put outside and caught at once, in the first frame after the
    // covered one, and lands in its place when the slide ends.
    ASSERT_FALSE(incoming->movedAt.empty());
    // Frame 64 reaches half time at 1 s, frame 65 is the covered one, and frame 66 is the first to
    // move the widget: 66/64 = 1.03125 s.
    EXPECT_FLOAT_EQ(1.0f + 2.0f / 64.0f, incoming->movedAt.front());
    EXPECT_FLOAT_EQ(2.0f, incoming->movedAt.back());
    EXPECT_NEAR(200.0f, incoming->position().x, 1e-2f);
    EXPECT_NEAR(360.0f, incoming->position().y, 1e-3f);
}

TEST_F(WidgetSlideTest, ScreensWithoutWidgetManagersStillRunThePhases) {
    // Must come before the push, since the makers look at the flag when they create a screen.
    withManagers = false;
    ScreenManager::pushScreen(TestScreens::SCREEN_A);
    ScreenManager::commitScreenChanges();
    ScreenManager::update(0.0f);
    ScreenManager::swapScreen(TestScreens::SCREEN_B);
    ScreenManager::commitScreenChanges(5, 0.5f);
    run();
    EXPECT_EQ(TestScreens::SCREEN_B, ScreenManager::peekTop()->getName());
    EXPECT_TRUE(bottom->movedAt.empty());
}

// ---------------------------------------------------------------------------------------
// Screens that leave the stack while a widget slide still runs take their widgets along.

namespace {

// Owns its widget manager (and so its widgets): both are freed with the screen.
class OwningScreen : public TestScreens::RecordingScreen {
public:
    OwningScreen(unsigned int name, RecordingWidget* widget)
        : RecordingScreen(name), mManager(new WidgetManager(nullptr, Vector2(1280, 720))) {
        mManager->addWidget(widget, 0);
        // The base class only borrows the manager. mManager is destroyed before the
        // RecordingScreen part, so the base destructor must not reach through this pointer.
        setWidgetManager(mManager.get());
    }

private:
    std::unique_ptr<WidgetManager> mManager;
};

} // namespace

TEST_F(WidgetSlideTest, ScreensPoppedMidSlideAreNotTouchedAgain) {
    // Here the screens own their widgets, as the game's do.
    RecordingWidget* arriving = nullptr;
    loader.makers[TestScreens::SCREEN_A] = [] {
        return new OwningScreen(TestScreens::SCREEN_A, new RecordingWidget(0, Vector2(300, 600)));
    };
    // The widget belongs to the screen's manager; arriving only watches it and may be read only
    // while that screen lives. The teardown cases therefore never look at it.
    loader.makers[TestScreens::SCREEN_B] = [&arriving] {
        arriving = new RecordingWidget(0, Vector2(200, 360));
        return new OwningScreen(TestScreens::SCREEN_B, arriving);
    };
    auto step = [] {
        gElapsed += 1.0f / 64.0f;
        ScreenManager::update(1.0f / 64.0f);
    };
    struct Case {
        char const* what;
        // Frames of the 1 s slide (1/64 s each) before the screens are removed.
        int framesBefore;
        // Pop every screen (a teardown) rather than let the queued swap apply at once.
        bool popAll;
    };
    // 8 frames are 0.125 s, well inside the first half with the old screen still up; 40 frames are
    // 0.625 s, after the swap at half time.
    Case const cases[] = {
        {"plain commit while the old widgets slide out", 8, false},
        {"teardown while the old widgets slide out", 8, true},
        {"teardown while the new widgets slide in", 40, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenManager::pushScreen(TestScreens::SCREEN_A);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        ScreenManager::swapScreen(TestScreens::SCREEN_B);
        ScreenManager::commitScreenChanges(5, 1.0f, PropertyList());
        gElapsed = 0.0f;
        for (int i = 0; i < c.framesBefore; ++i) {
            step();
        }
        // Without this check a slide that had already ended would let the case pass without
        // testing a removal in mid slide.
        ASSERT_TRUE(ScreenManager::isTransitioning());
        if (c.popAll) {
            ScreenManager::popAllScreens();
        }
        // Committed without a transition of its own, this applies the queued changes at once while
        // the slide is still running.
        ScreenManager::commitScreenChanges();
        for (int i = 0; i < 200 && ScreenManager::isTransitioning(); ++i) {
            step();
        }
        EXPECT_FALSE(ScreenManager::isTransitioning());
        if (c.popAll) {
            EXPECT_EQ(0, ScreenManager::getScreenCount());
        } else {
            // The swap applied early; the new screen's widget still slides in and lands.
            ASSERT_EQ(1, ScreenManager::getScreenCount());
            EXPECT_EQ(TestScreens::SCREEN_B, ScreenManager::peekTop()->getName());
            ASSERT_NE(nullptr, arriving);
            // The final position alone would also fit a widget that was never moved, so the
            // recorded movement is checked as well.
            EXPECT_FALSE(arriving->movedAt.empty());
            EXPECT_NEAR(200.0f, arriving->position().x, 1e-2f);
            EXPECT_NEAR(360.0f, arriving->position().y, 1e-2f);
        }
        TestScreens::resetScreenManager(loaderCallback);
        ScreenManager::addScreenLoader(loaderCallback, 50);
        // Cleared so that a later case in which the new screen is never made fails the null check
        // instead of reading the previous case's widget.
        arriving = nullptr;
    }
}
