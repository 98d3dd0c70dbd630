// The port's answers to the game's messages, its media events and the television volume:
// on the fake platform, and on the stand-in's real media layer (null sink, real timing)
// where the timing is the point.
#include "Vostrel/core/BroadcastManager.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/FileHelper.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/sound/MediaChannelTable.h"
#include "Vostrel/sound/SoundManager.h"
#include "Vostrel/sound/SoundResource.h"
#include "game/objects/Action_WaitForMovieToComplete.h"
#include "game/settings/GameSettings.h"
#include "game/settings/s3eDevice.h"
#include "platform/tvkit/TvkitTesting.h"
#include "port/ContentFiles.h"
#include "port/FrameLoop.h"
#include "port/GameStartup.h"
#include "port/KPZMessageForwarder.h"
#include "port/MediaEvents.h"
#include "port/PlatformEvents.h"
#include "port/TumbelGame_OSKA.h"
#include "tests/Vostrel/sound/SoundTestSupport.h"
#include "tests/port/PortTestSupport.h"
#include "tests/support/DatabaseDamage.h"
#include "tests/support/GLTestContext.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using Vostrel::DatabaseManager;
using Vostrel::Message;
using Vostrel::PropertyList;
using Vostrel::SharedPtr;
using Vostrel::SoundEffectInstance;
using Vostrel::SoundResource;

namespace {

// The result tells whether a receiver consumed the message. False does not mean that nobody acted
// on it: the version request is answered and still returns false.
bool send(int id, PropertyList const& properties = PropertyList()) {
    return Vostrel::BroadcastManager::getInstancePtr()->messageTx(Message(Vostrel::MC_Game, id, properties));
}

PropertyList movie(std::string const& url) {
    PropertyList properties;
    properties.setValueForKey("MovieURL", Vostrel::Property(url));
    properties.setValueForKey("Loop", Vostrel::Property(false));
    return properties;
}

std::string workingFolder() {
    return std::filesystem::current_path().string();
}

// The parentheses after the array zero it, so the sound is 400 bytes of silence. Every call makes
// a new resource and a new instance, so two one-shots share nothing.
SharedPtr<SoundEffectInstance> oneShot() {
    char* data = new char[400]();
    return SharedPtr<SoundEffectInstance>(new SoundEffectInstance(
        SharedPtr<SoundResource>(new SoundResource(data, 400)), SoundEffectInstance::CGT_Sound, 1.0f, "", false));
}

// The fake platform with the port's media callback and forwarder connected, in a scratch
// working folder.
class PortMessagesTest : public ::testing::Test {
protected:
    // The fake platform is a member and already stands when this runs, so the media layer is
    // started on it. Events left by an earlier test are dropped before the queue is connected
    // again.
    void SetUp() override {
        Port::platformEvents().clear();
        Port::connectPlatformEvents();
        Port::installMessageForwarder();
        ASSERT_EQ(TVKIT_MEDIA_Initialize(&_MediaEventCallback, nullptr), 0);
        // The sound manager is a singleton that an earlier test may have left behind. It is torn
        // down and made anew so that it starts on this test's platform.
        Vostrel::SoundManager::teardown();
        Vostrel::SoundManager::getInstancePtr();
        // Last, so that the calls made by the set-up itself don't appear in the log that a test
        // reads.
        platform.clearCalls();
    }
    // The channel table, the event queue, the video flag and the saved volume are all global, so a
    // value left here would reach the next test.
    void TearDown() override {
        Vostrel::SoundManager::teardown();
        Vostrel::MediaChannelTable::reset();
        Port::platformEvents().clear();
        bVideoStatus = false;
        g_AppVolume = 0;
    }
    // Counts the logged calls that begin with the prefix. A bare function name matches a call with
    // any arguments, while a name with its arguments narrows the count to that one call.
    int count(std::string const& prefix) const {
        int n = 0;
        for (std::string const& call : platform.callLog()) {
            n += call.compare(0, prefix.size(), prefix) == 0;
        }
        return n;
    }

    // Declared first and so destroyed last: the platform and the catcher are gone before the
    // folder is.
    TestSupport::ScratchFolder folder{"tumbel_messages"};
    tvkit::testing::FakePlatform platform;
    PortTest::MessageCatcher catcher;
};

// ---- version and language -----------------------------------------------------------------

TEST_F(PortMessagesTest, TheVersionAnswerReadsTheVersionFile) {
    std::string const file = "Tumbel/Script/version.txt";
    std::filesystem::create_directories("Tumbel/Script");
    struct Case {
        char const* what;
        std::string content; // "<missing>" and "<folder>" stand for no file
        std::string version;
    };
    // The text is taken as the version when it has a dot and at most six characters, counted up to
    // a zero byte. Otherwise the answer is 1.3, and 1.2 when no file can be read. So 12.4.6 passes
    // with its six characters, 14 fails for want of a dot, and 300 dots fail by their length. The
    // zero-byte case gives its length of 8 because the string would otherwise end at that byte
    // before it was ever written.
    Case const cases[] = {
        {"short", "1.4", "1.4"},
        {"line break kept", "1.4\n", "1.4\n"},
        {"six characters", "12.4.6", "12.4.6"},
        {"seven characters", "1234567", "1.3"},
        {"no dot", "14", "1.3"},
        {"empty", "", "1.3"},
        {"zero byte ends it", std::string("1.5\0tail", 8), "1.5"},
        {"longer than is read", std::string(300, '.'), "1.3"},
        {"a format is only text", "%s.%n", "%s.%n"},
        {"missing", "<missing>", "1.2"},
        {"a folder", "<folder>", "1.2"},
    };
    for (Case const& c : cases) {
        // The case before may have left a file or a folder under this name, and remove_all clears
        // either.
        std::filesystem::remove_all(file);
        if (c.content == "<folder>") {
            std::filesystem::create_directories(file);
        } else if (c.content != "<missing>") {
            TestSupport::writeFile(file, c.content);
        }
        catcher.messages.clear();
        EXPECT_FALSE(send(Vostrel::MID_RequestVersion)) << c.what; // others may answer too
        // An ASSERT, because the next line needs an answer to look at.
        ASSERT_EQ(catcher.count(Vostrel::MID_NotifyVersion), 1) << c.what;
        Message const& answer = catcher.last(Vostrel::MID_NotifyVersion);
        EXPECT_EQ(answer.mCategory, Vostrel::MC_Game);
        EXPECT_EQ(answer.mProperties["version"].asString(), c.version) << c.what;
    }
}

TEST_F(PortMessagesTest, ALanguageChangeReloadsTheTextTables) {
    // Language 0 reads the first column after TEXT_ID, the only one these tables have.
    Vostrel::TextManager::mCurrentLanguage = static_cast<Vostrel::Language>(0);
    TestSupport::writeFile("Tumbel/Script/TQ.txt", "TEXT_ID\tenglish\t\nGREETING\tHello\t\n");
    EXPECT_TRUE(send(Vostrel::MID_ReloadLocalization));
    EXPECT_EQ(Vostrel::TextManager::getString("GREETING"), "Hello");
    // The same key gets a new text, so a reload that only added missing keys would still answer
    // Hello.
    TestSupport::writeFile("Tumbel/Script/TQ.txt", "TEXT_ID\tenglish\t\nGREETING\tGoodbye\t\n");
    EXPECT_TRUE(send(Vostrel::MID_ReloadLocalization));
    EXPECT_EQ(Vostrel::TextManager::getString("GREETING"), "Goodbye");
    // The text tables are static, so they are emptied here rather than left to later tests.
    Vostrel::TextManager::clearAll();
}

// ---- movies -------------------------------------------------------------------------------

TEST_F(PortMessagesTest, AMovieIsAContentFileOfTheMovieFolderAndEveryRefusalIsAnswered) {
    TestSupport::writeFile("Tumbel/Movies/intro.mp4", "not really a video");
    struct Case {
        char const* what;
        PropertyList request;
        int notified;
    };
    // The fourth address begins with the movie folder's own path, so a check of the beginning
    // alone would let it pass. A request without a MovieURL is the one case that gets no answer.
    Case const cases[] = {
        {"climbs out", movie("../x"), 1},
        {"absolute", movie("/etc/x"), 1},
        {"a scheme", movie("http://x"), 1},
        {"climbs out of the folder", movie("/Tumbel/Movies/../../etc/passwd"), 1},
        {"the folder itself", movie("/Tumbel/Movies/"), 1},
        {"no MovieURL", PropertyList(), 0},
    };
    for (Case const& c : cases) {
        catcher.messages.clear();
        platform.clearCalls();
        EXPECT_FALSE(send(Vostrel::MID_PlayMovie, c.request)) << c.what;
        EXPECT_EQ(count("TVKIT_MEDIA_PlayFile"), 0) << c.what;
        // Answered with the next frame's events, once.
        EXPECT_EQ(catcher.count(Vostrel::MID_NotifyMovieStopped), 0) << c.what;
        // The first drain delivers the answer, and the second would show a duplicate.
        Port::drainPlatformEvents();
        Port::drainPlatformEvents();
        EXPECT_EQ(catcher.count(Vostrel::MID_NotifyMovieStopped), c.notified) << c.what;
        EXPECT_FALSE(isVideoPlaying()) << c.what;
    }

    // A start the platform refuses is answered as well; the sound stays stopped.
    catcher.messages.clear();
    // The failure holds for a single call: the same request is accepted further down without the
    // result being set back.
    platform.setResult("TVKIT_MEDIA_PlayFile", -1, 1);
    send(Vostrel::MID_PlayMovie, movie("/Tumbel/Movies/intro.mp4"));
    Port::drainPlatformEvents();
    EXPECT_EQ(catcher.count(Vostrel::MID_NotifyMovieStopped), 1);
    EXPECT_FALSE(isVideoPlaying());

    // Accepted: joined to the working folder, played on channel 0 after a stop.
    catcher.messages.clear();
    platform.clearCalls();
    EXPECT_FALSE(send(Vostrel::MID_PlayMovie, movie("/Tumbel/Movies/intro.mp4")));
    std::vector<std::string> const calls = platform.callLog();
    // Guards the index below, since size() - 2 would wrap around on a shorter log.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2], "TVKIT_MEDIA_Stop(0)");
    // The address keeps its leading slash, which becomes the separator after the working folder.
    // The last argument is 1 for a movie, where the music retries further down pass 0.
    EXPECT_EQ(calls.back(), "TVKIT_MEDIA_PlayFile(0, \"" + workingFolder() + "/Tumbel/Movies/intro.mp4\", 1)");
    EXPECT_TRUE(isVideoPlaying());
    EXPECT_EQ(catcher.count(Vostrel::MID_NotifyMovieStopped), 0);

    // Stopped by the movie screen: answered once; a second stop only logs.
    platform.clearCalls();
    // Both stops are consumed, but only the first finds a movie playing and reaches the platform.
    // Its notification is sent within the call, with no drain in between, unlike the answer to a
    // refused start.
    EXPECT_TRUE(send(Vostrel::MID_StopMovie));
    EXPECT_TRUE(send(Vostrel::MID_StopMovie));
    EXPECT_EQ(platform.callLog(), std::vector<std::string>{"TVKIT_MEDIA_Stop(0)"});
    EXPECT_EQ(catcher.count(Vostrel::MID_NotifyMovieStopped), 1);
    EXPECT_FALSE(isVideoPlaying());
}

TEST_F(PortMessagesTest, ARefusedMovieEndsTheWaitQueuedAfterTheRequest) {
    // As the movie screen does: the request first, then the wait, which begins with the
    // next frame's step. A refused start and one the platform fails both end it.
    TestSupport::writeFile("Tumbel/Movies/intro.mp4", "not really a video");
    // One round is refused because of its path and never reaches the platform. The other has a
    // valid path, and the platform's own start fails.
    for (bool platformFails : {false, true}) {
        SCOPED_TRACE(platformFails);
        if (platformFails) {
            platform.setResult("TVKIT_MEDIA_PlayFile", -1, 1);
        }
        send(Vostrel::MID_PlayMovie, movie(platformFails ? "/Tumbel/Movies/intro.mp4" : "/etc/passwd"));
        Tumbel::Action_WaitForMovieToComplete wait;
        // The first step leaves the wait unfinished. The answer is still in the event queue at
        // this point; had it been sent from within the request, it would have gone out before
        // there was a wait to hear it.
        EXPECT_FALSE(wait.execute(1.0f / 60.0f));
        Port::drainPlatformEvents();
        EXPECT_TRUE(wait.execute(1.0f / 60.0f));
        EXPECT_FALSE(isVideoPlaying());
    }
}

TEST_F(PortMessagesTest, WhileAVideoPlaysOnlyChannelZerosEndEndsItAndEffectsStillFreeTheirChannels) {
    SharedPtr<SoundEffectInstance> effect = oneShot();
    effect->play(1.0f);
    // Effects start at channel 1, because channel 0 carries the movies and the music.
    ASSERT_EQ(effect->getChannel(), 1);
    // The flag is set by hand, so there is a playing video without any movie request and the
    // events below are the only input.
    bVideoStatus = true;
    platform.mediaEvent(1, TVKIT_CB_MSG_ENDED);   // the effect's end
    platform.mediaEvent(0, TVKIT_CB_MSG_STARTED); // the video's own start
    // The fake's events only join the queue, and their effects show after a drain.
    Port::drainPlatformEvents();
    EXPECT_TRUE(isVideoPlaying());
    EXPECT_EQ(Vostrel::_getChannelStatus(1), Vostrel::ChannelState_Free);
    EXPECT_EQ(catcher.count(Vostrel::MID_NotifyMovieStopped), 0);

    // Two ends in one drain: the first clears the flag and notifies, and the second finds no video
    // playing, so the count stays at one.
    platform.mediaEvent(0, TVKIT_CB_MSG_ENDED);
    platform.mediaEvent(0, TVKIT_CB_MSG_ENDED);
    Port::drainPlatformEvents();
    EXPECT_FALSE(isVideoPlaying());
    EXPECT_EQ(catcher.count(Vostrel::MID_NotifyMovieStopped), 1);
}

// ---- media events -------------------------------------------------------------------------

TEST_F(PortMessagesTest, AnEndQueuedBeforeAChannelStartsAgainNeverEndsTheNewSound) {
    // With channels 1 and 2 taken, the first free one is 3, which both sounds below get in turn.
    Vostrel::_setChannelStatus(1, Vostrel::ChannelState_Playing);
    Vostrel::_setChannelStatus(2, Vostrel::ChannelState_Playing);
    SharedPtr<SoundEffectInstance> first = oneShot();
    SharedPtr<SoundEffectInstance> second = oneShot();
    first->play(1.0f);
    ASSERT_EQ(first->getChannel(), 3);
    // The first sound ends on the platform's thread; its end waits in the queue.
    platform.mediaEvent(3, TVKIT_CB_MSG_ENDED);
    platform.mediaEvent(4, TVKIT_CB_MSG_ENDED);
    // Stopping frees channel 3, so the second sound takes it while the first one's end is still
    // queued.
    first->stop();
    second->play(1.0f);
    ASSERT_EQ(second->getChannel(), 3);
    // Channel 4 is only marked as playing and no sound is started on it, so its queued end still
    // counts and has to free it.
    Vostrel::_setChannelStatus(4, Vostrel::ChannelState_Playing);
    Port::drainPlatformEvents();
    EXPECT_EQ(second->getState(), SoundEffectInstance::ES_Playing);
    EXPECT_EQ(Vostrel::_getChannelStatus(3), Vostrel::ChannelState_Playing);
    // Other channels' events are kept.
    EXPECT_EQ(Vostrel::_getChannelStatus(4), Vostrel::ChannelState_Free);

    // Without a new start there, an end frees the channel.
    platform.mediaEvent(3, TVKIT_CB_MSG_ENDED);
    // The channel had no start after this end was queued, so now the same event does stop the
    // second sound.
    Port::drainPlatformEvents();
    EXPECT_EQ(second->getState(), SoundEffectInstance::ES_Stopped);
}

TEST_F(PortMessagesTest, MusicErrorsAreRetriedThreeTimesUntilTheMusicStartsAgain) {
    // Only the track's name is set and no music is played, so each PlayFile in the log comes from
    // a retry.
    Vostrel::_setCurrentMusicTrack("Tumbel/Audio/m.wav");
    // Four errors in one drain give three retries. The fourth finds them used up, and so does the
    // single error after this drain.
    for (int i = 0; i < 4; ++i) {
        platform.mediaEvent(0, TVKIT_CB_MSG_ERROR);
    }
    Port::drainPlatformEvents();
    EXPECT_EQ(count("TVKIT_MEDIA_PlayFile(0, \"Tumbel/Audio/m.wav\", 0)"), 3);
    platform.mediaEvent(0, TVKIT_CB_MSG_ERROR);
    Port::drainPlatformEvents();
    EXPECT_EQ(count("TVKIT_MEDIA_PlayFile"), 3);
    // A start gives the retries back, so the error after it is answered with a fourth PlayFile in
    // all.
    platform.mediaEvent(0, TVKIT_CB_MSG_STARTED);
    platform.mediaEvent(0, TVKIT_CB_MSG_ERROR);
    Port::drainPlatformEvents();
    EXPECT_EQ(count("TVKIT_MEDIA_PlayFile"), 4);
}

// ---- television volume --------------------------------------------------------------------

TEST_F(PortMessagesTest, TheVolumeRaisedForAVideoIsPutBackOnce) {
    // The numbers fit a factor of 1.9 with a ceiling of 100: 20 becomes 38, and 60 would be 114
    // and stays at 100.
    EXPECT_EQ(videoRaisedVolume(20), 38);
    EXPECT_EQ(videoRaisedVolume(60), 100);
    EXPECT_EQ(videoRaisedVolume(0), 0);
    struct Case {
        char const* what;
        // The volume from before the raise, as kept in g_AppVolume. Zero means that there is
        // nothing to put back.
        unsigned char saved;
        unsigned char tv;
        bool readFails;
        bool setFails;
        int restored; // -1: no volume is set
        unsigned char savedAfter;
    };
    // A volume that is still the raised one goes back to the saved value exactly. One that the
    // viewer changed is divided by the same factor: 57 gives 30, and 50 gives 26 after rounding
    // down. The capped case needs the exact way, since 100 divided by 1.9 would give 52 and not
    // the saved 90. At 1 the division gives less than one, so 1 is set.
    Case const cases[] = {
        {"unchanged", 20, 38, false, false, 20, 0},
        {"viewer raised it", 20, 57, false, false, 30, 0},
        {"viewer set 50", 20, 50, false, false, 26, 0},
        {"raise capped at 100", 90, 100, false, false, 90, 0},
        {"undone to at least 1", 20, 1, false, false, 1, 0},
        {"television muted", 20, 0, false, false, -1, 20},
        {"volume unreadable", 20, 38, true, false, -1, 20},
        {"set refused", 20, 38, false, true, 20, 20},
        {"nothing saved", 0, 38, false, false, -1, 0},
    };
    for (Case const& c : cases) {
        g_AppVolume = c.saved;
        platform.setVolume(TVKIT_VOLUME_TYPE_TV, c.tv);
        // These results last until they are set again, so every case sets both, and a 0 undoes a
        // failure from the case before.
        platform.setResult("TVKIT_SYSTEM_GetVolume", c.readFails ? -1 : 0);
        platform.setResult("TVKIT_SYSTEM_SetVolume", c.setFails ? -1 : 0);
        platform.clearCalls();
        resetVolumeIfChanged();
        std::vector<std::string> const calls = platform.callLog();
        if (c.restored < 0) {
            EXPECT_EQ(count("TVKIT_SYSTEM_SetVolume"), 0) << c.what;
        } else {
            ASSERT_FALSE(calls.empty()) << c.what;
            // A refused set is logged like any other call, so this check holds for that case too.
            EXPECT_EQ(calls.back(), "TVKIT_SYSTEM_SetVolume(0, 2, 0, " + std::to_string(c.restored) + ")")
                << c.what;
        }
        // The saved value is cleared only after a set that worked. When the television is muted,
        // unreadable or refuses, it stays at 20, so a later call can still put the volume back.
        EXPECT_EQ(g_AppVolume.load(), c.savedAfter) << c.what;
    }
}

// ---- progress reset -----------------------------------------------------------------------

class ProgressResetTest : public PortMessagesTest {
protected:
    void SetUp() override {
        PortMessagesTest::SetUp();
        // The class is installed before the instance is asked for, so that the game object is of
        // that class.
        Tumbel::TumbelGame_OSKA::installAsGameClass();
        tumbel = Tumbel::TumbelGame::getInstance();
        tumbel->setDatabasePaths("/", ".", "/Tumbel/Data/", ".");
        updateDatabaseAt(tumbel->getUserDatabasePath(), Port::kTemplateDatabase);
        ASSERT_TRUE(DatabaseManager::openDatabase(tumbel->getUserDatabasePath()));
        ASSERT_TRUE(DatabaseManager::insertEntry("Settings", "Name, Value", Vostrel::SqlValues{"TestMarker", 42}));
    }
    void TearDown() override {
        // Closed before the base class cleans up and before the content folder goes. The read-only
        // flag is static and would otherwise carry over into the next test.
        DatabaseManager::closeDatabase();
        DatabaseManager::setReadOnlySession(false);
        PortMessagesTest::TearDown();
    }
    // Asks the database that is open at the moment, so it shows which file the game is really
    // using after a reset.
    static int markers() {
        return DatabaseManager::numResults("Value", "Settings", "Name = ?", Vostrel::SqlValues{"TestMarker"});
    }
    // A member of the derived class, so it is built after the base's folder and destroyed before
    // it.
    PortTest::ScratchContent content;
};

TEST_F(ProgressResetTest, TheTemplatesCopyReplacesTheDatabaseWhichStaysOpen) {
    ASSERT_EQ(markers(), 1);
    EXPECT_TRUE(send(Vostrel::MID_ResetProgress));
    EXPECT_TRUE(DatabaseManager::isOpen());
    EXPECT_EQ(markers(), 0);
    // Without this check an empty new database would pass too, because it has no marker either.
    EXPECT_GT(DatabaseManager::numResults("Name", "Settings", "1 = 1"), 0);
}

TEST_F(ProgressResetTest, WithoutATemplateTheOldDatabaseStaysOpenWithItsProgress) {
    // With the template moved away there is nothing to copy, so the reset has to find that out
    // before it gives up the old file.
    std::filesystem::rename("Tumbel/Data/tobbs.db", "Tumbel/Data/tobbs.db.away");
    EXPECT_FALSE(send(Vostrel::MID_ResetProgress)) << "not consumed: the page tells the player";
    EXPECT_TRUE(DatabaseManager::isOpen());
    EXPECT_EQ(markers(), 1);
}

// A session that plays on the shipped file (no player file could be made) keeps it open when
// a reset cannot make one either.
TEST_F(ProgressResetTest, ASessionWithoutAPlayerFileKeepsReadingTheShippedOne) {
    // Closed first, so that the folder isn't removed from under an open database. The plain file
    // put in its place then keeps a reset from making the folder again.
    DatabaseManager::closeDatabase();
    std::filesystem::remove_all(".oskaapp_user_data");
    std::ofstream(".oskaapp_user_data") << "not a folder";
    // Set before the open, so the shipped file is never open for writing here.
    DatabaseManager::setReadOnlySession(true);
    ASSERT_TRUE(DatabaseManager::openDatabase(Port::contentFile(Port::kTemplateDatabase)));
    EXPECT_FALSE(send(Vostrel::MID_ResetProgress));
    EXPECT_TRUE(DatabaseManager::isOpen());
    EXPECT_GT(DatabaseManager::numResults("ID", "HubInfo", ""), 0);
}

// A reset, by the settings page or by the debug menu, that makes a player file where a session
// read the shipped one (the folder could be written again) saves into it from then on; the
// shipped file stays as it was.
TEST_F(ProgressResetTest, AResetThatMakesAPlayerFileEndsAReadOnlySession) {
    std::string const shipped = Port::contentFile(Port::kTemplateDatabase);
    std::string const shippedBytes = TestSupport::readBytes(shipped);
    for (char const* way : {"settings page", "debug menu"}) {
        SCOPED_TRACE(way);
        // The second round starts with the player file and the writable session that the first one
        // left, so both are undone before the shipped file is opened read-only again.
        DatabaseManager::closeDatabase();
        std::filesystem::remove(tumbel->getUserDatabasePath());
        DatabaseManager::setReadOnlySession(true);
        ASSERT_TRUE(DatabaseManager::openDatabase(shipped));
        // Wrapped in a string because comparing the two pointers would compare addresses and not
        // the text.
        if (std::string(way) == "settings page") {
            EXPECT_TRUE(send(Vostrel::MID_ResetProgress));
        } else {
            tumbel->resetUserDatabase(Vostrel::DatabaseManager::kDatabaseKey);
        }
        EXPECT_FALSE(DatabaseManager::isReadOnlySession());
        // 43 and not the 42 from the set-up, so the row read back below can only be this one.
        EXPECT_TRUE(DatabaseManager::insertEntry("Settings", "Name, Value", Vostrel::SqlValues{"TestMarker", 43}));
        // Closed before the query by path, so the marker is looked for in the file itself and not
        // in the session that wrote it.
        DatabaseManager::closeDatabase();
        int marker = 0;
        EXPECT_TRUE(DatabaseManager::queryIntFromFile(tumbel->getUserDatabasePath(),
                                                      "SELECT Value FROM Settings WHERE Name = ?",
                                                      Vostrel::SqlValues{"TestMarker"}, marker));
        EXPECT_EQ(marker, 43);
        EXPECT_EQ(TestSupport::readBytes(shipped), shippedBytes);
    }
}

// ---- the real media layer -----------------------------------------------------------------

char const* const kLoopList = R"(<SoundList>
  <Group id="7" loop="true"><Sound filename="/Tumbel/Audio/hum.wav"/></Group>
</SoundList>)";

// A looping effect whose feed is held back longer than its queued audio lasts runs dry. Its
// next-buffer warning would feed it again by itself; here it is lost (a platform need not
// send it before the end), so only the rule for the end of a playing loop can make it play
// again when the drain comes.
TEST(PortRealMediaTest, ALoopThatRanDryWhileTheDrainWasHeldBackPlaysAgain) {
    TestSupport::ScratchFolder folder("tumbel_loop");
    Port::platformEvents().clear();
    Port::connectPlatformEvents();
    TVKIT_MEDIA_CONFIG_T const nullSink{0, 0, 0, 20};
    // No fake platform is made in this test, so the calls reach the real media layer and the
    // events come at their real times.
    ASSERT_EQ(TVKIT_MEDIA_Initialize(&_MediaEventCallback, &nullSink), 0);
    TestSupport::writeFile("Tumbel/Audio/sounds.xml", kLoopList);
    // 4800 samples at 16000 a second make the 0.3 s. That is longer than the first chunk, so even
    // one pass through the sound needs a second feed.
    TestSupport::writeFile("Tumbel/Audio/hum.wav", SoundTest::makeWav(16000, 4800)); // 0.3 s
    Vostrel::SoundManager::teardown();
    Vostrel::SoundManager* sound = Vostrel::SoundManager::getInstancePtr();
    ASSERT_TRUE(sound->init("/Tumbel/Audio/sounds.xml", 32000));
    sound->setSoundVolume(1.0f);
    SoundTest::InstanceCatcher got;
    sound->newSoundSpecific(7, 0, got.callback(), PropertyList());
    ASSERT_EQ(got.instances.size(), 1u);
    SharedPtr<SoundEffectInstance> hum = got.last();
    // Reading the log also empties it, and the result is dropped on purpose.
    tvkit::testing::takeMediaEventLog();
    hum->play(1.0f);
    int const channel = hum->getChannel();
    ASSERT_GE(channel, 1);

    // A main thread that stalls: its first chunk (0.19 s) plays out unfed. The queue is
    // held here until the end arrives; the channel's warnings are then left out.
    Port::PlatformEventQueue& queue = Port::platformEvents();
    std::vector<Port::PlatformEvent> held;
    bool ended = false;
    // A limit of three seconds, so that a loop that never runs dry fails the test and doesn't hang
    // it.
    auto const giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!ended && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Port::PlatformEvent event;
        // Takes out all that is queued at this moment without handling it. This is how the test
        // holds back the drain: the sound manager learns nothing of these events while the audio
        // runs out.
        while (queue.popBefore(queue.mark(), event)) {
            ended = ended || (event.kind == Port::PlatformEvent::Media && event.channel == channel &&
                              event.code == TVKIT_CB_MSG_ENDED);
            held.push_back(event);
        }
    }
    ASSERT_TRUE(ended) << "the loop did not run dry";
    int warnings = 0;
    // The events go back in the order they came, without this channel's warnings, so its end is
    // what remains to restart the loop.
    for (Port::PlatformEvent const& event : held) {
        bool const warning = event.kind == Port::PlatformEvent::Media && event.channel == channel &&
                             event.code == TVKIT_CB_MSG_NEXT_BUFFER;
        warnings += warning;
        if (!warning) {
            queue.push(event);
        }
    }
    // Shows that there were warnings to leave out. Without any, the restart below would not prove
    // that the end alone is enough.
    EXPECT_GE(warnings, 1) << "the platform warned before the end";
    // Drops the records of the first play, so that a start counted from here on can only be the
    // restart.
    tvkit::testing::takeMediaEventLog();

    // Frames again: the channel starts again and keeps asking for chunks.
    int started = 0, nextBuffers = 0;
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while ((started == 0 || nextBuffers < 2) && std::chrono::steady_clock::now() < until) {
        Port::drainPlatformEvents();
        for (tvkit::testing::MediaEventRecord const& r : tvkit::testing::takeMediaEventLog()) {
            started += r.channel == channel && r.event == TVKIT_CB_MSG_STARTED;
            // Warnings count only once the restart has been seen, which the line above may do for
            // an earlier record of the same batch.
            nextBuffers += started > 0 && r.channel == channel && r.event == TVKIT_CB_MSG_NEXT_BUFFER;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Exactly one start: the end must not restart the loop twice. Two warnings after it show that
    // the feeding goes on past the first new chunk.
    EXPECT_EQ(started, 1);
    EXPECT_GE(nextBuffers, 2);
    EXPECT_EQ(hum->getState(), SoundEffectInstance::ES_Playing);

    hum.reset();
    // Taken down from the top: the sound manager first, then the media layer below it. The channel
    // table and the queue are cleared last, when no more events can come in.
    Vostrel::SoundManager::teardown();
    EXPECT_EQ(TVKIT_MEDIA_Finalize(), 0);
    Vostrel::MediaChannelTable::reset();
    Port::platformEvents().clear();
}

// A video on the real media layer: while it plays the frame loop clears transparently and
// leaves the sound alone; its end stops it with one notification.
class PortMovieTest : public TestSupport::GLTest {
protected:
    // The media layer ends first, so no event arrives while the rest is put back. The video length
    // and the sound volume are restored because the test changes both.
    void TearDown() override {
        TVKIT_MEDIA_Finalize();
        tvkit::testing::setVideoSeconds(3.0);
        Vostrel::SoundManager::getInstancePtr()->setSoundVolume(1.0f);
        Vostrel::MediaChannelTable::reset();
        Port::platformEvents().clear();
        bVideoStatus = false;
    }
    TestSupport::ScratchFolder folder{"tumbel_movie"};
};

TEST_F(PortMovieTest, AVideoPlaysToItsEndWithOneNotification) {
    PortTest::prepareGameFrames();
    Port::platformEvents().clear();
    Port::connectPlatformEvents();
    Port::installMessageForwarder();
    TestSupport::writeFile("Tumbel/Movies/intro.mp4", "not really a video");
    // Shorter than the three seconds that TearDown puts back, so the video ends well within the
    // loop's limit. It has to be set before the movie starts.
    tvkit::testing::setVideoSeconds(0.2);
    TVKIT_MEDIA_CONFIG_T const nullSink{0, 0, 0, 20};
    ASSERT_EQ(TVKIT_MEDIA_Initialize(&_MediaEventCallback, &nullSink), 0);
    PortTest::MessageCatcher catcher;

    send(Vostrel::MID_PlayMovie, movie("/Tumbel/Movies/intro.mp4"));
    // An ASSERT, because the loop below would otherwise leave at once and check nothing.
    ASSERT_TRUE(isVideoPlaying());
    // A sound update would now pause this channel.
    Vostrel::SoundManager::getInstancePtr()->setSoundVolume(0.0f);
    // Channel 1 is only marked as playing. With the volume at zero it is the trap for the loop
    // below: if its status changes, the frame loop has updated the sound during the video.
    Vostrel::_setChannelStatus(1, Vostrel::ChannelState_Playing);

    int framesWhilePlaying = 0;
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
        // Drained before the frame, so the round that sees the end leaves without drawing. The
        // last picture is therefore one drawn during the video, which the transparent pixel below
        // relies on.
        Port::drainPlatformEvents();
        if (!isVideoPlaying()) {
            break;
        }
        run_kpz();
        ++framesWhilePlaying;
        EXPECT_EQ(Vostrel::_getChannelStatus(1), Vostrel::ChannelState_Playing);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(isVideoPlaying());
    // The channel check runs only inside the loop, so at least one frame must have passed through
    // it.
    EXPECT_GT(framesWhilePlaying, 0);
    // The middle of the 1280 by 720 screen. Alpha 0 lets the video show through, and the same
    // pixel has alpha 255 once the video is over.
    EXPECT_EQ(gl->pixel(640, 360), TestSupport::rgba(0, 0, 0, 0));
    EXPECT_EQ(catcher.count(Vostrel::MID_NotifyMovieStopped), 1);

    // Once it is over, the loop clears opaquely again and nothing more arrives.
    Vostrel::_setChannelStatus(1, Vostrel::ChannelState_Free);
    Port::drainPlatformEvents();
    run_kpz();
    EXPECT_EQ(gl->pixel(640, 360), TestSupport::rgba(0, 0, 0, 255));
    EXPECT_EQ(catcher.count(Vostrel::MID_NotifyMovieStopped), 1);
}

} // namespace
