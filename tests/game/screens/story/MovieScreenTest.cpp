// The movie screen pushed through the game's factory on the real screen stack, over tvkit's
// fake platform (the television volume) and the navigation database fixture; every other
// screen comes from a recording loader. Nothing answers the movie requests but the test.
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/screens/ScreenManager.h"
#include "game/screens/story/Screen_Video.h"
#include "game/settings/GameSettings.h"
#include "game/settings/s3eDevice.h"
#include "platform/tvkit/TvkitTesting.h"
#include "tests/game/screens/RecordingGameScreens.h"
#include "tests/game/screens/ScreenContent.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vostrel;
using Tumbel::GameSettings;
using Tumbel::Screen_Video;

namespace {

// The tests count in frames of this length: 30 frames make one second.
float const kDt = 1.0f / 30.0f;

// Keeps every message of the game category.
class Catcher : public MessageReceiver {
public:
    Catcher() : MessageReceiver(MC_Game) {}
    bool messageRx(Message const& message) override {
        messages.push_back(message);
        return false;
    }
    int count(int id) const {
        int n = 0;
        for (Message const& m : messages) {
            n += m.mID == id ? 1 : 0;
        }
        return n;
    }
    // Points into the vector, so it holds only until the next message arrives or the list is
    // cleared. Null when no such message came, which is why the tests assert the count first.
    Message const* last(int id) const {
        Message const* found = nullptr;
        for (Message const& m : messages) {
            found = m.mID == id ? &m : found;
        }
        return found;
    }
    std::vector<Message> messages;
};

// Fixture that pushes the movie screen on a real stack and plays the other parts itself: the
// viewer through taps and the fake television's volume, the player through bVideoStatus and the
// stopped message. What the screen does shows in the caught messages, the analytics list, the
// volume and the screen left on top.
class MovieScreenTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        ASSERT_TRUE(gl);
        TestScreens::useScreenContent();
        // Only the movie screen is left to the game's factory; the recorder supplies the others.
        ASSERT_TRUE(mStack.open(mFolder.path(), {Tumbel::SCREEN_VIDEO}));
        GameSettings::musicOn = true;
        // The sink is static and captures this fixture, so TearDown must clear it before the
        // fixture goes.
        GameSettings::mAnalyticsSink = [this](char const* name, PropertyList const& properties) {
            analytics.push_back(std::string(name) + ":" +
                                (properties.keyExists("location") ? properties["location"].asString() : ""));
        };
        g_AppVolume = 0;
        bVideoStatus = false;
        fake.setVolume(TVKIT_VOLUME_TYPE_TV, 60);
    }
    void TearDown() override {
        // The stack closes first: a movie screen that goes still restores the volume and may send
        // messages, and the resets below must have the last word on the shared globals.
        mStack.close();
        GameSettings::mAnalyticsSink = nullptr;
        GameSettings::musicOn = true;
        GameSettings::mAtPreoff = false;
        GameSettings::mLevelAfterPreoff.clear();
        g_AppVolume = 0;
        bVideoStatus = false;
    }

    // With a next level the movie is an intro and leads into that level; without one it is an
    // outro and leads to the pack after PackIndex. Returns null when the top screen is not a movie
    // screen.
    Screen_Video* push(bool withNextLevel = true) {
        PropertyList properties;
        properties["MovieURL"] = "/Tumbel/Movies/LP_ONE_pack_intro.mp4";
        properties["PackIndex"] = 3;
        if (withNextLevel) {
            properties["NextLevelName"] = "one_1";
        }
        return dynamic_cast<Screen_Video*>(
            TestScreens::RecordingStack::push(Tumbel::SCREEN_VIDEO, properties));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            ScreenManager::update(kDt);
        }
    }
    void tap() { TestScreens::RecordingStack::tap(Vector2(0.5f, 0.5f), kDt, 3); }
    void leave() { TestScreens::RecordingStack::popAll(); }
    TestScreens::RecordingTQScreen* top() { return TestScreens::RecordingStack::top(); }
    int setVolumeCalls() {
        int n = 0;
        for (std::string const& call : fake.callLog()) {
            // rfind with position 0 tests for a prefix, so calls count whatever arguments the log
            // writes after the name.
            n += call.rfind("TVKIT_SYSTEM_SetVolume", 0) == 0 ? 1 : 0;
        }
        return n;
    }

    // Members are destroyed in reverse order, so the fake platform and the folder outlive the
    // stack whose screens use them.
    tvkit::testing::FakePlatform fake;
    DbTest::ScratchFolder mFolder;
    TestScreens::RecordingStack mStack;
    Catcher catcher;
    std::vector<std::string> analytics;
};

} // namespace

TEST_F(MovieScreenTest, TheMovieIsAskedForAtTheRaisedVolumeAndTheVolumeComesBack) {
    struct Case {
        char const* what;
        unsigned char before;
        int changedTo; // -1: the viewer leaves the volume alone
        unsigned char raised;
        unsigned char after;
    };
    // The numbers fit a factor of 1.9 with a limit of 100: 20 becomes 38, and 60 would be 114 but
    // stops at 100. An untouched volume returns to the remembered one, since 100 / 1.9 would give
    // about 53 and not 60. A volume the viewer changed is scaled back instead: 76 / 1.9 = 40.
    Case const cases[] = {
        {"untouched", 60, -1, 100, 60},
        {"the viewer changed it", 60, 76, 100, 40},
        {"a quiet television", 20, -1, 38, 20},
        {"muted", 0, -1, 0, 0},
        {"muted during the movie", 60, 0, 100, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fake.setVolume(TVKIT_VOLUME_TYPE_TV, c.before);
        // Cleared after the starting volume is set, so that only the screen's own calls are
        // counted below.
        fake.clearCalls();
        catcher.messages.clear();
        analytics.clear();
        ASSERT_TRUE(push());
        EXPECT_EQ(fake.volume(TVKIT_VOLUME_TYPE_TV), c.raised);
        // While the movie screen is up, the global holds the volume from before the raise; 0 means
        // that nothing is remembered, as after the screen has gone.
        EXPECT_EQ(g_AppVolume.load(), c.before);
        ASSERT_EQ(catcher.count(MID_PlayMovie), 1);
        PropertyList const& request = catcher.last(MID_PlayMovie)->mProperties;
        EXPECT_EQ(request["MovieURL"].asString(), "/Tumbel/Movies/LP_ONE_pack_intro.mp4");
        EXPECT_EQ(request["Rect"].asRect(), Rect(0, 0, 1280, 324));
        EXPECT_EQ(request["Loop"].asInt(), 0);
        EXPECT_EQ(analytics, std::vector<std::string>{"page_view:screen_video"});
        if (c.changedTo >= 0) {
            fake.setVolume(TVKIT_VOLUME_TYPE_TV, static_cast<unsigned char>(c.changedTo));
        }
        leave();
        EXPECT_EQ(fake.volume(TVKIT_VOLUME_TYPE_TV), c.after);
        EXPECT_EQ(g_AppVolume.load(), 0);
        if (c.before == 0) {
            EXPECT_EQ(setVolumeCalls(), 0); // never raised, never restored
        }
        // No movie played (nothing answered the request): nothing to stop.
        EXPECT_EQ(catcher.count(MID_StopMovie), 0);
    }

    // A movie that still plays is stopped when the screen goes.
    ASSERT_TRUE(push());
    // Set by hand in place of a player that reports a running movie. The last case above cleared
    // the messages and sent no stop, so the count of 1 belongs to this screen.
    bVideoStatus = true;
    leave();
    EXPECT_EQ(catcher.count(MID_StopMovie), 1);
}

TEST_F(MovieScreenTest, WithTheMusicOffTheSilentCopyIsAskedFor) {
    GameSettings::musicOn = false;
    ASSERT_TRUE(push());
    ASSERT_EQ(catcher.count(MID_PlayMovie), 1);
    EXPECT_EQ(catcher.last(MID_PlayMovie)->mProperties["MovieURL"].asString(),
              "/Tumbel/Movies//Mute/LP_ONE_pack_intro.mp4");
    // "/Mute/" goes in before the file name. A path with a folder keeps its own slash, hence the
    // double one above, and a bare name simply gets the prefix.
    EXPECT_EQ(Screen_Video::moviePath("movie.mp4", false), "/Mute/movie.mp4");
}

TEST_F(MovieScreenTest, ATapShowsThePromptASecondWithinItSkipsToTheLevel) {
    // The pending level after a pack's intro, as the game would have left it; moving on must clear
    // both values.
    GameSettings::mAtPreoff = true;
    GameSettings::mLevelAfterPreoff = "one_1";
    Screen_Video* screen = push();
    ASSERT_TRUE(screen);
    tap();
    EXPECT_TRUE(screen->isSkipShown());
    EXPECT_TRUE(screen->getWidgetManager()->getWidget(Screen_Video::kSkipPromptId)->isVisible());
    // The prompt goes after 2.3 s (and a frame for each of its steps); a tap then only shows
    // it again.
    frames(80);
    EXPECT_FALSE(screen->isSkipShown());
    EXPECT_FALSE(screen->getWidgetManager()->getWidget(Screen_Video::kSkipPromptId)->isVisible());
    tap();
    EXPECT_TRUE(screen->isSkipShown());
    EXPECT_EQ(ScreenManager::peekTop(), screen);
    // One second, well within the prompt's time, so the next tap is the second one and skips.
    frames(30);
    tap();
    TestScreens::flushScreenChanges();
    ASSERT_TRUE(top());
    EXPECT_EQ(top()->getName(), Tumbel::SCREEN_GAME);
    // The level name gets its ".png" on the way: "one_1" is handed over as "one_1.png".
    EXPECT_EQ(top()->properties["Level"].asString(), "one_1.png");
    EXPECT_EQ(ScreenManager::getScreenCount(), 1);
    EXPECT_FALSE(GameSettings::mAtPreoff);
    EXPECT_EQ(GameSettings::mLevelAfterPreoff, "");
}

TEST_F(MovieScreenTest, TheEndOfTheMovieMovesOnAndAnOutroOpensTheNextPack) {
    for (bool intro : {true, false}) {
        SCOPED_TRACE(intro);
        ASSERT_TRUE(push(intro));
        // Two frames without a message first, to show that the screen waits for the movie and does
        // not move on by itself.
        frames(2);
        EXPECT_EQ(ScreenManager::peekTop()->getName(), Tumbel::SCREEN_VIDEO);
        BroadcastManager::getInstancePtr()->messageTx(Message(MC_Game, MID_NotifyMovieStopped));
        frames(2); // the wait ends, then the screen moves on
        TestScreens::flushScreenChanges();
        ASSERT_TRUE(top());
        EXPECT_EQ(ScreenManager::getScreenCount(), 1);
        if (intro) {
            EXPECT_EQ(top()->getName(), Tumbel::SCREEN_GAME);
        } else {
            EXPECT_EQ(top()->getName(), Tumbel::SCREEN_WORLD_SELECT_V2);
            // The pushed PackIndex is 3, so the next pack is 4.
            EXPECT_EQ(top()->properties["DollyToPackIndex"].asInt(), 4);
        }
        // Empties the stack, so that the count of one screen holds in the second round too.
        leave();
    }
}

TEST_F(MovieScreenTest, WithoutTheNextScreensClassTheMovieScreenStays) {
    // The episode select an outro leads to has no class yet; once it has, no screen the
    // movie leads to lacks one and this path is gone from the game (and this test with it).
    mStack.recorder.leftToFactory.insert(Tumbel::SCREEN_WORLD_SELECT_V2);
    ASSERT_FALSE(Tumbel::ScreenLoader::canBuild(Tumbel::SCREEN_WORLD_SELECT_V2));
    Screen_Video* screen = push(false);
    ASSERT_TRUE(screen);
    frames(2);
    BroadcastManager::getInstancePtr()->messageTx(Message(MC_Game, MID_NotifyMovieStopped));
    // One frame more than the move needs in the test above, so a screen that was going to leave
    // would have done so.
    frames(3);
    TestScreens::flushScreenChanges();
    // The movie screen must not pop itself before the next one can be built, or the stack would be
    // left empty.
    EXPECT_EQ(ScreenManager::peekTop(), screen);
    EXPECT_EQ(ScreenManager::getScreenCount(), 1);
}
