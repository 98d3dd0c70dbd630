// Navigation and the level start on the real screen stack: recording game screens from a
// test loader asked before the game's factory, the navigation database fixture and a
// scratch content folder holding one pack intro movie.
#include "Vostrel/core/Callback.h"
#include "Vostrel/core/DatabaseIterator.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Message.h"
#include "Vostrel/core/MessageIds.h"
#include "Vostrel/core/MessageReceiver.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/screens/ScreenManager.h"
#include "Vostrel/screens/Transition.h"
#include "game/screens/ScreenLoader.h"
#include "game/screens/ScreenSettings.h"
#include "game/screens/TQScreen.h"
#include "game/settings/GameSettings.h"
#include "tests/Vostrel/core/DatabaseTestSupport.h"
#include "tests/game/screens/RecordingGameScreens.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Vostrel;
using Tumbel::GameSettings;
using Tumbel::ScreenSettings;

namespace {

// Builds the path of a screens fixture. TUMBEL_FIXTURES names the root; when it is unset, the path
// is relative to the working directory, so "navigation.sql" becomes
// "tests/fixtures/screens/navigation.sql".
std::string fixture(std::string const& name) {
    char const* root = std::getenv("TUMBEL_FIXTURES");
    return std::string(root ? root : "tests/fixtures") + "/screens/" + name;
}

using TestScreens::RecordingLoader;
using TestScreens::RecordingTQScreen;

// Answers file-exists questions from the scratch folder and records what was asked.
class AskedFiles : public FileManager::FileHandler {
public:
    // Registers itself on construction, so a test only has to keep the object in scope while it
    // wants the questions recorded.
    AskedFiles() { FileManager::getInstancePtr()->addFileHandler(0, this); }
    // The manager holds a plain pointer to this object, which tests create on the stack, so it has
    // to be unregistered before it goes away.
    ~AskedFiles() override { FileManager::getInstancePtr()->removeFileHandler(this); }
    // Notes the name first, then hands the question to the manager's failure path with itself as
    // the failing handler. It never reports a file as found by itself.
    void fileExists(std::string const& name, SharedPtr<Callback> callback, PropertyList const& userData) override {
        asked.push_back(name);
        FileManager::getInstancePtr()->_existFail(name, this, callback, userData);
    }
    // Reads fail the same way but are not noted: the asked list holds existence questions only.
    void readFile(std::string const& name, SharedPtr<Callback> callback, PropertyList const& userData) override {
        FileManager::getInstancePtr()->_readFail(name, this, callback, userData);
    }
    std::vector<std::string> asked;
};

// Keeps a copy of each message it receives, so a test can look at ids and properties after the
// call that sent them has returned.
class LevelStartReceiver : public MessageReceiver {
public:
    LevelStartReceiver() : MessageReceiver(16) {}
    bool messageRx(Message const& message) override {
        seen.push_back(message);
        return false;
    }
    std::vector<Message> seen;
};

// Runs each test against its own database and an otherwise empty screen stack. Screen requests go
// through two loaders, and what the tests compare is the stack of ids, the properties recorded by
// the top screen, the GameSettings statics and the rows of UserData. Stack changes are queued, so
// a test calls flush() before it reads the stack.
class NavigationTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        ScreenCoord::sScreenSize = Vector2(1280, 720);
        // The database is built anew from the SQL text for each test, so what a level start writes
        // to UserData does not reach the next test.
        DbTest::makeDatabase(mFolder.path() + "/game.db", DbTest::readFile(fixture("navigation.sql")));
        ASSERT_TRUE(DatabaseManager::openDatabase(mFolder.path() + "/game.db"));
        // The only movie the fixture writes: LP_ONE has a pack intro, while LP_TWO has none. The
        // intro movie test needs both cases.
        DbTest::writeFile("Tumbel/Movies/LP_ONE_pack_intro.mp4", "movie");
        // The lower number is asked first. With the order reversed the factory could answer with
        // real screens, and the unchecked cast in top() would no longer hold.
        ScreenManager::addScreenLoader(mTestLoader, 10);
        ScreenManager::addScreenLoader(mFactory, 50);
        // Flattens an event to one comparable string, such as "game_action level 3". The lambda
        // captures this fixture, so TearDown has to clear the sink before the fixture is
        // destroyed.
        GameSettings::mAnalyticsSink = [this](char const* name, PropertyList const& p) {
            analytics.push_back(std::string(name) + " level " + std::to_string(p["level"].asInt()));
        };
        // These settings are statics that outlive a test, so each test starts them from known
        // values.
        GameSettings::currentLevelPackName.clear();
        GameSettings::currentLevelPackIndex = -1;
        GameSettings::currentLevelIndex = 0;
        GameSettings::changeStoryline = false;
        GameSettings::challenge2game = false;
        GameSettings::currentLevelIsChallenge = false;
        GameSettings::mAtPreoff = false;
        GameSettings::mLevelAfterPreoff.clear();
    }
    void TearDown() override {
        // Finishes whatever the test left queued or in transition, so that the pop below works on
        // a settled stack.
        flush();
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        // The pop is only queued until an update applies it. This has to happen while the loaders
        // and the database are still in place.
        ScreenManager::update(0.0f);
        ScreenManager::removeScreenLoader(mTestLoader);
        ScreenManager::removeScreenLoader(mFactory);
        GameSettings::mAnalyticsSink = nullptr;
        DatabaseManager::closeDatabase();
        GLTest::TearDown();
    }

    void flush() { TestScreens::flushScreenChanges(); }
    // Pushes the ids on top of whatever is already there, bottom first, and waits until they are
    // applied. It does not clear the stack.
    void stack(std::vector<unsigned int> const& ids) {
        for (unsigned int id : ids) {
            ScreenManager::pushScreen(id);
        }
        ScreenManager::commitScreenChanges();
        flush();
    }
    // Lists the stack from bottom to top by the id each screen carries. That can differ from the
    // id it was requested by: a sandbox screen is requested as SCREEN_GAME_SANDBOX but reports
    // SCREEN_GAME. Where this matters, the tests look at mRecorder.made, which holds the requested
    // ids.
    std::vector<unsigned int> names() {
        std::vector<unsigned int> out;
        for (int i = 0; i < ScreenManager::getScreenCount(); ++i) {
            out.push_back(ScreenManager::getScreenAt(i)->getName());
        }
        return out;
    }
    // The cast is unchecked, so it is valid only while a screen made by the recording loader is on
    // top.
    RecordingTQScreen* top() { return static_cast<RecordingTQScreen*>(ScreenManager::peekTop()); }
    std::string userText(std::string const& event) {
        DatabaseIterator it("SELECT EventStringValue FROM UserData WHERE EventName = ?", SqlValues{event});
        return it.next() ? it.getStringAtIndex(0) : "<none>";
    }

    DbTest::ScratchFolder mFolder;
    RecordingLoader mRecorder;
    Tumbel::ScreenLoader mLoader;
    // The callbacks bind to mRecorder and mLoader, so they must be declared after them: members
    // are built in declaration order and destroyed in reverse.
    SharedPtr<Callback> mTestLoader = CreateMemberCallbackPtr(mRecorder, &RecordingLoader::screenFromName);
    SharedPtr<Callback> mFactory = CreateMemberCallbackPtr(mLoader, &Tumbel::ScreenLoader::screenFromName);
    std::vector<std::string> analytics;
};

} // namespace

TEST_F(NavigationTest, TheLoadingScreenReplacesTheStackWithAPlainCommit) {
    stack({Tumbel::SCREEN_MAIN_MENU_V2});
    ScreenSettings::goLoadingScreen();
    EXPECT_FALSE(ScreenManager::isTransitioning());
    // A commit without a transition still waits for the next update; a zero time step is enough to
    // apply it.
    ScreenManager::update(0.0f);
    EXPECT_EQ(names(), std::vector<unsigned int>{Tumbel::SCREEN_LOADING});
    EXPECT_FLOAT_EQ(ScreenSettings::_captionScale(), 1.0f);
}

TEST_F(NavigationTest, ThirdLevelOfTheSecondPackStartsOverTheMenuBackdropWithTheSlide) {
    stack({Tumbel::SCREEN_MENU_BACKGROUND, Tumbel::SCREEN_WORLD_SELECT_V2});
    // The arguments are the level name, whether to start it even if locked, the challenge id (-1
    // for none) and whether to play the pack's intro movie first.
    GameSettings::goPlayLevel("two_3", false, -1, false);
    EXPECT_EQ(GameSettings::currentLevelPackName, "LP_TWO");
    EXPECT_EQ(GameSettings::currentLevelPackIndex, 1);
    // Indices count from zero while analytics count from one: two_3 is index 2 here and "level 3"
    // in the event below. The settings are already in place before the queued screens are applied.
    EXPECT_EQ(GameSettings::currentLevelIndex, 2);
    EXPECT_EQ(GameSettings::currentLevelName, "TWO_3");
    EXPECT_EQ(GameSettings::currentStoryline, 1000);
    EXPECT_EQ(analytics, std::vector<std::string>{"game_action level 3"});
    EXPECT_TRUE(ScreenManager::isTransitioning());
    flush();
    ASSERT_EQ(names(), std::vector<unsigned int>{Tumbel::SCREEN_GAME});
    // The level file is the name as it was passed plus ".png", whereas currentLevelName above
    // holds the upper-case form, TWO_3.
    EXPECT_EQ(top()->properties["Level"].asString(), "two_3.png");
    EXPECT_EQ(top()->properties["CameraSize"].asVector2(), Vector2(64, 96));
    // Same pack as the last run: the run goes on.
    EXPECT_EQ(userText("SpeedDemon_TimeStamp"), "123");
    EXPECT_EQ(userText("SpeedDemon_LevelsCompleted"), "two_1,two_2");
}

TEST_F(NavigationTest, LockedSecretForcedAndUnknownLevels) {
    // A locked level still becomes the current level, but the player lands on the world select and
    // no start is reported to analytics.
    GameSettings::goPlayLevel("two_4", false, -1, false);
    flush();
    EXPECT_EQ(GameSettings::currentLevelName, "TWO_4");
    EXPECT_EQ(names(), std::vector<unsigned int>{Tumbel::SCREEN_WORLD_SELECT_V2});
    EXPECT_TRUE(analytics.empty());

    // The same locked level starts once the second argument forces it.
    GameSettings::goPlayLevel("two_4", true, -1, false);
    flush();
    EXPECT_EQ(names(), std::vector<unsigned int>{Tumbel::SCREEN_GAME});

    // A secret level counts as a bonus level too, and it has no place in the pack order, hence the
    // pack index of -1.
    GameSettings::goPlayLevel("secret_1", false, -1, false);
    flush();
    EXPECT_TRUE(GameSettings::currentLevelIsSecret);
    EXPECT_TRUE(GameSettings::currentLevelIsBonus);
    EXPECT_EQ(GameSettings::currentLevelPackIndex, -1);
    EXPECT_EQ(top()->properties["Level"].asString(), "secret_1.png");

    // Not listed: starts, but no longer names the previous pack and level, nor plays as the
    // previous level's kind (a bonus level's rules would carry over to it).
    GameSettings::goPlayLevel("nowhere", false, -1, false);
    flush();
    EXPECT_FALSE(GameSettings::currentLevelIsBonus);
    EXPECT_FALSE(GameSettings::currentLevelIsSecret);
    EXPECT_EQ(GameSettings::currentLevelPackName, "");
    EXPECT_EQ(GameSettings::currentLevelName, "");
    EXPECT_EQ(GameSettings::currentLevelPackIndex, -1);
    EXPECT_EQ(GameSettings::currentLevelIndex, -1);
    EXPECT_EQ(GameSettings::currentStoryline, 0);
    EXPECT_EQ(top()->properties["Level"].asString(), "nowhere.png");

    // An empty name starts nothing.
    size_t before = mRecorder.made.size();
    // Forcing does not help an empty name. Counting the screens made also catches a gameplay
    // screen being replaced by another one, which the list of ids could not show.
    GameSettings::goPlayLevel("", true, -1, false);
    flush();
    EXPECT_EQ(mRecorder.made.size(), before);
}

// A challenge's flag lives only as long as the challenge: the next start of a level (from a
// level select, say, after the challenge was left by its home key) is that level itself.
TEST_F(NavigationTest, OnlyAStartWithAChallengeIdPlaysTheChallenge) {
    struct Case {
        char const* level;
        int challenge;
        bool isChallenge;
        char const* requirements;
    };
    // The order matters: the second case repeats two_2 without an id directly after the challenge,
    // so a leftover flag or requirement would show up there.
    for (Case const c : {Case{"two_2", 7, true, "Time=20"}, Case{"two_2", -1, false, ""},
                         Case{"two_3", -1, false, ""}}) {
        GameSettings::currentLevelIsChallenge = true; // as the challenge list sets it, or left over
        GameSettings::goPlayLevel(c.level, true, c.challenge, false);
        flush();
        EXPECT_EQ(GameSettings::currentLevelIsChallenge, c.isChallenge) << c.level << " " << c.challenge;
        ASSERT_EQ(names(), std::vector<unsigned int>{Tumbel::SCREEN_GAME});
        PropertyList& properties = top()->properties;
        // A missing key is compared as an empty string, so the two plain starts must carry no
        // requirements at all, or empty ones.
        EXPECT_EQ(properties.keyExists("LevelRequirements") ? properties["LevelRequirements"].asString()
                                                            : std::string(),
                  c.requirements)
            << c.level << " " << c.challenge;
    }
    GameSettings::currentLevelIsChallenge = false;
}

TEST_F(NavigationTest, ALiveGameplayScreenIsReplacedByExactlyOneNewOne) {
    stack({Tumbel::SCREEN_GAME, Tumbel::SCREEN_MENU_OVERLAY});
    // The old and the new gameplay screen carry the same id, so only the count of screens made
    // tells a replacement from a reveal of the old one.
    size_t made = mRecorder.made.size();
    GameSettings::goPlayLevel("two_1", false, -1, false);
    flush();
    ASSERT_EQ(names(), std::vector<unsigned int>{Tumbel::SCREEN_GAME});
    EXPECT_EQ(mRecorder.made.size(), made + 1);
    EXPECT_EQ(top()->properties["Level"].asString(), "two_1.png");
}

TEST_F(NavigationTest, AnotherPackStartsANewSpeedRun) {
    // The clock is read on both sides of the call, so the stored stamp must lie between them. The
    // bounds are inclusive because all three can fall in the same second.
    std::time_t before = std::time(nullptr);
    GameSettings::goPlayLevel("one_2", false, -1, false);
    std::time_t after = std::time(nullptr);
    // The run is written during the call itself, so no flush is needed before reading it. A
    // missing row would make stol throw and fail the test.
    long stamp = std::stol(userText("SpeedDemon_TimeStamp"));
    EXPECT_GE(stamp, static_cast<long>(before));
    EXPECT_LE(stamp, static_cast<long>(after));
    EXPECT_EQ(userText("SpeedDemon_LevelsCompleted"), "");
}

TEST_F(NavigationTest, PackIntroMovieFoundOrMissing) {
    // Found: only the movie; nothing else of the level start happens yet.
    GameSettings::goPlayLevel("one_1", false, -1, true);
    // The level's name is parked while the movie plays, and the video screen also receives it as
    // NextLevelName.
    EXPECT_TRUE(GameSettings::mAtPreoff);
    EXPECT_EQ(GameSettings::mLevelAfterPreoff, "one_1");
    flush();
    ASSERT_EQ(names(), std::vector<unsigned int>{Tumbel::SCREEN_VIDEO});
    EXPECT_EQ(top()->properties["MovieURL"].asString(), "/Tumbel/Movies/LP_ONE_pack_intro.mp4");
    EXPECT_EQ(top()->properties["NextLevelName"].asString(), "one_1");
    EXPECT_TRUE(analytics.empty());
    EXPECT_EQ(userText("SpeedDemon_TimeStamp"), "123");

    // Missing: the level starts at once and nothing waits for a movie.
    GameSettings::goPlayLevel("two_1", false, -1, true);
    flush();
    EXPECT_FALSE(GameSettings::mAtPreoff);
    EXPECT_EQ(GameSettings::mLevelAfterPreoff, "");
    EXPECT_EQ(names(), std::vector<unsigned int>{Tumbel::SCREEN_GAME});
    // One event in total: the start that only led to the movie reported none.
    EXPECT_EQ(analytics.size(), 1u);
}

TEST_F(NavigationTest, PackNamesThatLeaveTheMovieFolderNeverReachTheFileManager) {
    // Listens from here to the end of the test, so the list must be checked for emptiness before
    // the quoted name below adds to it.
    AskedFiles files;
    for (char const* pack : {"../x", "a/b"}) {
        GameSettings::currentLevelPackName = pack;
        // With a name that holds a path separator no movie is looked up, and the world select
        // opens at the following pack: payoff 3 gives DollyToPackIndex 4.
        ScreenSettings::goPayoff(3);
        flush();
        EXPECT_EQ(names(), std::vector<unsigned int>{Tumbel::SCREEN_WORLD_SELECT_V2}) << pack;
        EXPECT_EQ(top()->properties["DollyToPackIndex"].asInt(), 4) << pack;
    }
    EXPECT_TRUE(files.asked.empty());
    // A quote is an ordinary character in a file name, so this pack does get its outro movie
    // looked up.
    GameSettings::currentLevelPackName = "LP_Q'UOTE";
    ScreenSettings::goPayoff(0);
    flush();
    // Fatal on purpose: front() on an empty vector is undefined.
    ASSERT_FALSE(files.asked.empty());
    EXPECT_EQ(files.asked.front(), "/Tumbel/Movies/LP_Q'UOTE_pack_outro.mp4");
}

TEST_F(NavigationTest, LevelSelectBuildsOneSandboxScreenOrOpensTheEpisodeSelect) {
    stack({Tumbel::SCREEN_MENU_BACKGROUND, Tumbel::SCREEN_GAME_SANDBOX, Tumbel::SCREEN_LEVEL_SELECT_SANDBOX});
    GameSettings::currentLevelPackName = "LP_ONE";
    ScreenSettings::goLevelSelect(true);
    flush();
    ASSERT_EQ(names(), std::vector<unsigned int>{Tumbel::SCREEN_GAME});
    // The stack shows the sandbox as SCREEN_GAME, so the requested id is what proves that the
    // sandbox screen was built.
    EXPECT_EQ(mRecorder.made.back(), Tumbel::SCREEN_GAME_SANDBOX);
    EXPECT_EQ(top()->properties["Level"].asString(), "sandbox_one.png");
    EXPECT_EQ(top()->properties["SandBox"].asInt(), 1);

    // goGame finds the sandbox screen under the level select and pops only what is above.
    stack({Tumbel::SCREEN_LEVEL_SELECT_SANDBOX});
    // Index 0 is the bottom of the stack. The pointer is kept so that the check after goGame can
    // tell the same screen from a rebuilt one.
    RecordingTQScreen* sandbox = static_cast<RecordingTQScreen*>(ScreenManager::getScreenAt(0));
    ScreenSettings::goGame(PropertyList());
    flush();
    EXPECT_EQ(names(), std::vector<unsigned int>{Tumbel::SCREEN_GAME});
    EXPECT_EQ(ScreenManager::peekTop(), sandbox);

    TestSupport::LogCapture log;
    GameSettings::currentLevelPackName = "LP_EMPTY";
    ScreenSettings::goLevelSelect(true);
    flush();
    EXPECT_EQ(names(), std::vector<unsigned int>{Tumbel::SCREEN_WORLD_SELECT_V2});
}

TEST_F(NavigationTest, ChangeStorylineMakesAnyRevealPopEverything) {
    stack({Tumbel::SCREEN_GAME, Tumbel::SCREEN_MENU_OVERLAY});
    size_t made = mRecorder.made.size();
    GameSettings::changeStoryline = true;
    // Returns false although a gameplay screen lies under the overlay: with changeStoryline set
    // nothing is revealed, everything is popped and a new screen is queued. The flag works once
    // and is cleared by the call.
    EXPECT_FALSE(ScreenSettings::_popToRevealScreen(Tumbel::SCREEN_GAME, PropertyList()));
    EXPECT_FALSE(GameSettings::changeStoryline);
    ScreenManager::commitScreenChanges();
    flush();
    EXPECT_EQ(names(), std::vector<unsigned int>{Tumbel::SCREEN_GAME});
    // One more screen made shows that the remaining gameplay screen is new, not the one that was
    // there before.
    EXPECT_EQ(mRecorder.made.size(), made + 1);
}

TEST_F(NavigationTest, RefreshStackRebuildsAllButTheTopScreens) {
    stack({Tumbel::SCREEN_MENU_BACKGROUND, Tumbel::SCREEN_GAME_SANDBOX, Tumbel::SCREEN_MENU_OVERLAY});
    PropertyList p;
    p["tag"] = 7;
    // The count drops that many screens from the top, here the overlay. The others are made again
    // with the given properties, which is how the tag reaches the new top screen.
    ScreenSettings::refreshStack(p, 1, true);
    flush();
    EXPECT_EQ(names(), (std::vector<unsigned int>{Tumbel::SCREEN_MENU_BACKGROUND, Tumbel::SCREEN_GAME}));
    // Rebuilt by the carried id: the sandbox screen comes back as the gameplay id.
    EXPECT_EQ(mRecorder.made.back(), Tumbel::SCREEN_GAME);
    EXPECT_EQ(top()->properties["tag"].asInt(), 7);
    // With a count of 0 no screen is dropped, so both ids come back in the same order.
    ScreenSettings::refreshStack(p, 0, false);
    flush();
    EXPECT_EQ(names(), (std::vector<unsigned int>{Tumbel::SCREEN_MENU_BACKGROUND, Tumbel::SCREEN_GAME}));
}

TEST_F(NavigationTest, ScrollGroupRequestsNeedAScreenOnTop) {
    // With an empty stack both requests leave it empty. The later request passes on the id of the
    // screen it was made from as CurrentScreen.
    ScreenSettings::goChallenges(4);
    ScreenSettings::goCollectiblesWithType(4, true);
    flush();
    EXPECT_TRUE(names().empty());
    stack({Tumbel::SCREEN_HUB});
    GameSettings::currentLevelName = "SECRET_1";
    ScreenSettings::goCollectiblesWithType(9, true);
    flush();
    ASSERT_EQ(names(), (std::vector<unsigned int>{Tumbel::SCREEN_HUB, Tumbel::SCREEN_SCROLL_GROUP}));
    EXPECT_EQ(top()->properties["NextScreen"].asInt(), 503);
    EXPECT_EQ(top()->properties["BonusLevelType"].asInt(), 2);
    EXPECT_EQ(top()->properties["CurrentScreen"].asInt(), static_cast<int>(Tumbel::SCREEN_HUB));
}

TEST_F(NavigationTest, LevelStartedAndCollectibleIndex) {
    GameSettings::goPlayLevel("one_2", false, -1, false);
    // Created after goPlayLevel, so it records only what levelStarted() sends. That message
    // describes the level chosen by the earlier call.
    LevelStartReceiver receiver;
    GameSettings::levelStarted();
    ASSERT_EQ(receiver.seen.size(), 1u);
    EXPECT_EQ(receiver.seen[0].mID, static_cast<int>(MID_LevelStarted));
    // LevelID counts from one, so one_2 gives 2, and LevelPackID carries "Album One" rather than
    // the LP_ONE name.
    EXPECT_EQ(receiver.seen[0].mProperties["LevelID"].asInt(), 2);
    EXPECT_EQ(receiver.seen[0].mProperties["LevelPackID"].asString(), "Album One");
    // Collectible indices start at 0, so a caller has to test for -1 to detect an unknown name.
    EXPECT_EQ(GameSettings::getCollectibleTextureIndex("teapot"), 0);
    EXPECT_EQ(GameSettings::getCollectibleTextureIndex("no such"), -1);
}

TEST_F(NavigationTest, PlayPackStartsTheFirstLevelByIdOrOpensTheLevelSelect) {
    // An output argument: goPlayPack sets it to true when it has no level to start, as for
    // LP_EMPTY, and leaves the level select to the caller.
    bool toLevelSelect = false;
    GameSettings::goPlayPack("LP_TWO", 1, toLevelSelect);
    EXPECT_FALSE(toLevelSelect);
    EXPECT_EQ(GameSettings::mLevelAfterPreoff, "");
    flush();
    EXPECT_EQ(top()->properties["Level"].asString(), "two_1.png");
    GameSettings::goPlayPack("LP_EMPTY", -1, toLevelSelect);
    EXPECT_TRUE(toLevelSelect);
}

TEST_F(NavigationTest, CommitsShowTheirCaptionThroughTheTransitionHook) {
    // A stand-in font (never read: the hook draws the caption) and a record of what is drawn.
    alignas(8) static char fontStorage[8];
    std::vector<std::string> fonts;
    std::vector<std::string> captions;
    // The hooks are global and capture locals of this test by reference, so they must be reset
    // before the test returns.
    Transition::hooks().getFont = [&](std::string const& name) {
        fonts.push_back(name);
        return reinterpret_cast<BitmapFont*>(fontStorage);
    };
    Transition::hooks().drawCaption = [&](Transition const& t) {
        captions.push_back(t.getCaptionText());
        // On the 1280 by 720 screen this is the horizontal centre, 1280 / 2 = 640, and four fifths
        // of the height, 720 * 0.8 = 576.
        EXPECT_EQ(t.getCaptionPosition(), Vector2(640.0f, 576.0f));
        EXPECT_FLOAT_EQ(t.getCaptionScale(), 1.0f);
    };
    struct Case {
        char const* name;
        std::vector<unsigned int> before;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        void (*go)();
        bool transition;
        std::vector<unsigned int> after;
    } const cases[] = {
        {"plain",
         {Tumbel::SCREEN_HUB},
         [] { ScreenSettings::goLoadingScreen(); },
         false,
         {Tumbel::SCREEN_LOADING}},
        {"fade",
         {Tumbel::SCREEN_HUB},
         [] { ScreenSettings::goMainMenu(false); },
         true,
         {Tumbel::SCREEN_MAIN_MENU_V2}},
        {"iris",
         {Tumbel::SCREEN_HUB},
         [] {
             // The iris helper only commits what is queued, so the screen has to be pushed first.
             ScreenManager::pushScreen(Tumbel::SCREEN_CREDITS);
             ScreenSettings::_irisCommitScreen();
         },
         true,
         {Tumbel::SCREEN_HUB, Tumbel::SCREEN_CREDITS}},
        {"slide",
         {Tumbel::SCREEN_MENU_BACKGROUND, Tumbel::SCREEN_WORLD_SELECT_V2},
         [] { ScreenSettings::goGame(PropertyList()); },
         true,
         {Tumbel::SCREEN_GAME}},
    };
    std::string const loading = TextManager::getString("LOADING");
    for (Case const& c : cases) {
        stack(c.before);
        // Cleared after the stack is set up, so only what is drawn for c.go() is counted.
        fonts.clear();
        captions.clear();
        c.go();
        EXPECT_EQ(ScreenManager::isTransitioning(), c.transition) << c.name;
        // The queue applies when the transition covers the screen; the caption is drawn meanwhile.
        for (int i = 0; i < 200 && (ScreenManager::isTransitioning() || ScreenManager::getFlushMethod() == 0);
             ++i) {
            // Steps of 0.05 over at most 200 rounds allow 10 seconds, so a transition that never
            // ends fails the checks instead of hanging. Drawing after each update matters, as
            // captions are recorded only when drawn.
            ScreenManager::update(0.05f);
            ScreenManager::draw(ScreenManager::DrawMode_Transitions);
        }
        ScreenManager::update(0.0f);
        EXPECT_EQ(names(), c.after) << c.name;
        if (c.transition) {
            EXPECT_FALSE(captions.empty()) << c.name;
            // The caption is drawn over many frames; the set folds the repeats into one entry, so
            // any other text would show as a second one.
            EXPECT_EQ(std::set<std::string>(captions.begin(), captions.end()), std::set<std::string>{loading})
                << c.name;
            EXPECT_FALSE(fonts.empty()) << c.name;
            EXPECT_EQ(std::set<std::string>(fonts.begin(), fonts.end()), std::set<std::string>{"outlined"})
                << c.name;
        } else {
            EXPECT_TRUE(captions.empty()) << c.name;
        }
        // stack() adds to what is there, so each case has to leave the stack empty for the next
        // one.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
    }
    // Puts default hooks back, since the lambdas refer to vectors that end with this test.
    Transition::hooks() = TransitionHooks();
}
