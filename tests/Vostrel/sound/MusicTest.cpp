/*
 * Drives SoundManager's music through the fake platform, using a sound list and small files
 * written for each test. Most tests set mRequestedMusicGroup or mRequestedMusicTrack and run
 * update, which compares the request with what is playing and starts a track on channel 0 if they
 * differ. Others call the play functions directly or replace tracks by file name. Results are read
 * from the recorded platform calls, the manager's getters and the channel state. The files must
 * exist before init, which sorts listed tracks into present and missing ones.
 */
#include "SoundTestSupport.h"
#include "Vostrel/app/EngineHooks.h"

using namespace Vostrel;
using SoundTest::FakeSoundTest;
using SoundTest::makeWav;
using SoundTest::writeFile;

namespace {

// Group 3 is left out on purpose as an unknown id, and group 6 lists only gone.ogg, which is never
// written, so it has no playable track. The leading slash is dropped on loading: tracks appear
// later as "Tumbel/Music/...".
char const* const kList = R"(<SoundList>
  <Music>
    <Group id="2"><Track filename="/Tumbel/Music/t20.wav"/><Track filename="/Tumbel/Music/t21.wav"/>
                  <Track filename="/Tumbel/Music/t22.wav"/></Group>
    <Group id="4"><Track filename="/Tumbel/Music/t40.wav"/><Track filename="/Tumbel/Music/t41.wav"/></Group>
    <Group id="5"><Track filename="/Tumbel/Music/t50.wav"/><Track filename="/Tumbel/Music/t51.wav"/>
                  <Track filename="/Tumbel/Music/one.ogg"/></Group>
    <Group id="6"><Track filename="/Tumbel/Music/gone.ogg"/></Group>
  </Music>
</SoundList>)";

class MusicTest : public FakeSoundTest {
protected:
    void SetUp() override {
        FakeSoundTest::SetUp();
        writeFile("Tumbel/Audio/sounds.xml", kList);
        for (char const* name : {"t20", "t21", "t22", "t40", "t41", "t50", "t51"}) {
            writeFile(std::string("Tumbel/Music/") + name + ".wav", makeWav(8000, 10));
        }
        writeFile("Tumbel/Music/one.ogg", "not really");
        ASSERT_TRUE(sm()->init("/Tumbel/Audio/sounds.xml", 16000));
        // At volume 0 a track is paused as soon as it starts, so the tests need an audible volume.
        // Clearing the calls afterwards makes each test's log start empty.
        sm()->setMusicVolume(0.5f);
        mFake.clearCalls();
    }

    // at() throws on an unknown group or index instead of reading past the list. The reference
    // points into the manager's own vector, so do not keep it across a refresh or teardown.
    std::string const& track(unsigned int group, size_t index) {
        return sm()->getMusicGroups().at(group).mTracks.at(index);
    }
    void updates(int n) {
        for (int i = 0; i < n; ++i) {
            sm()->update(1.0f / 60.0f);
        }
    }
};

} // namespace

TEST_F(MusicTest, TheRequestedGroupStartsOnceAndKeepsPlaying) {
    EXPECT_EQ(sm()->getCurrentMusicTrack(), -1);
    updates(3); // nothing requested
    EXPECT_TRUE(calls().empty());

    sm()->mRequestedMusicGroup = 2;
    updates(1);
    // Any track of group 2 may be picked, so the expected text stops at "t2", which matches t20,
    // t21 and t22.
    ASSERT_EQ(countCalls("TVKIT_MEDIA_PlayFile(0, \"Tumbel/Music/t2"), 1);
    EXPECT_EQ(sm()->getCurrentMusicGroup(), 2);
    EXPECT_TRUE(sm()->isMusicPlaying());
    EXPECT_FALSE(sm()->isMusicPaused());
    int current = sm()->getCurrentMusicTrack();
    // This has to be an ASSERT: with -1 the cast to size_t below would give a huge index.
    ASSERT_GE(current, 0);
    EXPECT_EQ(_getCurrentMusicTrack(), track(2, static_cast<size_t>(current)));
    EXPECT_EQ(_getChannelStatus(0), ChannelState_Playing);

    updates(5);
    EXPECT_EQ(countCalls("TVKIT_MEDIA_PlayFile"), 1);
    // The requested track is the current one: nothing restarts.
    sm()->mRequestedMusicTrack = current;
    updates(2);
    EXPECT_EQ(countCalls("TVKIT_MEDIA_PlayFile"), 1);
    // No group requested while group 2 plays: the music goes on.
    sm()->mRequestedMusicGroup = -1;
    sm()->mRequestedMusicTrack = -1;
    updates(2);
    EXPECT_EQ(countCalls("TVKIT_MEDIA_PlayFile"), 1);
    EXPECT_EQ(countCalls("TVKIT_MEDIA_Stop"), 0);
    EXPECT_TRUE(sm()->isMusicPlaying());
}

TEST_F(MusicTest, ATrackOfAnotherGroupIsReachedInTwoUpdates) {
    sm()->mRequestedMusicGroup = 4;
    updates(1);
    sm()->mRequestedMusicGroup = 5;
    sm()->mRequestedMusicTrack = 1;
    updates(1);
    EXPECT_EQ(sm()->getCurrentMusicGroup(), 5);
    // The first update only changes the group and may land on any of its tracks; the second moves
    // to track 1 if needed. The number of starts is therefore not fixed, and the stops are
    // compared with it rather than with a constant.
    updates(1);
    EXPECT_EQ(sm()->getCurrentMusicTrack(), 1);
    EXPECT_EQ(_getCurrentMusicTrack(), track(5, 1));
    std::vector<std::string> log = calls();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "TVKIT_MEDIA_PlayFile(0, \"" + track(5, 1) + "\", 0)");
    // Every start first stops the track before it.
    EXPECT_EQ(countCalls("TVKIT_MEDIA_Stop(0)"), countCalls("TVKIT_MEDIA_PlayFile") - 1);
    // Once group and track match the request, further updates must add no calls.
    updates(3);
    EXPECT_EQ(calls().size(), log.size());
}

TEST_F(MusicTest, MutedMusicIsNeverHeard) {
    // Muted when the group starts: paused in the same call, and never resumed.
    sm()->setMusicVolume(0.0f);
    sm()->mRequestedMusicGroup = 2;
    updates(3);
    std::vector<std::string> log = calls();
    ASSERT_EQ(log.size(), 2u);
    // 25 is the length of the compared prefix, up to and including the opening quote; the track
    // name after it is left open.
    EXPECT_EQ(log[0].compare(0, 25, "TVKIT_MEDIA_PlayFile(0, \""), 0);
    EXPECT_EQ(log[1], "TVKIT_MEDIA_Pause(0)");
    EXPECT_TRUE(sm()->isMusicPaused());
    EXPECT_EQ(_getChannelStatus(0), ChannelState_Paused);
    // Neither a general unpause nor a change of group may resume the music while its volume is 0.
    sm()->setAllPaused(false);
    sm()->playMusicFromGroup(4, true);
    EXPECT_EQ(countCalls("TVKIT_MEDIA_Resume"), 0);
    EXPECT_TRUE(sm()->isMusicPaused());

    // Muted while playing: paused at once; raising the volume does not resume it.
    SoundManager::teardown();
    // The teardown discarded the loaded list and the settings, so init and the volume have to be
    // repeated.
    ASSERT_TRUE(sm()->init("/Tumbel/Audio/sounds.xml", 16000));
    sm()->setMusicVolume(0.5f);
    sm()->mRequestedMusicGroup = 2;
    updates(1);
    mFake.clearCalls();
    sm()->setMusicVolume(0.0f);
    EXPECT_EQ(calls(), std::vector<std::string>{"TVKIT_MEDIA_Pause(0)"});
    updates(1);
    // Still a single pause: the update must not pause music that is already paused.
    EXPECT_EQ(calls(), std::vector<std::string>{"TVKIT_MEDIA_Pause(0)"});
    sm()->setMusicVolume(0.5f);
    updates(2);
    EXPECT_TRUE(sm()->isMusicPaused());
    // Only this explicit request resumes the music; the raised volume alone did not.
    sm()->setMusicPaused(false);
    EXPECT_FALSE(sm()->isMusicPaused());
    EXPECT_EQ(calls().back(), "TVKIT_MEDIA_Resume(0)");

    sm()->pauseMusic();
    // Stopping also clears the paused flag, so the music ends up neither playing nor paused.
    sm()->stopMusic();
    EXPECT_FALSE(sm()->isMusicPaused());
    EXPECT_FALSE(sm()->isMusicPlaying());
    EXPECT_EQ(_getChannelStatus(0), ChannelState_Free);
}

TEST_F(MusicTest, DirectPlayFunctionsCheckTheirTrack) {
    // Group 2 has tracks 0 to 2, so 7 and -1 are out of range, and group 3 does not exist. The
    // checks come before any platform call, so a bad request cannot stop music that is playing.
    EXPECT_FALSE(sm()->playSpecificMusicFromGroup(2, 7));
    EXPECT_FALSE(sm()->playSpecificMusicFromGroup(2, -1));
    EXPECT_FALSE(sm()->playSpecificMusicFromGroup(3, 0));
    EXPECT_FALSE(sm()->playMusicFromGroup(6, true)); // no track exists
    EXPECT_FALSE(sm()->playMusicFromGroup(-1, true));
    EXPECT_FALSE(sm()->playCurrentTrackInGroup(2)); // never played
    EXPECT_TRUE(calls().empty());

    ASSERT_TRUE(sm()->playSpecificMusicFromGroup(2, 2));
    // The track after 2, the last of three, wraps round to 0.
    ASSERT_TRUE(sm()->playNextTrackInGroup(2));
    EXPECT_EQ(sm()->getCurrentMusicTrack(), 0);
    EXPECT_EQ(_getCurrentMusicTrack(), track(2, 0));
    ASSERT_TRUE(sm()->playCurrentTrackInGroup(2));
    EXPECT_EQ(sm()->getCurrentMusicTrack(), 0);
    EXPECT_TRUE(sm()->switchThemeMusicTo(2)); // already playing: nothing new
    // The three starts are track 2, the wrapped track 0, and track 0 again from
    // playCurrentTrackInGroup, which restarts it. switchThemeMusicTo adds none.
    EXPECT_EQ(countCalls("TVKIT_MEDIA_PlayFile"), 3);

    // A start the platform refuses changes nothing but the stop of the old track.
    mFake.setResult("TVKIT_MEDIA_PlayFile", -1, 1);
    EXPECT_FALSE(sm()->playSpecificMusicFromGroup(4, 0));
    EXPECT_FALSE(sm()->isMusicPlaying());
    // The old track is already stopped, yet the current group stays 2 because group and track are
    // updated only after a successful start.
    EXPECT_EQ(sm()->getCurrentMusicGroup(), 2);

    sm()->clearHubMusicChannels();
    EXPECT_EQ(sm()->getCurrentMusicTrack(), -1);
}

TEST_F(MusicTest, ARefusedTrackIsTriedThreeTimesThenOnlyAfterANewRequestOrARefresh) {
    int logged = 0;
    // Counts only messages of severity 4 and above, so lesser messages do not disturb the expected
    // totals.
    Logger::setSink([&](char const*, Logger::Severity severity, std::string const&) { logged += severity >= 4; });
    int musicStarts = 0;
    MediaChannelTable::hooks().channelStarting = [&](TVKIT_CHANNEL channel) { musicStarts += channel == 0; };
    // Without a count the failure lasts until another setResult replaces it.
    mFake.setResult("TVKIT_MEDIA_PlayFile", -1);
    sm()->mRequestedMusicGroup = 2;
    updates(10);
    EXPECT_EQ(countCalls("TVKIT_MEDIA_PlayFile"), 3);
    EXPECT_EQ(logged, 1);
    // The hook runs before the platform answers, so refused starts count as well.
    EXPECT_EQ(musicStarts, 3);
    EXPECT_FALSE(sm()->isMusicPlaying());

    // Another request is tried (three times again)...
    sm()->mRequestedMusicGroup = 4;
    updates(5);
    EXPECT_EQ(countCalls("TVKIT_MEDIA_PlayFile"), 6);
    // ... and so is the same one once a track was refreshed, now with success.
    mFake.setResult("TVKIT_MEDIA_PlayFile", 0);
    updates(3);
    // The platform would accept a start by now, but the request for group 4 has used up its three
    // tries and stays given up.
    EXPECT_EQ(countCalls("TVKIT_MEDIA_PlayFile"), 6);
    sm()->refreshStreamedTrack("Tumbel/Music/t41.wav", 4);
    updates(3);
    EXPECT_EQ(countCalls("TVKIT_MEDIA_PlayFile"), 7);
    EXPECT_TRUE(sm()->isMusicPlaying());
    // One message for each request given up, group 2 and group 4, not one for each refused start.
    EXPECT_EQ(logged, 2);
    // Both callbacks refer to locals of this test and are held in static places, so they must be
    // removed before it returns.
    Logger::setSink(Logger::Sink());
    MediaChannelTable::hooks() = MediaChannelTable::Hooks();
}

TEST_F(MusicTest, DownloadedTracksReplaceByWholeFileName) {
    ZipUtilities::mUserStoreBasePath = mFolder.path() + "/store";
    // Added: the missing "gone.ogg" becomes a track of group 6 under its new path.
    connectEngineHooks(); // as the game does at start
    // The group argument -1 names no group, so the track is looked up by file name across the
    // groups and found among the missing tracks of group 6.
    ZipUtilities::mRefreshHooks.refreshStreamedTrack("dl/gone.ogg", -1);
    EXPECT_EQ(sm()->getMusicGroups().at(6).mTracks, std::vector<std::string>{"dl/gone.ogg"});
    EXPECT_TRUE(sm()->getMusicGroups().at(6).mMissingTracks.empty());

    // Replaced: the matching track moves to the end under the new path; "ne.ogg" is no
    // match for "one.ogg".
    sm()->refreshStreamedTrack("dl/ne.ogg", -1);
    EXPECT_EQ(sm()->getMusicGroups().at(5).mTracks.size(), 3u);
    EXPECT_EQ(track(5, 2), "Tumbel/Music/one.ogg");
    std::string stored = mFolder.path() + "/store/t50.wav";
    sm()->refreshStreamedTrack(stored, 5);
    // Group 5 was t50, t51, one.ogg. Removing t50 shifts the others down, and the stored path is
    // appended as index 2.
    EXPECT_EQ(track(5, 0), "Tumbel/Music/t51.wav");
    EXPECT_EQ(track(5, 2), stored);

    // Outside the content folder and the store: refused.
    for (char const* bad : {"/etc/t40.wav", "../t40.wav", "Tumbel/../../t40.wav", "http://x/t40.wav"}) {
        sm()->refreshStreamedTrack(bad, -1);
    }
    // Each refused path ends in t40.wav, the name of a track in group 4, so an unchanged list
    // shows that the location was rejected and not merely the name.
    EXPECT_EQ(track(4, 0), "Tumbel/Music/t40.wav");
    EXPECT_EQ(sm()->getMusicGroups().at(4).mTracks.size(), 2u);
}

TEST_F(MusicTest, UpdateKeepsEffectsPausedAtSoundVolumeZero) {
    char* data = new char[64]();
    SharedPtr<SoundEffectInstance> effect(
        new SoundEffectInstance(SharedPtr<SoundResource>(new SoundResource(data, 64)),
                                SoundEffectInstance::CGT_Sound, 1.0f, "", false));
    effect->play(1.0f);
    sm()->setSoundVolume(0.0f);
    updates(1);
    // The state is read after an update, so the check fails if update resumes an effect that
    // volume 0 should keep paused.
    EXPECT_EQ(effect->getState(), SoundEffectInstance::ES_Paused);
}
