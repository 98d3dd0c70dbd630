/*
 * Drives a ComicStrip by hand: taps go in through handleTouch and time through update, and the
 * results are read back from the shown count, panel timer, camera, transition and, in one test,
 * pixels. The sound fixture loads six WAVs of different sizes; its frame() steps the strip and
 * turns new platform calls into PlayedSound records, which the three-panel test compares with the
 * cue delays. The drawing test has its own GL fixture, renders the strip at chosen moments and
 * samples the framebuffer. Both fixtures set a 1280 by 720 screen, on which the expected camera
 * positions and pixels depend.
 */
#include "Vostrel/screens/ComicStrip.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/Camera.h"
#include "Vostrel/graphics/CameraController.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/ProgrammaticTexture2D.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/screens/Transition.h"
#include "tests/Vostrel/sound/SoundTestSupport.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Vostrel;

namespace {

// The strip's sounds, one WAV each; the platform's play calls tell them apart by size.
int const kGroups[] = {10, 11, 20, 21, 30, 31};

// The paths must match the files SetUp writes for the same groups, apart from the leading slash
// used here. Group 10, for example, points at /Tumbel/Audio/comic10.wav.
std::string soundList() {
    std::string list = "<?xml version=\"1.0\"?>\n<SoundList>\n";
    for (int group : kGroups) {
        list += "  <Group id=\"" + std::to_string(group) + "\"><Sound filename=\"/Tumbel/Audio/comic" +
                std::to_string(group) + ".wav\"/></Group>\n";
    }
    return list + "</SoundList>\n";
}

// The second argument runs from 110 to 131 with a different value for each group, which gives
// every WAV its own byte count for frame() to look for.
std::string wavOf(int group) {
    return SoundTest::makeWav(16000, 100 + unsigned(group));
}

// A cue noticed by frame(), with the strip's state read after the update that started it. If that
// update also switched panels, the sound counts for the new panel.
struct PlayedSound {
    int group;
    // Zero-based, so one less than the shown count.
    int panel;
    // Seconds on the panel's own timer, which starts again for each panel and so compares directly
    // with a SoundDelay.
    float panelTimer;
    // Counts frame() calls over the whole test, so values also compare across panels.
    int frame;
};

// Fixture for the tests that need no GL. They give the strip null textures and never draw it.
class ComicStripTest : public SoundTest::FakeSoundTest {
protected:
    void SetUp() override {
        // The sound fixture clears the screen stack's hooks; the other graphics tests
        // need the texture manager's back.
        mScreenHooks = ScreenManager::hooks();
        SoundTest::FakeSoundTest::SetUp();
        ScreenCoord::sScreenSize = Vector2(1280.0f, 720.0f);
        SoundTest::writeFile("Tumbel/Audio/comic.xml", soundList());
        // The WAVs and the list have to exist before init is given the list's path below.
        for (int group : kGroups) {
            SoundTest::writeFile("Tumbel/Audio/comic" + std::to_string(group) + ".wav", wavOf(group));
        }
        ASSERT_TRUE(sm()->init("/Tumbel/Audio/comic.xml", 16000));
        // Drops the calls made during init, so the log starts with what the strip itself causes.
        mFake.clearCalls();
    }

    void TearDown() override {
        // The saved hooks go back after the base TearDown, so nothing it does to them carries over
        // into other tests.
        SoundTest::FakeSoundTest::TearDown();
        ScreenManager::hooks() = mScreenHooks;
    }

    // One frame; the sounds it started are added to played.
    bool frame(float dt = 1.0f / 32.0f) {
        ++mFrame;
        // The log only grows during a test, so entries from this index on belong to this update.
        size_t const before = calls().size();
        bool const finished = strip.update(dt);
        std::vector<std::string> const log = calls();
        for (size_t i = before; i < log.size(); ++i) {
            for (int group : kGroups) {
                // The leading comma and trailing text pin down the whole number, so a size cannot
                // match as part of a longer one.
                if (log[i].find(", " + std::to_string(wavOf(group).size()) + " bytes)") !=
                    std::string::npos) {
                    played.push_back({group, strip.getShownCount() - 1, strip.getPanelTimer(), mFrame});
                }
            }
        }
        return finished;
    }

    ComicStrip strip;
    std::vector<PlayedSound> played;
    int mFrame = 0;
    ScreenManagerHooks mScreenHooks;
};

// Lets a test spell out the keys it cares about; the strip falls back to its own defaults for the
// rest.
PropertyList panel(std::vector<std::pair<std::string, Property>> const& entries) {
    PropertyList list;
    for (auto const& entry : entries) {
        list.setValueForKey(entry.first, entry.second);
    }
    return list;
}

} // namespace

TEST_F(ComicStripTest, OnePanelHoldsForItsMoveAndThenFinishes) {
    strip.addPanel(SharedPtr<Texture>());
    // No panel is up before the first tap, and a strip that has not begun must not report itself
    // finished.
    EXPECT_FALSE(strip.update(0.1f));
    ASSERT_TRUE(strip.handleTouch());
    EXPECT_EQ(1, strip.getShownCount());
    // Panel 0 is centred at 1280 / 2 = 640, and without a StartRect the camera frames the whole
    // panel.
    EXPECT_EQ(Vector2(640.0f, 0.0f), strip.getCamera().getPosition());
    EXPECT_EQ(Vector2(1280.0f, 720.0f), strip.getCamera().getSize());

    int frames = 0;
    // The cap of 100 steps, or 10 s, stops the loop if the strip never finishes.
    while (!strip.update(0.1f) && frames < 100) {
        ++frames;
    }
    // The panel has no Duration, so this pins the default of 5 s. The upper bound leaves room for
    // two steps of 0.1 s plus rounding.
    EXPECT_GT(strip.getPanelTimer(), 5.0f);
    EXPECT_LT(strip.getPanelTimer(), 5.25f);
    EXPECT_NEAR(640.0f, strip.getCamera().getPosition().x, 1e-3f);
    EXPECT_NEAR(0.0f, strip.getCamera().getPosition().y, 1e-3f);
    EXPECT_FALSE(strip.handleTouch());
}

TEST_F(ComicStripTest, ThreePanelsAdvanceOnTapsAndPlayEachCueOnce) {
    // At 1/32 s a frame, the delay of 0.2 is passed on frame 7 (0.21875) and 0.25 is met exactly
    // on frame 8. Both cues therefore fall within the ten frames run before the first cut.
    strip.addPanel(SharedPtr<Texture>(), panel({{"Duration", Property(2.0f)},
                                                {"SoundIndex0", Property(10)},
                                                {"SoundDelay0", Property(0.2f)},
                                                {"SoundIndex1", Property(11)},
                                                {"SoundDelay1", Property(0.25f)}}));
    // Transition and TransitionLength describe how this panel is left, not how it appears. Its
    // second cue is due on frame 16 of the 20 run below.
    strip.addPanel(SharedPtr<Texture>(), panel({{"Duration", Property(2.0f)},
                                                {"Transition", Property(1)},
                                                {"TransitionLength", Property(0.5f)},
                                                {"SoundIndex0", Property(20)},
                                                {"SoundDelay0", Property(0.0f)},
                                                {"SoundIndex1", Property(21)},
                                                {"SoundDelay1", Property(0.5f)},
                                                // After a gap: not read.
                                                {"SoundIndex3", Property(99)},
                                                {"SoundDelay3", Property(0.0f)}}));
    strip.addPanel(SharedPtr<Texture>(), panel({{"Duration", Property(1.0f)},
                                                {"StartRect", Property(Rect(100, 50, 640, 360))},
                                                {"SoundIndex0", Property(30)},
                                                {"SoundDelay0", Property(0.1f)},
                                                // No delay: played as soon as its turn comes.
                                                {"SoundIndex1", Property(31)}}));

    // The first tap brings up panel 0; later taps advance from it.
    ASSERT_TRUE(strip.handleTouch());
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    // A tap during the move cuts to the next panel at once.
    ASSERT_TRUE(strip.handleTouch());
    EXPECT_EQ(2, strip.getShownCount());
    EXPECT_EQ(nullptr, strip.getTransition());
    // Panel centres lie one screen width apart: 640 + 1280 = 1920.
    EXPECT_EQ(Vector2(1920.0f, 0.0f), strip.getCamera().getPosition());
    for (int i = 0; i < 20; ++i) {
        frame();
    }

    // With a transition the tap starts it; the panel changes at its covered phase.
    ASSERT_TRUE(strip.handleTouch());
    ASSERT_NE(nullptr, strip.getTransition());
    EXPECT_EQ(2, strip.getShownCount());
    // While a transition runs, a tap is refused, so it cannot start a second one or skip a panel.
    EXPECT_FALSE(strip.handleTouch());
    int frames = 0;
    while (strip.getShownCount() == 2 && frames < 100) {
        frame();
        ++frames;
    }
    EXPECT_EQ(3, strip.getShownCount());
    // Covered a frame after half the length: 8 frames of 1/32 s, then 1 and 2.
    EXPECT_EQ(9, frames);
    EXPECT_NE(nullptr, strip.getTransition());
    // A StartRect holds an offset from the panel's centre and then a size. Panel 2 is centred at
    // 640 + 2 * 1280 = 3200, so the offset (100, 50) puts the camera at (3300, 50).
    EXPECT_EQ(Vector2(3200.0f + 100.0f, 50.0f), strip.getCamera().getPosition());
    EXPECT_EQ(Vector2(640.0f, 360.0f), strip.getCamera().getSize());
    // Still refused after the switch, because the uncovering half of the transition is running.
    EXPECT_FALSE(strip.handleTouch());

    frames = 0;
    while (!frame() && frames < 200) {
        ++frames;
    }
    EXPECT_EQ(nullptr, strip.getTransition());
    EXPECT_FALSE(strip.handleTouch());

    std::vector<int> groups;
    for (PlayedSound const& s : played) {
        groups.push_back(s.group);
    }
    ASSERT_EQ(std::vector<int>({10, 11, 20, 21, 30, 31}), groups);
    // Expected delay and panel for each entry of played, in the same order. The last delay is 0
    // because group 31 names none.
    float const delays[] = {0.2f, 0.25f, 0.0f, 0.5f, 0.1f, 0.0f};
    int const panels[] = {0, 0, 1, 1, 2, 2};
    for (size_t i = 0; i < played.size(); ++i) {
        EXPECT_EQ(panels[i], played[i].panel) << i;
        EXPECT_GE(played[i].panelTimer, delays[i]) << i;
        // Played as soon as its delay has passed and the one before it has played.
        float ready = delays[i];
        // A cue also waits for the previous one on its panel. Group 31 has delay 0 but follows
        // group 30 at 0.1, so its earliest time is the moment 30 played.
        if (i > 0 && played[i - 1].panel == played[i].panel) {
            ready = std::max(ready, played[i - 1].panelTimer);
        }
        // The slack of 0.1 s is a little over three frames of 1/32 s.
        EXPECT_LT(played[i].panelTimer, ready + 0.1f) << i;
        if (i > 0) {
            EXPECT_GT(played[i].frame, played[i - 1].frame) << "one sound per frame";
        }
    }
}

TEST_F(ComicStripTest, ShakesHappenOnceAtTheirDelay) {
    struct Case {
        int shake;
        bool shakes;
    };
    // Values 1 and 2 start a shake; 0 and 3 must not.
    Case const cases[] = {{1, true}, {2, true}, {3, false}, {0, false}};
    for (Case const& c : cases) {
        ComicStrip one;
        one.addPanel(SharedPtr<Texture>(), panel({{"CameraShake", Property(c.shake)},
                                                  {"CameraShakeDelay", Property(0.3f)},
                                                  {"Duration", Property(3.0f)}}));
        one.handleTouch();
        int started = 0;
        float startedAt = -1.0f;
        bool shaking = false;
        // 64 frames make 2 s, which stays inside the 3 s move, so the panel does not end while
        // shakes are being counted.
        for (int i = 0; i < 64; ++i) {
            one.update(1.0f / 32.0f);
            bool const now = one.getCamera().numAnimationType(Camera::CM_Shake) > 0;
            // Counts the change from still to shaking, so one shake lasting many frames adds one,
            // and a second shake after a pause would add another.
            if (now && !shaking) {
                ++started;
                startedAt = one.getPanelTimer();
            }
            shaking = now;
        }
        EXPECT_EQ(c.shakes ? 1 : 0, started) << c.shake;
        if (c.shakes) {
            // The first frame past the delay is the tenth, at 0.3125 s, hence a window of one
            // frame.
            EXPECT_GE(startedAt, 0.3f);
            EXPECT_LT(startedAt, 0.3f + 1.0f / 32.0f);
        }
    }
}

TEST_F(ComicStripTest, APanelNamingNoTransitionCutsToTheNextOne) {
    // None of these ids yields a transition, and the strip must still move on instead of waiting
    // for one.
    for (int id : {9, 6, -5}) {
        ComicStrip cut;
        cut.addPanel(SharedPtr<Texture>(),
                     panel({{"Transition", Property(id)}, {"Duration", Property(0.1f)}}));
        cut.addPanel(SharedPtr<Texture>());
        cut.handleTouch();
        // By a tap during the move...
        EXPECT_TRUE(cut.handleTouch()) << id;
        EXPECT_EQ(2, cut.getShownCount()) << id;
        EXPECT_EQ(nullptr, cut.getTransition()) << id;

        // ...and when the move ends.
        ComicStrip wait;
        wait.addPanel(SharedPtr<Texture>(),
                      panel({{"Transition", Property(id)}, {"Duration", Property(0.1f)}}));
        wait.addPanel(SharedPtr<Texture>());
        wait.handleTouch();
        // The move of 0.1 s is over by the fourth frame (0.125 s), so ten frames are ample.
        for (int i = 0; i < 10 && wait.getShownCount() == 1; ++i) {
            wait.update(1.0f / 32.0f);
        }
        EXPECT_EQ(2, wait.getShownCount()) << id;
        EXPECT_EQ(nullptr, wait.getTransition()) << id;
    }
}

// ---------------------------------------------------------------------------------------
// Drawing

namespace {

// A panel picture: its colour above, a darker shade below, so that upside down shows.
SharedPtr<Texture> panelTexture(std::string const& name, Color colour) {
    SharedPtr<std::vector<Color>> pixels(new std::vector<Color>(64 * 64));
    // Integer halves: 255 becomes 127, the value the pixel checks expect in the lower half.
    Color const dark(uint8_t(colour.r / 2), uint8_t(colour.g / 2), uint8_t(colour.b / 2), 255);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            (*pixels)[size_t(y * 64 + x)] = y < 32 ? colour : dark;
        }
    }
    return static_pointer_cast<Texture>(createProgrammaticTexture2D(name, 64, 64, TIMC_RGBA8888, pixels));
}

class ComicStripDrawingTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        // The extension lookup needs a GL context, so it is skipped when the base SetUp left gl
        // null.
        if (gl) {
            GLExtensions::fetchOESFunctions();
            ScreenCoord::sScreenSize = Vector2(1280.0f, 720.0f);
        }
    }

    void drawFrame(ComicStrip& strip, std::string const& name) {
        GraphicsGL::bindFramebuffer(0);
        GraphicsGL::setViewport(0, 0, 1280, 720);
        // Cyan differs from every colour the test expects, so an area the strip leaves unpainted
        // fails the pixel checks.
        glClearColor(0.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        GraphicsGL::setMatrixModeAndLoadIdentity(GL_MODELVIEW);
        glTranslatef(0.0f, 0.0f, -0.11f);
        batch.start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
        strip.draw(batch);
        batch.flush();
        glFinish();
        TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/comic-" + name + ".png");
    }

    // Screen pixels, y down.
    uint32_t at(int x, int y) const { return gl->pixel(x, 719 - y); }

    SpriteBatch batch;
};

} // namespace

TEST_F(ComicStripDrawingTest, PanelsAreDrawnUprightUnderTheCameraWithTheTransitionOver) {
    using TestSupport::rgba;
    ComicStrip strip;
    // StartRect shifts the camera by half a screen, to x = 1280, so the view spans 640 to 1920.
    // Screen x = 300 then shows panel 0 at 940, and x = 1000 shows panel 1 at 1640.
    strip.addPanel(panelTexture("comic-red", Color(255, 0, 0, 255)),
                   panel({{"StartRect", Property(Rect(640, 0, 1280, 720))},
                          {"EndRect", Property(Rect(0, 0, 1280, 720))},
                          {"Duration", Property(1.0f)},
                          {"Transition", Property(1)},
                          {"TransitionLength", Property(0.5f)}}));
    strip.addPanel(panelTexture("comic-blue", Color(0, 0, 255, 255)));
    strip.addPanel(panelTexture("comic-grey", Color(200, 200, 200, 255)));
    strip.handleTouch();

    // Framed half-way between the first two panels.
    drawFrame(strip, "start");
    EXPECT_EQ(rgba(255, 0, 0), at(300, 100));
    EXPECT_EQ(rgba(127, 0, 0), at(300, 600));
    EXPECT_EQ(rgba(0, 0, 255), at(1000, 100));
    EXPECT_EQ(rgba(0, 0, 127), at(1000, 600));

    // At the end of the move the first panel fills the screen, and the fade starts over it.
    for (int i = 0; i < 40; ++i) {
        strip.update(1.0f / 32.0f);
        if (strip.getTransition()) {
            break;
        }
    }
    ASSERT_NE(nullptr, strip.getTransition());
    drawFrame(strip, "moved");
    // Red sits in the lowest byte, so this mask checks that green and blue are zero. The fade has
    // barely begun, so red is slightly below 255 at the top and below 127 at the bottom.
    EXPECT_EQ(0u, at(20, 20) & 0xFFFF00u);
    EXPECT_GT(at(20, 20) & 0xFFu, 200u);
    EXPECT_EQ(0u, at(1260, 700) & 0xFFFF00u);
    EXPECT_GT(at(1260, 700) & 0xFFu, 90u);
    EXPECT_LT(at(1260, 700) & 0xFFu, 128u);

    // The fade covers the switch to the second panel.
    while (strip.getShownCount() == 1) {
        strip.update(1.0f / 32.0f);
    }
    drawFrame(strip, "covered");
    EXPECT_EQ(rgba(0, 0, 0), at(640, 360));
    // Four frames are 0.125 s, about half of the 0.25 s uncovering phase, so blue should be partly
    // back but not full.
    for (int i = 0; i < 4; ++i) {
        strip.update(1.0f / 32.0f);
    }
    drawFrame(strip, "uncovering");
    // Blue is the third byte, hence the shift by 16 below; the low 16 bits hold red and green.
    uint32_t const p = at(640, 100);
    EXPECT_EQ(0u, p & 0xFFFFu) << std::hex << p;
    EXPECT_GT((p >> 16) & 0xFFu, 40u) << std::hex << p;
    EXPECT_LT((p >> 16) & 0xFFu, 255u) << std::hex << p;
}
