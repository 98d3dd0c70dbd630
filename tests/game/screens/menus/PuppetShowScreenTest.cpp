// The puppet-show screen pushed through the game's factory on the real screen stack with
// the built content and the navigation database fixture; the screens it leaves for (the
// gameplay screen, the episode select, the sandbox level select) come from a recording
// loader. Show files of the tests are served from memory.
#include "Vostrel/graphics/FontManager.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/sound/MediaChannelTable.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "game/screens/menus/Screen_PuppetShow.h"
#include "game/settings/GameSettings.h"
#include "platform/tvkit/TvkitTesting.h"
#include "tests/game/screens/RecordingGameScreens.h"
#include "tests/game/screens/story/PuppetShowSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vostrel;
using Tumbel::GameSettings;
using Tumbel::Screen_PuppetShow;

namespace {

// Plays shows on the puppet-show screen and checks what is visible meanwhile and which screen
// follows. A test pushes the screen with a show file among its properties, steps ScreenManager
// until the show plays, then lets time pass or sends taps and back presses. Leaving is only
// requested by the screen; the stack is read after flushScreenChanges() has carried it out. The
// level settings and the sound manager are shared by the whole process, so SetUp prepares them and
// TearDown puts them back for the next test.
class PuppetShowScreenTest : public ShowTest::ShowFixture {
protected:
    void SetUp() override {
        ShowFixture::SetUp();
        ASSERT_TRUE(mStack.open(mFolder.path(), {Tumbel::SCREEN_PUPPET_SHOW}));
        GameSettings::currentLevelPackName = "LP_ONE";
        SoundManager::teardown();
        MediaChannelTable::reset();
        // Initialised only after the teardown and the channel reset, so that no group or channel
        // from an earlier test is still in use.
        ASSERT_TRUE(SoundManager::getInstancePtr()->init("/Tumbel/Audio/sounds.xml", 16000));
    }
    void TearDown() override {
        // The stack closes first because a screen frees its sound group on exit and needs the
        // sound manager for that. The base fixture goes last, after everything built on top of it.
        mStack.close();
        SoundManager::teardown();
        MediaChannelTable::reset();
        GameSettings::currentLevelPackName.clear();
        // These two settings decide where the end of a show leads. Left set, they would send the
        // next test's show to a level instead of the episode select.
        GameSettings::mAtPreoff = false;
        GameSettings::mLevelAfterPreoff.clear();
        ShowFixture::TearDown();
    }

    Screen_PuppetShow* push(PropertyList const& properties) {
        return dynamic_cast<Screen_PuppetShow*>(
            TestScreens::RecordingStack::push(Tumbel::SCREEN_PUPPET_SHOW, properties));
    }
    // The intro show, or a show file served from memory.
    Screen_PuppetShow* pushShow(std::string const& text = std::string(),
                                PropertyList properties = PropertyList()) {
        // An empty text selects the intro show; any other text is stored as a file first, so that
        // the screen finds it when it is pushed.
        std::string path = Screen_PuppetShow::kIntroShow;
        if (!text.empty()) {
            path = "/PuppetShows/screen_test.ps";
            files.put(path, text);
        }
        // The properties came in by value, so the caller's list stays as it was. A show file the
        // caller had put in is overwritten here.
        properties["PuppetShowFile"] = path;
        return push(properties);
    }
    // Frames of dt until the show plays (its loading takes a step a frame).
    void untilPlaying(Screen_PuppetShow* screen, float dt) {
        // The bound of 200 frames turns a show that never starts into a failed check instead of an
        // endless loop. The loop stops on the first playing frame, where the show time is still 0.
        for (int i = 0; i < 200 && !screen->getShow().isPlaying(); ++i) {
            ScreenManager::update(dt);
        }
        // A fatal check in a helper returns from the helper only; the calling test carries on
        // after the failure.
        ASSERT_TRUE(screen->getShow().isPlaying());
    }
    void tap() { TestScreens::RecordingStack::tap(Vector2(0.5f, 0.5f), 1.0f / 30.0f, 4); }
    std::vector<unsigned int> stack() const { return TestScreens::RecordingStack::names(); }
    size_t made(unsigned int id) const { return mStack.made(id); }
    TestScreens::RecordingTQScreen* top() { return TestScreens::RecordingStack::top(); }

    // Declared before the stack, which is opened on this folder's path: members are destroyed in
    // reverse order, so the folder outlives the stack.
    DbTest::ScratchFolder mFolder;
    tvkit::testing::FakePlatform fake;
    TestScreens::RecordingStack mStack;
};

} // namespace

TEST_F(PuppetShowScreenTest, TheTitleFadesInStaysAndGoes) {
    PropertyList properties;
    properties["TitleText"] = "The Stage";
    Screen_PuppetShow* screen = pushShow(std::string(), properties);
    ASSERT_TRUE(screen);
    auto* title =
        dynamic_cast<Widget_Label*>(screen->getWidgetManager()->getWidget(Screen_PuppetShow::kTitleLabelId));
    ASSERT_TRUE(title);
    EXPECT_TRUE(title->isVisible());
    EXPECT_EQ(title->getText(), "The Stage");
    // Quarter seconds are exact in binary, so the show time later meets each step's time exactly
    // instead of landing just beside it.
    untilPlaying(screen, 0.25f);
    EXPECT_EQ(screen->getShow().getShowTime(), 0.0f);
    struct Step {
        float time;
        int alpha; // -1: hidden
    };
    // The title takes half a second to fade in, holds until 2.5 and takes half a second to fade
    // out. Half way, 0.5 * 255 = 127.5 is cut to 127. From 3.0 on the label is hidden, not merely
    // drawn with alpha 0.
    Step const steps[] = {{0.25f, 127}, {0.5f, 255}, {2.5f, 255}, {2.75f, 127}, {3.0f, -1}, {4.0f, -1}};
    for (Step const& step : steps) {
        while (screen->getShow().getShowTime() < step.time) {
            ScreenManager::update(0.25f);
        }
        SCOPED_TRACE(step.time);
        if (step.alpha < 0) {
            EXPECT_FALSE(title->isVisible());
        } else {
            EXPECT_TRUE(title->isVisible());
            // The fade scales all four channels together, so a half-faded white is 127 in each and
            // not white with a lower alpha.
            EXPECT_EQ(title->mTextColor, Color(step.alpha, step.alpha, step.alpha, step.alpha));
        }
    }
}

TEST_F(PuppetShowScreenTest, TheFirstTapShowsTheHintASecondWithinItSkips) {
    Screen_PuppetShow* screen = pushShow();
    ASSERT_TRUE(screen);
    Widget* hint = screen->getWidgetManager()->getWidget(Screen_PuppetShow::kSkipHintId);
    ASSERT_TRUE(hint);
    EXPECT_FALSE(hint->isVisible());
    tap();
    EXPECT_TRUE(hint->isVisible());
    // The hint stays for about two seconds; a little of that may already have run off during the
    // tap's own frames.
    EXPECT_GT(screen->getSkipHintTimer(), 1.9f);
    // Expired: the next tap shows the hint again.
    for (int i = 0; i < 70; ++i) {
        // 70 frames of 1/30 s make about 2.33 seconds, which is longer than the hint stays, so its
        // timer has dropped below zero.
        ScreenManager::update(1.0f / 30.0f);
    }
    EXPECT_FALSE(hint->isVisible());
    EXPECT_LT(screen->getSkipHintTimer(), 0.0f);
    tap();
    EXPECT_TRUE(hint->isVisible());
    // The tap after the expiry counts as a first tap again and must not skip, so the screen is
    // still on top.
    EXPECT_EQ(ScreenManager::peekTop(), screen);
    tap();
    // Read before the flush, which takes the screen off the stack; the pointer is not used after
    // that.
    EXPECT_TRUE(screen->isShowEnded());
    TestScreens::flushScreenChanges();
    EXPECT_EQ(stack(), std::vector<unsigned int>{Tumbel::SCREEN_WORLD_SELECT_V2});
    EXPECT_EQ(made(Tumbel::SCREEN_WORLD_SELECT_V2), 1u);
}

TEST_F(PuppetShowScreenTest, TheEndOfTheShowLeadsToTheLevelItIntroducesOrTheEpisodeSelect) {
    for (bool intro : {true, false}) {
        SCOPED_TRACE(intro);
        // Both settings are in place before the push, since the screen already knows whether a
        // level follows right after it.
        GameSettings::mAtPreoff = intro;
        GameSettings::mLevelAfterPreoff = intro ? "one_2" : "";
        Screen_PuppetShow* screen = pushShow();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->playsLevelAfter(), intro);
        untilPlaying(screen, 0.1f);
        for (int i = 0; i < 10 && !screen->isShowEnded(); ++i) {
            // Ten updates of two seconds allow up to 20 seconds of show, and the loop stops as
            // soon as the show has ended.
            ScreenManager::update(2.0f);
        }
        EXPECT_TRUE(screen->isShowEnded());
        TestScreens::flushScreenChanges();
        ASSERT_TRUE(top());
        // The next screen replaces the show instead of covering it.
        EXPECT_EQ(ScreenManager::getScreenCount(), 1);
        if (intro) {
            EXPECT_EQ(top()->getName(), Tumbel::SCREEN_GAME);
            // The setting holds the bare level name and the screen appends the extension: "one_2"
            // becomes "one_2.png".
            EXPECT_EQ(top()->properties["Level"].asString(), "one_2.png");
            // The flag is used up by starting the level, so a later show does not lead there
            // again.
            EXPECT_FALSE(GameSettings::mAtPreoff);
        } else {
            EXPECT_EQ(top()->getName(), Tumbel::SCREEN_WORLD_SELECT_V2);
        }
        TestScreens::RecordingStack::popAll();
    }
}

TEST_F(PuppetShowScreenTest, AMissingOrBrokenShowLeadsToTheEpisodeSelect) {
    struct Case {
        char const* what;
        PropertyList properties;
    };
    // Neither element is closed, so the file exists but does not parse, unlike the first case,
    // where there is no file at all.
    files.put("/PuppetShows/broken.ps", "<PuppetShow><Scene>");
    PropertyList missing;
    missing["PuppetShowFile"] = "/PuppetShows/none.ps";
    PropertyList broken;
    broken["PuppetShowFile"] = "/PuppetShows/broken.ps";
    Case const cases[] = {{"missing", missing}, {"broken", broken}, {"not named", PropertyList()}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Uses push() because pushShow() would fill in a show file and so undo the case that names
        // none.
        push(c.properties);
        for (int i = 0; i < 3; ++i) {
            ScreenManager::update(0.1f);
        }
        TestScreens::flushScreenChanges();
        EXPECT_EQ(stack(), std::vector<unsigned int>{Tumbel::SCREEN_WORLD_SELECT_V2});
        TestScreens::RecordingStack::popAll();
    }
    // The count runs over the whole test: one episode select for each of the three cases.
    EXPECT_EQ(made(Tumbel::SCREEN_WORLD_SELECT_V2), 3u);
}

TEST_F(PuppetShowScreenTest, BackLeavesForTheLevelSelectOnce) {
    Screen_PuppetShow* screen = pushShow();
    ASSERT_TRUE(screen);
    screen->backKeyPressed();
    // The second press comes before the flush, while the first request is still pending, and must
    // not ask for another screen.
    screen->backKeyPressed();
    TestScreens::flushScreenChanges();
    EXPECT_EQ(made(Tumbel::SCREEN_GAME_SANDBOX), 1u);
    // The screen is requested under the sandbox id but goes by the gameplay screen's name once on
    // the stack, hence the two different ids.
    EXPECT_EQ(stack(), std::vector<unsigned int>{Tumbel::SCREEN_GAME});
}

TEST_F(PuppetShowScreenTest, TheSoundtrackPlaysWithTheShowAndItsGroupIsFreedOnExit) {
    PropertyList properties;
    properties["SoundtrackID"] = 300;
    Screen_PuppetShow* screen = pushShow(std::string(), properties);
    ASSERT_TRUE(screen);
    // Looks the group up anew on each call because leaving the screen may remove it. The checks
    // run in this order so that neither a group that is not there nor an empty sound list is read.
    auto const loaded = [] {
        auto const& groups = SoundManager::getInstancePtr()->getSoundGroups();
        auto const group = groups.find(300u);
        return group != groups.end() && !group->second.mSounds.empty() && group->second.mSounds[0].isLoaded();
    };
    EXPECT_TRUE(loaded());
    // The sound is loaded with the push, before the show plays. Clearing the log here means that a
    // play call found below was made after the loading.
    fake.clearCalls();
    untilPlaying(screen, 0.1f);
    bool played = false;
    for (std::string const& call : fake.callLog()) {
        // A search from position 0 that yields 0 is a test for the beginning of the string,
        // whatever arguments follow the name.
        played = played || call.rfind("TVKIT_MEDIA_Play", 0) == 0;
    }
    EXPECT_TRUE(played);
    TestScreens::RecordingStack::popAll();
    EXPECT_FALSE(loaded());
}

TEST_F(PuppetShowScreenTest, TheScreenDrawsTheShowItsPiecesByDepthAndTheQuadsPicture) {
    Screen_PuppetShow* screen = pushShow(ShowTest::parallaxShow());
    ASSERT_TRUE(screen);
    untilPlaying(screen, 0.01f);
    auto const draw = [] {
        // Clears the default framebuffer to black before each draw, so that the second set of
        // probes cannot read pixels left from the first.
        GraphicsGL::bindFramebuffer(0);
        GraphicsGL::setViewport(0, 0, 1280, 720);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ScreenManager::draw(ScreenManager::DrawMode_All);
    };
    draw();
    EXPECT_EQ(probe("puppet-show-screen-still", ShowTest::stillProbes()), ShowTest::stillColours());
    // No update runs between the two draws, so the show stands still and the colours change
    // through the camera's move alone.
    ASSERT_TRUE(screen->getShow().getMainCamera()->mCamera.setPosition(ShowTest::panned()));
    draw();
    EXPECT_EQ(probe("puppet-show-screen-panned", ShowTest::pannedProbes()), ShowTest::pannedColours());
}
