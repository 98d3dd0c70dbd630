// The puppet show on the shared GL context with the built content: its file read one root
// child per step (the format's cases and the reader's bounds), its player (cue windows,
// duration, layers from depths, parallax and the camera quad at screen pixels, camera
// moves, render buffers) and the shipped intro show.
#include "Vostrel/animation/Animation.h"
#include "Vostrel/animation/AnimationManager.h"
#include "Vostrel/animation/SkeletonActor.h"
#include "Vostrel/core/Callback.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/RenderTexture2D.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/screens/Transition.h"
#include "Vostrel/sound/MediaChannelTable.h"
#include "Vostrel/sound/SoundEffectInstance.h"
#include "Vostrel/sound/SoundManager.h"
#include "platform/tvkit/TvkitTesting.h"
#include "tests/game/screens/story/PuppetShowSupport.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace Vostrel;
using ShowTest::mainCamera;
using ShowTest::show;
using Tumbel::ParallaxPuppetShow;

namespace {

// Counts the plays an element's animation manager reports.
struct PlayCounter {
    // Plays begun since the counter was registered. Tests create a new counter for each show, so
    // it starts at zero and is not reset.
    int began = 0;
    void onEvent(void* data) {
        // The callback is handed an untyped pointer, so the cast must match the parameter type
        // animation managers send. Events other than AET_BEGAN add 0, so a play that also reports
        // its end still counts once.
        began += static_cast<AnimationCallbackParameters*>(data)->mEventType == AET_BEGAN ? 1 : 0;
    }
};

// Adds three helpers to the shared show fixture: one counts plays, one looks up a camera by name,
// and one draws a show by itself and probes the pixels. Tests load a show through the fixture,
// drive it with update() and then read its state back.
class PuppetShowTest : public ShowTest::ShowFixture {
protected:
    // Counts the plays the element's animation manager reports from now on.
    static void countPlays(ParallaxPuppetShow& s, char const* element, PlayCounter& plays) {
        // The counter's address serves both as the registration's key and as the callback's
        // target, so the counter must stay in place while the show is updated. The element must
        // exist and already have an animation manager, because neither pointer is checked here.
        s.findElement(element)->mAnimationManager->registerEventCallback(
            &plays, CreateMemberCallbackPtr(plays, &PlayCounter::onEvent));
    }
    ParallaxPuppetShow::SceneCamera const& camera(ParallaxPuppetShow const& s, char const* name) {
        // at() throws for an unknown name instead of inserting an empty camera, so a misspelt name
        // fails the test. The result refers to the show's own entry, which lets a caller compare
        // its address with getMainCamera().
        return s.getSceneCameras().at(name);
    }
    // Draws the show alone over black and names the colours at the probes.
    std::vector<std::string> shot(ParallaxPuppetShow& s, std::string const& name,
                                  std::vector<std::pair<int, int>> const& probes) {
        // Binding framebuffer 0 and setting the full 1280 by 720 viewport makes a probe's
        // coordinates screen pixels, whatever target or viewport earlier drawing left behind. The
        // blend factors are those for premultiplied alpha, and the black clear is what a probe
        // reports where no piece was drawn.
        GraphicsGL::bindFramebuffer(0);
        GraphicsGL::setViewport(0, 0, 1280, 720);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        s.draw();
        return probe(name, probes);
    }
};

// Searches for a fragment inside each captured line, so a test can name just the telling words and
// leave out prefixes, paths and numbers.
bool logged(TestSupport::LogCapture const& log, std::string const& text) {
    for (std::string const& line : log.lines) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

// ---- the file -----------------------------------------------------------------------------

TEST_F(PuppetShowTest, EachRootChildIsOneStepAndTheFirstRunsInsideTheRead) {
    // The root has three children: the scene, a comment and the elements. init() reads the scene,
    // and the two updates read one child each, which shows that a comment costs a step like a
    // section does.
    ParallaxPuppetShow s;
    init(s,
         "<PuppetShow><Scene><Camera isMainCamera=\"\"/></Scene><!-- a comment --><Elements/></PuppetShow>");
    EXPECT_FALSE(s.isLoaded());
    // The count covers the whole file, not its steps: it stays at 1 while children remain and
    // drops to 0 with the last one.
    EXPECT_EQ(s.getPendingLoads(), 1);
    // The camera is there before the first update, which proves the first step ran inside init().
    // Having no name attribute, it is stored as "CAMERA".
    ASSERT_EQ(s.getSceneCameras().count("CAMERA"), 1u);
    EXPECT_TRUE(s.update(0.1f)); // the comment
    EXPECT_FALSE(s.isLoaded());
    EXPECT_TRUE(s.update(0.1f)); // "Elements", the last child: completion
    EXPECT_TRUE(s.isLoaded());
    EXPECT_EQ(s.getPendingLoads(), 0);
    // The return value changes meaning here: true while loading steps remain, false once the show
    // is loaded but nobody has called start().
    EXPECT_FALSE(s.update(0.1f)); // loaded, never started
}

TEST_F(PuppetShowTest, TheFormatsCases) {
    // One row of the table: a label for the failure trace, the sections to put inside a show, and
    // the check to run once the whole file has loaded.
    struct Case {
        char const* what;
        char const* sections;
        std::function<void(ParallaxPuppetShow&)> check;
    };
    Case const cases[] = {
        {"a camera by height at 16:9, and the default name",
         R"(<Scene><Camera name="A" height="10" aspect="16:9" pos="1 2"/><Camera height="2"/></Scene>)",
         [this](ParallaxPuppetShow& s) {
             // Only the height is given, so the width is derived from the aspect: 10 * 16 / 9 =
             // 17.777779.
             EXPECT_FLOAT_EQ(camera(s, "A").mCamera.getSize().x, 17.777779f);
             EXPECT_FLOAT_EQ(camera(s, "A").mCamera.getSize().y, 10.0f);
             EXPECT_EQ(camera(s, "A").mCamera.getPosition(), Vector2(1, 2));
             EXPECT_EQ(s.getSceneCameras().count("CAMERA"), 1u);
             // Neither camera carries isMainCamera, and the reader does not promote the first one,
             // so code that uses the main camera has to expect null.
             EXPECT_EQ(s.getMainCamera(), nullptr);
         }},
        {"a camera by width at the screen's aspect", R"(<Scene><Camera name="B" width="16"/></Scene>)",
         [this](ParallaxPuppetShow& s) { EXPECT_EQ(camera(s, "B").mCamera.getSize(), Vector2(16, 9)); }},
        {"isMainCamera counts by presence",
         R"(<Scene><Camera name="C" isMainCamera="false"/><Camera name="D"/></Scene>)",
         [this](ParallaxPuppetShow& s) {
             // The attribute's value is not looked at: "false" still makes C the main camera,
             // while D, without the attribute, is not. C also names no size, which leaves it at 0
             // by 0.
             EXPECT_EQ(s.getMainCamera(), &camera(s, "C"));
             EXPECT_EQ(camera(s, "C").mCamera.getSize(), Vector2(0, 0));
         }},
        {"a render buffer by half the screen's height at 1:1",
         R"(<Scene><RenderBuffer sizeByScreenHeightPercent="0.5" aspect="1:1"/></Scene>)",
         [](ParallaxPuppetShow& s) {
             ASSERT_TRUE(s.getRenderBuffer());
             // Half of the 720 pixel screen height is 360, and an aspect of 1:1 makes the width
             // 360 too. The texture behind it is larger, since 360 goes up to the next power of
             // two, 512.
             EXPECT_EQ(s.getRenderBuffer()->getContentSize(), Vector2(360, 360));
             EXPECT_EQ(s.getRenderBuffer()->getTextureSize(), Vector2(512, 512));
         }},
        {"element kinds by their type word",
         R"(<Elements><Element type="Camera_Quad" name="q" camera="X" quadPoints="1 2; 3 4;5 6 ;7 8"/>
            <Element type="banana" name="s"/></Elements>)",
         [](ParallaxPuppetShow& s) {
             ParallaxPuppetShow::ShowElement* quad = s.findElement("q");
             ASSERT_TRUE(quad);
             EXPECT_EQ(quad->mType, ParallaxPuppetShow::ET_CAMERA_QUAD);
             EXPECT_EQ(quad->mCameraName, "X");
             // The points are separated by semicolons, and the uneven spaces around them in the
             // text must not shift a value. Checking the first and the last point catches a slip
             // anywhere along the list.
             EXPECT_EQ(quad->mQuadPoints[0], Vector2(1, 2));
             EXPECT_EQ(quad->mQuadPoints[3], Vector2(7, 8));
             ASSERT_TRUE(s.findElement("s"));
             // An unknown type word falls back to a sprite instead of dropping the element. With
             // no image or file named, its drawable stays null, so users of mDrawable must allow
             // for that.
             EXPECT_EQ(s.findElement("s")->mType, ParallaxPuppetShow::ET_SPRITE);
             EXPECT_EQ(s.findElement("s")->mDrawable, nullptr);
             // Type words match regardless of case, as "Camera_Quad" above and "SKELETON" here
             // show.
             EXPECT_EQ(ParallaxPuppetShow::_stringToElementType("SKELETON"), ParallaxPuppetShow::ET_SKELETON);
         }},
        {"a sprite image at its texture's size, a sprite file with y turned",
         R"(<Elements><Element type="sprite" name="img" spriteImage="/Tumbel/Textures/ps_intro_sky.png" pos="1 1"/>
            <Element type="sprite" name="file" spriteFile="/Tumbel/Sprites/ps_intro_bird.xml" scale="2 3" angle="90"/>
            </Elements>)",
         [](ParallaxPuppetShow& s) {
             auto* image = static_cast<Sprite*>(s.findElement("img")->mDrawable);
             ASSERT_TRUE(image);
             // Without a size attribute the sprite takes the texture's 256 by 144, with the height
             // negated to turn y.
             EXPECT_EQ(image->getCurrentSize(), Vector2(256, -144));
             EXPECT_EQ(image->getLocalPosition2D(), Vector2(1, 1));
             auto* file = static_cast<Sprite*>(s.findElement("file")->mDrawable);
             ASSERT_TRUE(file);
             // For a sprite file the turn goes into the scale instead: "2 3" becomes (2, -3). The
             // angle is written in degrees and held in radians, so 90 becomes about 1.5707963.
             EXPECT_EQ(file->getLocalScale2D(), Vector2(2, -3));
             EXPECT_NEAR(file->getLocalAngleZ(), 1.5707963f, 1e-5f);
             EXPECT_TRUE(file->getAnimation("flap"));
         }},
        {"camera-move heights",
         R"(<CameraMoves><CameraMove time="1" cameraName="A" startPos="1 2" startHeight="5" duration="2"/>
            <CameraMove time="2" cameraName="A" startPos="0 0" endPos="3 3" duration="1"/></CameraMoves>)",
         [](ParallaxPuppetShow& s) {
             ASSERT_EQ(s.getCameraMoves().size(), 2u);
             // Moves are ordered by their time, so begin() is the one at 1 and rbegin() the one at
             // 2, independent of how the file lists them.
             ParallaxPuppetShow::CameraMove const& first = s.getCameraMoves().begin()->second;
             // Missing end values copy the start: the end position becomes (1, 2) and the end
             // height 5, so this move holds still for its two seconds.
             EXPECT_EQ(first.mEndPosition, Vector2(1, 2));
             EXPECT_EQ(first.mStartHeight, 5.0f);
             EXPECT_EQ(first.mEndHeight, 5.0f);
             ParallaxPuppetShow::CameraMove const& second = s.getCameraMoves().rbegin()->second;
             EXPECT_EQ(second.mEndPosition, Vector2(3, 3));
             // With no height given at all, both stay at -1, which marks a move that names no
             // height, as opposed to a height of 0.
             EXPECT_EQ(second.mStartHeight, -1.0f);
             EXPECT_EQ(second.mEndHeight, -1.0f);
         }},
        {"transition words; an unknown one is a fade",
         R"(<Transitions><Transition time="1" type="iris" duration="1"><Property name="pauseLength" value="0.2"/>
            </Transition><Transition time="2" type="Wipe" duration="1"/><Transition time="3" type="BLOCK" duration="1"/>
            </Transitions>)",
         [](ParallaxPuppetShow& s) {
             std::vector<unsigned int> ids;
             for (auto const& entry : s.getTransitions()) {
                 ids.push_back(entry.second.mTransitionId);
             }
             // Read in order of time: "iris" is 1, the unknown "Wipe" becomes the fade's 0, and
             // "BLOCK" is 2 despite its capitals.
             EXPECT_EQ(ids, (std::vector<unsigned int>{1, 0, 2}));
             EXPECT_EQ(s.getTransitions().begin()->second.mProperties["pauseLength"].asFloat(), 0.2f);
         }},
        {"a skeleton pause reads neither anim nor mode",
         R"(<Elements><Element type="Skeleton" name="hero" skeletonFile="/Tumbel/Skeletons/TMBHome00_tb_model00.skeleton"
            animFile="/Tumbel/Animations/TMBHome00_TMBHome00.xml" sceneName="PuppetShow"/></Elements>
            <Choreography><ElementAnimation name="a" element="hero"><SkeletonAnimation type="Pause" time="3"/>
            <SkeletonAnimation time="1"/></ElementAnimation></Choreography>)",
         [](ParallaxPuppetShow& s) {
             ParallaxPuppetShow::ShowElement* hero = s.findElement("hero");
             ASSERT_TRUE(hero && hero->mDrawable && hero->mAnimationManager);
             Animation* a = hero->mAnimationManager->getAnimation("a");
             ASSERT_TRUE(a);
             ASSERT_EQ(a->getSkeletonActorCueTrackCount(), 1u);
             // The pause is kept although it has neither anim nor mode. The second entry has no
             // type and therefore needs an anim, so it is left out and one cue remains.
             EXPECT_EQ(a->getSkeletonActorCueTrack(0)->getCueCount(), 1); // the pause; the other lacks anim
             EXPECT_EQ(a->getNodeTrackCount(), 0u);
             // The length comes from the latest cue, the pause at 3 seconds. Without a Movement
             // there is no node track to make it longer.
             EXPECT_FLOAT_EQ(a->getLength(), 3.0f);
         }},
        {"a colour is opaque whatever follows",
         R"(<ColorCues><Cue time="1" element="x" color="255 0 0 128"/></ColorCues>)",
         [](ParallaxPuppetShow& s) {
             ASSERT_EQ(s.getColorCues().size(), 1u);
             // The fourth number, 128, is ignored and alpha becomes 255, so a colour cue cannot
             // make an element translucent.
             EXPECT_EQ(s.getColorCues().begin()->second.mColor, Color(255, 0, 0, 255));
         }},
    };
    // Each case gets a new show, so no camera or element carries over. A load that fails here ends
    // the whole test, whereas an ASSERT inside a check leaves only that lambda and the loop goes
    // on.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        ParallaxPuppetShow s;
        ASSERT_TRUE(load(s, show(c.sections)));
        c.check(s);
    }
}

TEST_F(PuppetShowTest, TheReaderIsBoundedAndLogsWhatItSkips) {
    // 100,000 copies of a ten-character element make 1,000,000 bytes, just under the limit of
    // 1,048,576. The text therefore gets past the size check and reaches the limit on children,
    // which is the one this case is about.
    std::string many;
    for (int i = 0; i < 100000; ++i) {
        many += "<Element/>";
    }
    // Two sections of 3,000 pass the limit per section but together exceed the table: 3,000 from
    // the first plus 1,096 from the second give 4,096. The elements all share the name "e", so the
    // count also shows that duplicates are kept as separate entries.
    std::string valid;
    for (int i = 0; i < 3000; ++i) {
        valid += "<Element type=\"s\" name=\"e\"/>";
    }
    std::string children;
    for (int i = 0; i < 5000; ++i) {
        children += "<x/>";
    }
    // Here a row also says whether the file should load and which fragment must appear in the log.
    // Bad values, as opposed to a bad file, still load: the reader logs them and goes on with a
    // default or without the entry.
    struct Case {
        char const* what;
        std::string text;
        bool loads;
        char const* log;
        std::function<void(ParallaxPuppetShow&)> check;
    };
    // Stands in where the log and the load result say enough. An empty std::function would throw
    // when the loop calls it.
    auto const nothing = [](ParallaxPuppetShow&) {};
    // The first row hides 2 MiB of filler in a comment, so the text is valid XML and only its size
    // can be the reason for refusing it.
    Case const cases[] = {
        {"a file over 1 MiB", show("<!--" + std::string(2u << 20, 'x') + "-->"), false, "more than 1048576",
         nothing},
        {"no XML", "PuppetShow", false, "is no puppet show", nothing},
        {"another root", "<Show/>", false, "is no puppet show", nothing},
        {"a time that is no number",
         show("<CameraMoves>\n<CameraMove time=\"nan\" cameraName=\"A\" startPos=\"0 0\" "
              "duration=\"1\"/></CameraMoves>"),
         true, "test.ps:4: <CameraMove> reads its default",
         [](ParallaxPuppetShow& s) {
             // "nan" does not cost the move its place: it is kept with the default time of 0. The
             // line break in the text puts the element on a line of its own, so the number in the
             // log can be checked.
             ASSERT_EQ(s.getCameraMoves().size(), 1u);
             EXPECT_EQ(s.getCameraMoves().begin()->first, 0.0f);
         }},
        {"a depth beyond 1e6", show(R"(<Elements><Element type="s" name="e" depth="1e30"/></Elements>)"),
         true, "depth", [](ParallaxPuppetShow& s) { EXPECT_EQ(s.findElement("e")->mDepth, 0.0f); }},
        {"an aspect of 1:0", show(R"(<Scene><Camera name="A" height="10" aspect="1:0"/></Scene>)"), true,
         "aspect",
         [this](ParallaxPuppetShow& s) { EXPECT_FLOAT_EQ(camera(s, "A").mCamera.getSize().x, 17.777779f); }},
        {"five quad points",
         show(
             R"(<Elements><Element type="camera_quad" name="q" camera="A" quadPoints="1 1;2 2;3 3;4 4;5 5"/></Elements>)"),
         true, "exactly four",
         [](ParallaxPuppetShow& s) {
             // Five points are not cut down to the first four. The whole list is refused and the
             // quad keeps four points at zero.
             for (Vector2 const& p : s.findElement("q")->mQuadPoints) {
                 EXPECT_EQ(p, Vector2(0, 0));
             }
         }},
        {"a required attribute missing", show(R"(<Elements><Element type="sprite"/></Elements>)"), true,
         "lacks \"name\"", [](ParallaxPuppetShow& s) { EXPECT_TRUE(s.getElements().empty()); }},
        {"100,000 elements in one section", show("<Elements>" + many + "</Elements>"), true,
         "too many children", [](ParallaxPuppetShow& s) { EXPECT_TRUE(s.getElements().empty()); }},
        {"6,000 elements in two sections fill the table",
         show("<Elements>" + valid + "</Elements><Elements>" + valid + "</Elements>"), true, "table is full",
         [](ParallaxPuppetShow& s) { EXPECT_EQ(s.getElements().size(), 4096u); }},
        {"5,000 root children", show(children), true, "the root has more children", nothing},
        {"a render buffer far too large",
         show(R"(<Scene><RenderBuffer sizeByScreenWidthPercent="1e5"/></Scene>)"), true,
         "is made 2048 by 2048",
         [](ParallaxPuppetShow& s) {
             // A factor of 1e5 on a 1280 pixel width asks for 128,000,000 pixels, so both sides
             // are held at 2048.
             EXPECT_EQ(s.getRenderBuffer()->getContentSize(), Vector2(2048, 2048));
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // The capture has to exist before the load, since the messages checked below are written
        // while the file is being read.
        TestSupport::LogCapture log;
        ParallaxPuppetShow s;
        EXPECT_EQ(load(s, c.text), c.loads);
        // Failure is a state of its own: a file that loads with skipped parts must not report it.
        EXPECT_EQ(s.hasLoadFailed(), !c.loads);
        EXPECT_TRUE(logged(log, c.log));
        c.check(s);
        // A show that never loads still answers every frame and draws nothing.
        EXPECT_TRUE(s.update(0.1f) || c.loads);
        // Drawing comes after the check on purpose, so it runs on whatever the reader left: null
        // drawables, cameras without size, or nothing at all.
        s.draw();
    }

    // A file that is not there fails the same way.
    ParallaxPuppetShow missing;
    missing.init("/PuppetShows/none.ps");
    // The failure is already known when init() returns, with no update needed.
    EXPECT_TRUE(missing.hasLoadFailed());
    // A failed show answers true, as a loading one does, and not the false of a show that has
    // ended. A caller that waits for false would wait on, so it has to ask hasLoadFailed().
    EXPECT_TRUE(missing.update(0.1f));
}

// ---- the player ---------------------------------------------------------------------------

TEST_F(PuppetShowTest, CueWindowsAnimationCuesAreClosedTheOthersOpen) {
    // Builds a show in which five kinds of cue share one time, so any difference in when they fire
    // comes from the kind alone. The movement starts and ends at the origin, which leaves the
    // sprite in place while its play is counted.
    auto const text = [](char const* time) {
        std::string const t = std::string("time=\"") + time + "\"";
        return show(
            mainCamera() +
            R"(<Elements><Element type="sprite" name="s" spriteImage="/Tumbel/Textures/white.png" size="1 -1"/></Elements>
            <Choreography><ElementAnimation name="a" element="s"><Movement time="0" startPos="0 0" endPos="0 0" duration="1"/></ElementAnimation></Choreography>
            <AnimationCues><Cue )" +
            t + R"( element="s" name="a"/></AnimationCues>
            <ColorCues><Cue )" +
            t + R"( element="s" color="255 0 0"/></ColorCues>
            <VisibilityCues><Cue )" +
            t + R"( element="s" visible="false"/></VisibilityCues>
            <CameraMoves><CameraMove )" +
            t + R"( cameraName="MAIN" startPos="5 5" duration="1"/></CameraMoves>
            <Transitions><Transition )" +
            t + R"( type="fade" duration="1"/></Transitions>)");
    };
    {
        SCOPED_TRACE("at time 0 only the animation cue fires");
        ParallaxPuppetShow s;
        ASSERT_TRUE(load(s, text("0")));
        PlayCounter plays;
        countPlays(s, "s", plays);
        s.start();
        // The update covers 0 to 0.25. Animation cues include the start of that window, so the one
        // at 0 fires; the others take only times after the start, so theirs at 0 is passed over
        // for good.
        EXPECT_TRUE(s.update(0.25f));
        EXPECT_EQ(plays.began, 1);
        auto* sprite = static_cast<Sprite*>(s.findElement("s")->mDrawable);
        EXPECT_EQ(sprite->getTint(), Color::White);
        EXPECT_TRUE(s.findElement("s")->mVisible);
        EXPECT_EQ(s.getTransition(), nullptr);
        EXPECT_EQ(s.getMainCamera()->mCamera.getPosition(), Vector2(0, 0));
    }
    {
        SCOPED_TRACE("a cue at the end time of an update");
        ParallaxPuppetShow s;
        ASSERT_TRUE(load(s, text("0.5")));
        PlayCounter plays;
        countPlays(s, "s", plays);
        auto* sprite = static_cast<Sprite*>(s.findElement("s")->mDrawable);
        s.start();
        s.update(0.25f);
        EXPECT_EQ(plays.began, 0);
        // 0.25 is exact in binary, so two updates sum to exactly 0.5 and the cue truly lies on the
        // boundary. With a step such as 0.1, rounding would decide which side it falls on.
        s.update(0.25f); // reaches 0.5 exactly: everything fires
        EXPECT_EQ(plays.began, 1);
        EXPECT_EQ(sprite->getTint(), Color(255, 0, 0, 255));
        EXPECT_FALSE(s.findElement("s")->mVisible);
        EXPECT_NE(s.getTransition(), nullptr);
        // Puts the tint back so that a second run of the colour cue would show as red below.
        sprite->setTint(Color::White);
        s.update(0.25f); // from 0.5: only the animation cue again
        // The cue at 0.5 belongs to two windows, 0.25 to 0.5 and 0.5 to 0.75, both closed for
        // animation cues, so it plays twice.
        EXPECT_EQ(plays.began, 2);
        EXPECT_EQ(sprite->getTint(), Color::White);
    }
}

TEST_F(PuppetShowTest, ADurationEndsTheShowAfterTheTimePassesIt) {
    // The fake goes in first, then the sound manager and the channel table are reset, so that the
    // manager initialised next makes its media calls on the fake, where the test can count them.
    tvkit::testing::FakePlatform fake;
    SoundManager::teardown();
    MediaChannelTable::reset();
    ASSERT_TRUE(SoundManager::getInstancePtr()->init("/Tumbel/Audio/sounds.xml", 16000));
    // Keeps a shared reference to the instance, which arrives through the callback's parameters
    // and not as a return value. The assertion after the request relies on the callback having run
    // before newSoundFromGroup() returns.
    struct Keep {
        SharedPtr<SoundEffectInstance> instance;
        void got(void* data) {
            instance = static_cast<SoundManager::SoundEffectInstanceLoadedParameters*>(data)->mInstance;
        }
    } soundtrack;
    SoundManager::getInstancePtr()->newSoundFromGroup(300, CreateMemberCallbackPtr(soundtrack, &Keep::got),
                                                      PropertyList());
    ASSERT_TRUE(soundtrack.instance);

    auto const stops = [&] {
        int n = 0;
        for (std::string const& call : fake.callLog()) {
            // rfind() with position 0 can match only at the start of the text, so this counts
            // calls by their prefix, whatever arguments follow.
            n += call.rfind("TVKIT_MEDIA_Stop", 0) == 0 ? 1 : 0;
        }
        return n;
    };
    // Only a positive duration ends a show; 0 and -1 both mean that it plays on without end.
    for (char const* duration : {"10", "0", "-1"}) {
        SCOPED_TRACE(duration);
        ParallaxPuppetShow s;
        ASSERT_TRUE(load(s, show(std::string("<Scene><Duration value=\"") + duration + "\"/></Scene>")));
        s.setSoundtrack(soundtrack.instance);
        s.start();
        EXPECT_EQ(soundtrack.instance->getState(), SoundEffectInstance::ES_Playing);
        // Cleared after start(), so that media calls made by loading or starting are not counted
        // as the end of the show.
        fake.clearCalls();
        for (int i = 0; i < 4; ++i) {
            // Four steps of 2.5 add up to exactly 10.0, and the show is still playing: it ends
            // when the time is greater than the duration, not equal to it.
            EXPECT_TRUE(s.update(2.5f)); // up to exactly 10.0: plays on
        }
        EXPECT_TRUE(s.isPlaying());
        EXPECT_EQ(stops(), 0);
        // The fifth step reaches 12.5. The update that ends the show still returns true and the
        // next one returns false, so a caller sees the end one frame late.
        EXPECT_TRUE(s.update(2.5f)); // past 10: the end, still true
        if (std::string(duration) == "10") {
            EXPECT_FALSE(s.isPlaying());
            EXPECT_EQ(stops(), 1);
            EXPECT_FALSE(s.update(2.5f));
            EXPECT_FALSE(s.update(2.5f));
        } else {
            EXPECT_TRUE(s.isPlaying());
            EXPECT_TRUE(s.update(100.0f));
        }
        // The three rounds share one instance, so it is stopped here to let the next start() play
        // it afresh.
        soundtrack.instance->stop();
    }
    // The test gives up its reference before the manager goes, then clears the manager and the
    // table so that the next test does not meet state built on this fake.
    soundtrack.instance = SharedPtr<SoundEffectInstance>();
    SoundManager::teardown();
    MediaChannelTable::reset();
}

TEST_F(PuppetShowTest, LayersComeFromDepthsShiftedByTheDeepestOne) {
    struct Case {
        std::vector<float> depths;
        std::vector<int> biases;
        std::vector<int> layers;
    };
    // The layers work out as 100 times the shifted depth plus the bias, the shift being the whole
    // units of the most negative depth. For -2.5 and 1.0 the shift is 2, giving -50 and 300; for
    // -0.5 it is 0. A depth of 0.333 is cut to 33. The last row takes the extremes, 2,000,000 *
    // 100 = 200,000,000, which still fits an int.
    Case const cases[] = {
        {{-0.5f, 0.0f, 1.25f}, {0, 0, 0}, {-50, 0, 125}},
        {{-2.5f, 1.0f}, {0, 0}, {-50, 300}},
        {{0.333f, 0.0f}, {0, 5}, {33, 5}},
        {{-1e6f, 1e6f}, {1000000, 0}, {1000000, 200000000}},
    };
    for (Case const& c : cases) {
        std::string elements = "<Elements>";
        for (size_t i = 0; i < c.depths.size(); ++i) {
            // Names are built from the index so that the loop below can find each element again
            // and compare it with its own expected layer.
            elements += "<Element type=\"sprite\" name=\"e" + std::to_string(i) +
                        "\" spriteImage=\"/Tumbel/Textures/white.png\" depth=\"" +
                        std::to_string(c.depths[i]) + "\" layer_bias=\"" + std::to_string(c.biases[i]) +
                        "\"/>";
        }
        ParallaxPuppetShow s;
        ASSERT_TRUE(load(s, show(elements + "</Elements>")));
        for (size_t i = 0; i < c.depths.size(); ++i) {
            SCOPED_TRACE(c.depths[i]);
            EXPECT_EQ(s.findElement("e" + std::to_string(i))->mDrawable->getLayer(), c.layers[i]);
        }
    }
}

TEST_F(PuppetShowTest, PiecesMoveByTheirDepthAndTheQuadShowsTheOtherCamerasPicture) {
    ParallaxPuppetShow s;
    ASSERT_TRUE(load(s, ShowTest::parallaxShow()));
    EXPECT_EQ(shot(s, "puppet-show-still", ShowTest::stillProbes()), ShowTest::stillColours());
    // Parallax applies only while drawing: after the picture is taken, the pieces are back at the
    // positions from the file. If the shift were left in place, it would add up from frame to
    // frame.
    EXPECT_EQ(s.findElement("a_far")->mDrawable->getLocalPosition2D(), Vector2(0, 2.5f));
    EXPECT_EQ(s.findElement("c_near")->mDrawable->getLocalPosition2D(), Vector2(0, -2.5f));
    ASSERT_TRUE(s.getMainCamera()->mCamera.setPosition(ShowTest::panned()));
    EXPECT_EQ(shot(s, "puppet-show-panned", ShowTest::pannedProbes()), ShowTest::pannedColours());

    // A piece at (10, 0): at depth 0.5 before a camera at (0, 0) it shows at (15, 0); at
    // depth -1 it stays at the camera's centre wherever that is. A view 20 units high: 36
    // pixels a unit.
    struct Case {
        char const* depth;
        Vector2 camera;
        int x;     // where the piece shows
        int empty; // where it stands in the world
    };
    // The shown place is p + depth * (p - camera). At depth 0.5 that is 10 + 0.5 * 10 = 15, or
    // pixel 1180. At depth -1 with the camera at 3 it is 10 - 7 = 3, the camera itself, so pixel
    // 640. The piece is 2 units or 72 pixels wide, too narrow to reach the second probe.
    for (Case const& c : {Case{"0.5", Vector2(0, 0), 640 + 15 * 36, 640 + 10 * 36},
                          Case{"-1", Vector2(3, 0), 640, 640 + 7 * 36}}) {
        SCOPED_TRACE(c.depth);
        ParallaxPuppetShow one;
        ASSERT_TRUE(load(
            one,
            show(mainCamera(20.0f) +
                 R"(<Elements><Element type="sprite" name="s" spriteImage="/Tumbel/Textures/Cutscene-3.png"
            pos="10 0" size="2 -2" depth=")" +
                 c.depth + R"("/></Elements>)")));
        ASSERT_TRUE(one.getMainCamera()->mCamera.setPosition(c.camera));
        EXPECT_EQ(shot(one, std::string("puppet-show-depth") + c.depth, {{c.x, 360}, {c.empty, 360}}),
                  (std::vector<std::string>{"yellow", "black"}));
        EXPECT_EQ(one.findElement("s")->mDrawable->getLocalPosition2D(), Vector2(10, 0));
    }
}

TEST_F(PuppetShowTest, CameraMovesSizeByHeightAtTheCamerasOwnAspect) {
    ParallaxPuppetShow s;
    ASSERT_TRUE(load(s, show(R"(<Scene><Camera name="V" size="16 9"/><Camera name="Z"/></Scene>
        <CameraMoves><CameraMove time="0.1" cameraName="V" startPos="1 1" startHeight="4" duration="1"/>
        <CameraMove time="0.1" cameraName="Z" startPos="1 1" startHeight="4" duration="1"/>
        <CameraMove time="0.1" cameraName="nobody" startPos="1 1" duration="1"/></CameraMoves>)")));
    // The moves start at 0.1 and not at 0, because a camera move at exactly 0 lies outside the
    // first update's window. The one for "nobody" must pass without disturbing the other two.
    s.start();
    s.update(0.25f);
    Camera const& v = camera(s, "V").mCamera;
    // The new width keeps the camera's own 16 by 9 shape: 4 * 16 / 9 = 7.111111. With equal start
    // and end heights and positions, it does not matter how far into the move the update lands.
    EXPECT_NEAR(v.getSize().x, 7.111111f, 1e-4f);
    EXPECT_NEAR(v.getSize().y, 4.0f, 1e-4f);
    EXPECT_EQ(v.getPosition(), Vector2(1, 1));
    // A camera without height keeps its size.
    EXPECT_EQ(camera(s, "Z").mCamera.getSize(), Vector2(0, 0));
}

TEST_F(PuppetShowTest, AStartBeforeLoadingPlaysFromZeroOnceLoadedAndAStartRestarts) {
    ParallaxPuppetShow s;
    init(s, show(mainCamera() + "\n<Elements/>\n<Elements/>"));
    ASSERT_FALSE(s.isLoaded());
    // A start during loading is remembered, not refused: the pending flag is set, and playing
    // begins with the step that completes the file.
    s.start();
    EXPECT_TRUE(s.isStartPending());
    EXPECT_FALSE(s.isPlaying());
    // The limit of 20 turns a loader that never finishes into a failed assertion instead of an
    // endless loop.
    for (int i = 0; i < 20 && !s.isLoaded(); ++i) {
        EXPECT_TRUE(s.update(5.0f));
    }
    ASSERT_TRUE(s.isLoaded());
    EXPECT_TRUE(s.isPlaying());
    EXPECT_FALSE(s.isStartPending());
    // The 5 second updates spent on loading are not counted, so slow loading cannot skip the
    // beginning of the show.
    EXPECT_EQ(s.getShowTime(), 0.0f);
    s.update(1.0f);
    EXPECT_EQ(s.getShowTime(), 1.0f);
    s.pause(); // the soundtrack only
    s.update(1.0f);
    EXPECT_EQ(s.getShowTime(), 2.0f);
    s.start();
    EXPECT_EQ(s.getShowTime(), 0.0f);
}

TEST_F(PuppetShowTest, RenderBuffersAndTheQuadsViewport) {
    {
        ParallaxPuppetShow s;
        ASSERT_TRUE(load(s, show("<Elements/>")));
        // This show asked for no render buffer, yet recreating the context gives it one of 512 by
        // 512.
        s.recreateGraphicsContext();
        ASSERT_TRUE(s.getRenderBuffer());
        EXPECT_EQ(s.getRenderBuffer()->getContentSize(), Vector2(512, 512));
    }
    {
        ParallaxPuppetShow s;
        ASSERT_TRUE(load(s, show("<Scene><RenderBuffer/></Scene>")));
        // Without attributes the buffer takes the screen's 1280 by 720, held in a texture rounded
        // up to 2048 by 1024.
        EXPECT_EQ(s.getRenderBuffer()->getContentSize(), Vector2(1280, 720));
        EXPECT_EQ(s.getRenderBuffer()->getTextureSize(), Vector2(2048, 1024));
        s.recreateGraphicsContext();
        // Recreating starts from the texture's size, not the content's, so the content grows from
        // 1280 by 720 to 2048 by 1024. Code that uses the content size must read it again
        // afterwards.
        EXPECT_EQ(s.getRenderBuffer()->getContentSize(), Vector2(2048, 1024));
    }
    int width = 0;
    int height = 0;
    Vector2 uvs[4];
    // Fits the largest area of the camera's shape into the buffer. A 16 by 9 view fills the width
    // of 512 and needs 512 * 9 / 16 = 288 rows, so v runs up to 288 / 512 = 0.5625. The corners
    // come as a top pair, then a bottom pair, left before right.
    ASSERT_TRUE(
        ParallaxPuppetShow::_virtualCameraViewport(Vector2(512, 512), Vector2(16, 9), width, height, uvs));
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 288);
    EXPECT_EQ(uvs[0], Vector2(0, 0.5625f));
    EXPECT_EQ(uvs[1], Vector2(1, 0.5625f));
    EXPECT_EQ(uvs[2], Vector2(0, 0));
    EXPECT_EQ(uvs[3], Vector2(1, 0));
    // A tall view fills the buffer's height instead; a view without height shows nothing.
    ASSERT_TRUE(
        ParallaxPuppetShow::_virtualCameraViewport(Vector2(512, 256), Vector2(1, 1), width, height, uvs));
    // A square view is limited by the buffer's 256 rows, so half of its 512 columns stay unused.
    EXPECT_EQ(width, 256);
    EXPECT_EQ(height, 256);
    EXPECT_FALSE(
        ParallaxPuppetShow::_virtualCameraViewport(Vector2(512, 512), Vector2(16, 0), width, height, uvs));
}

TEST_F(PuppetShowTest, CameraCurvesWithoutKeysPastZeroDoNotHoldTheShow) {
    // This curve exists but has a single key at 0, so it has no length; the other path is left
    // without a file. Both must end the same way.
    files.put("/Tumbel/Curves/still.xml",
              "<Curve type=\"linear\"><Keys><Key position=\"0\" value=\"3\"/></Keys></Curve>");
    for (char const* curve : {"/Tumbel/Curves/missing.xml", "/Tumbel/Curves/still.xml"}) {
        SCOPED_TRACE(curve);
        TestSupport::LogCapture log;
        ParallaxPuppetShow s;
        std::string const path(curve);
        ASSERT_TRUE(load(s, show(mainCamera() + "<Scene><CameraCurves pos_x=\"" + path + "\" pos_y=\"" +
                                 path + "\" height=\"" + path + "\"/></Scene>")));
        // With no animation made, the show has nothing of zero length to wait for, and the curve's
        // value of 3 is not applied either: the camera stays at the origin below.
        EXPECT_EQ(s.getMainCamera()->mAnimationManager, nullptr);
        EXPECT_TRUE(logged(log, "the camera curves hold no key past 0"));
        s.start();
        EXPECT_TRUE(s.update(0.5f));
        EXPECT_EQ(s.getMainCamera()->mCamera.getPosition(), Vector2(0, 0));
    }
    // Camera curves before any main camera are skipped.
    ParallaxPuppetShow early;
    // Order within the scene matters: the curves are read before any camera is the main one, and
    // they are not kept for the camera that follows.
    ASSERT_TRUE(load(
        early,
        show(R"(<Scene><CameraCurves pos_x="a" pos_y="b" height="c"/><Camera isMainCamera="1"/></Scene>)")));
    EXPECT_EQ(early.getMainCamera()->mAnimationManager, nullptr);
}

// ---- the shipped intro ----------------------------------------------------------------------

TEST_F(PuppetShowTest, TheIntroShowUsesEverySectionAndPlaysFifteenSeconds) {
    ParallaxPuppetShow s;
    s.init("/PuppetShows/intro_01.ps");
    for (int i = 0; i < 100 && !s.isLoaded(); ++i) {
        // An update of 0 seconds still reads one root child, so loading moves on without any show
        // time passing.
        s.update(0.0f);
    }
    ASSERT_TRUE(s.isLoaded());
    ASSERT_EQ(s.getSceneCameras().size(), 2u);
    ASSERT_TRUE(s.getMainCamera());
    ASSERT_TRUE(s.getMainCamera()->mAnimationManager); // its curves reach past 0
    EXPECT_FLOAT_EQ(s.getMainCamera()->mAnimationManager->getAnimation("CAMERA")->getLength(), 15.0f);
    ASSERT_TRUE(s.getRenderBuffer());
    EXPECT_EQ(s.getDuration(), 15.0f);
    EXPECT_EQ(s.getElements().size(), 8u);
    for (auto const& entry : s.getElements()) {
        SCOPED_TRACE(entry.first);
        // The two sides must agree for each element: a camera quad has no drawable of its own, and
        // the rest must have found their image, sprite file or skeleton.
        EXPECT_EQ(entry.second.mDrawable != nullptr,
                  entry.second.mType != ParallaxPuppetShow::ET_CAMERA_QUAD);
    }
    ParallaxPuppetShow::ShowElement* hero = s.findElement("40_hero");
    ASSERT_TRUE(hero && hero->mSkeletonActor);
    EXPECT_TRUE(hero->mSkeletonActor->animationExists("PuppetShow_Hello"));
    {
        // An armature animation's events run the actions of the first actor animation made
        // from it, so each animation with actions must come first among those sharing its
        // armature, or its actions (the greeting's voice line) never run.
        Vostrel::SkeletonActor const& actor = *hero->mSkeletonActor;
        // The two lists run in parallel: entry i of the armatures belongs to animation i, and
        // several animations may name the same armature.
        std::vector<std::string> const& names = actor.getAnimationNames();
        std::vector<std::string> const& armatures = actor.getArmatureNames();
        for (size_t i = 0; i < names.size(); ++i) {
            size_t actions = 0;
            for (auto const& event : actor.getAnimationData().at(names[i]).mEventActions) {
                actions += event.second.size();
            }
            if (actions == 0) {
                continue;
            }
            // find() cannot miss, since armatures[i] is itself in the list; at worst it returns i.
            size_t const first =
                size_t(std::find(armatures.begin(), armatures.end(), armatures[i]) - armatures.begin());
            EXPECT_EQ(names[first], names[i]) << "armature " << armatures[i];
        }
    }
    EXPECT_EQ(s.getCameraMoves().size(), 2u);
    EXPECT_EQ(s.getTransitions().size(), 1u);
    EXPECT_EQ(s.getAnimationCues().size(), 2u);
    EXPECT_EQ(s.getColorCues().size(), 2u);
    EXPECT_EQ(s.getVisibilityCues().size(), 4u);

    s.start();
    float const dt = 1.0f / 30.0f;
    int frames = 0;
    bool quadShown = false;
    // The frame limit of 600, or 20 seconds, stops the loop if the show does not end by itself.
    // update() comes first in the condition, so the call that returns false is not counted as a
    // frame.
    while (s.update(dt) && frames < 30 * 20) {
        ++frames;
        if (frames == 30 * 7) {
            // The main camera follows its curves: centred on the stage at 7 s, 9 units high.
            Camera const& main = s.getMainCamera()->mCamera;
            EXPECT_NEAR(main.getPosition().x, 0.0f, 0.01f);
            EXPECT_NEAR(main.getSize().y, 9.0f, 0.01f);
            EXPECT_NEAR(main.getSize().x, 16.0f, 0.02f);
        }
        if (frames == 30 * 6) {
            // Mid-show, the close-up shown: nothing of it draws the error texture.
            quadShown = s.findElement("60_closeup")->mVisible;
            // No probes are passed: the call is made for its drawing, and the whole screen is read
            // back afterwards.
            shot(s, "puppet-show-intro", {});
            std::vector<uint8_t> const pixels = gl->readPixels(0, 0, 1280, 720);
            int error = 0;
            // Four bytes make a pixel, red first, and the i + 3 bound keeps the last read inside
            // the buffer.
            for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
                // The texture manager's error checker (255, 26, 85) / (255, 25, 255).
                error +=
                    pixels[i] == 255 && pixels[i + 1] < 30 && (pixels[i + 2] == 85 || pixels[i + 2] == 255);
            }
            EXPECT_EQ(error, 0);
        }
    }
    // Starts out false and is set at frame 180, so this also fails if the show ends before 6
    // seconds and the pixel check never ran.
    EXPECT_TRUE(quadShown);
    // 15 s of show time, at 30 frames a second.
    EXPECT_NEAR(frames, 450, 2);
    EXPECT_FALSE(s.isPlaying());
}
