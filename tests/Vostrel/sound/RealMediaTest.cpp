// The sound layer on the stand-in's real media layer, mixing into its null sink: real
// timing, no audio device. Media events arrive on the platform's thread and are handed to
// the channel table on the test's thread, as the port does.
#include "SoundTestSupport.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace Vostrel;
using SoundTest::InstanceCatcher;
using SoundTest::makeWav;
using SoundTest::writeFile;

namespace {

// One platform callback held by value, so it can wait in the queue until the test's thread gets to
// it.
struct Event {
    int channel;
    unsigned event;
};

// Guards gQueue, which the platform's thread fills and pump() empties. The three are globals
// because the callback receives only a channel and a message, with no pointer to the fixture.
std::mutex gLock;
std::condition_variable gWake;
std::vector<Event> gQueue;

// Runs on the platform's thread, so it only records the event. Touching the channel table from
// here would race with the test, which reads and changes that table without a lock.
void onPlatformEvent(TVKIT_CHANNEL channel, TVKIT_CB_MSG event) {
    std::lock_guard<std::mutex> guard(gLock);
    gQueue.push_back({channel, event});
    gWake.notify_one();
}

// Group 140 holds a single sound, so a pick from it can only return index 0. Music group 1 has two
// tracks, so that a request for track 1 can be told from the default start of a group.
char const* const kList = R"(<SoundList>
  <Group id="140"><Sound filename="/Tumbel/Audio/blip.wav"/></Group>
  <Group id="7" loop="true"><Sound filename="/Tumbel/Audio/hum.wav"/></Group>
  <Music>
    <Group id="0"><Track filename="/Tumbel/Audio/m0.wav"/></Group>
    <Group id="1"><Track filename="/Tumbel/Audio/m1a.wav"/><Track filename="/Tumbel/Audio/m1b.wav"/></Group>
  </Music>
</SoundList>)";

class RealMediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed seed makes whatever is drawn from std::rand repeat from run to run.
        std::srand(3);
        {
            // Emptied before the media layer starts, so that events left over from an earlier test
            // are not taken for this one's.
            std::lock_guard<std::mutex> guard(gLock);
            gQueue.clear();
        }
        TVKIT_MEDIA_CONFIG_T config{0, 0, 0, 20}; // always the null sink
        ASSERT_EQ(TVKIT_MEDIA_Initialize(&onPlatformEvent, &config), 0);
        writeFile("Tumbel/Audio/sounds.xml", kList);
        writeFile("Tumbel/Audio/blip.wav", makeWav(16000, 1600)); // 0.1 s
        // 4800 samples of 2 bytes are 9600 bytes, and the 44-byte WAV header makes 9644.
        writeFile("Tumbel/Audio/hum.wav", makeWav(16000, 4800));  // 0.3 s, 9644 bytes
        writeFile("Tumbel/Audio/m0.wav", makeWav(16000, 8000));   // 0.5 s
        writeFile("Tumbel/Audio/m1a.wav", makeWav(16000, 8000));
        writeFile("Tumbel/Audio/m1b.wav", makeWav(16000, 8000));
        // The sound files must exist before init(), which sets missing ones aside. The teardown
        // gives init() a new manager, since a repeated init() adds the list's sounds a second
        // time.
        SoundManager::teardown();
        ASSERT_TRUE(sm()->init("/Tumbel/Audio/sounds.xml", 16000));
        sm()->setSoundVolume(1.0f);
        sm()->setMusicVolume(1.0f);
    }
    // The manager goes first, while the media layer is still up, and the channel table is reset
    // last of the three. The hooks are static and would otherwise carry over into the next test.
    void TearDown() override {
        SoundManager::teardown();
        TVKIT_MEDIA_Finalize();
        MediaChannelTable::reset();
        ScreenManager::hooks() = ScreenManagerHooks();
        ZipUtilities::mRefreshHooks = ZipUtilities::ContentRefreshHooks();
    }

    SoundManager* sm() { return SoundManager::getInstancePtr(); }

    // Runs "frames" on this thread: hands queued events to the channel table and, with
    // frames on, updates the sound manager, until done() holds or the time is up.
    template <class Done> bool pump(Done done, int timeoutMs, bool frames = false) {
        auto const end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (true) {
            std::vector<Event> events;
            {
                std::unique_lock<std::mutex> lock(gLock);
                // The 5 ms limit keeps frames and done() going when no event comes. The predicate
                // covers events queued before the wait began as well as spurious wake-ups.
                gWake.wait_for(lock, std::chrono::milliseconds(5), [] { return !gQueue.empty(); });
                // Swapping takes the whole batch in one step and lets the handlers run without the
                // lock, so the platform's thread can queue further events meanwhile.
                events.swap(gQueue);
            }
            for (Event const& e : events) {
                mSeen.push_back(e);
                MediaChannelTable::onMediaEvent(e.channel, e.event);
            }
            if (frames) {
                sm()->update(1.0f / 60.0f);
            }
            // Checked before the time limit, so a condition that comes true in the last round
            // still counts, and at least one round runs even with a tiny timeout.
            if (done()) {
                return true;
            }
            if (std::chrono::steady_clock::now() >= end) {
                return false;
            }
        }
    }
    // Counts from the start of the test, because mSeen is never cleared. Callers that want new
    // events compare with an earlier count.
    int seen(int channel, unsigned event) const {
        int n = 0;
        for (Event const& e : mSeen) {
            n += e.channel == channel && e.event == event ? 1 : 0;
        }
        return n;
    }

    SoundTest::ScratchFolder mFolder;
    std::vector<Event> mSeen;
};

} // namespace

TEST_F(RealMediaTest, AOneShotFromAGroupPlaysToItsEnd) {
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(sm()->playSoundFromGroup(140, 1.0f, 1.0f), 0);
    ASSERT_EQ(_getChannelStatus(1), ChannelState_Playing);
    ASSERT_TRUE(pump([] { return _getChannelStatus(1) == ChannelState_Free; }, 3000));
    auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The bound lies well under the nominal 100 ms to leave room for buffering and timer slack.
    EXPECT_GE(elapsed.count(), 60); // the 0.1 s sound was really played out
    EXPECT_EQ(seen(1, TVKIT_CB_MSG_STARTED), 1);
    EXPECT_EQ(seen(1, TVKIT_CB_MSG_ENDED), 1);
}

TEST_F(RealMediaTest, ALoopIsFedChunkByChunkPausedResumedAndStopped) {
    InstanceCatcher got;
    sm()->newSoundSpecific(7, 0, got.callback(), PropertyList());
    ASSERT_EQ(got.instances.size(), 1u);
    SharedPtr<SoundEffectInstance> hum = got.last();
    // Drops the catcher's reference, leaving hum as the one the test holds. Otherwise the reset
    // further down would not destroy the instance and the loop would go on.
    got.instances.clear();
    hum->play(1.0f);
    int channel = hum->getChannel();
    ASSERT_EQ(channel, 1);

    // 9644 bytes go out as 6144 + 3500 bytes, again and again: well past one round.
    ASSERT_TRUE(pump([&] { return seen(channel, TVKIT_CB_MSG_NEXT_BUFFER) >= 4; }, 3000));
    EXPECT_EQ(hum->getState(), SoundEffectInstance::ES_Playing);

    sm()->setSoundsPaused(true);
    EXPECT_EQ(hum->getState(), SoundEffectInstance::ES_Paused);
    pump([] { return false; }, 60); // what was on its way
    int before = seen(channel, TVKIT_CB_MSG_NEXT_BUFFER);
    // The longer chunk, 6144 bytes at 32000 bytes per second, lasts 0.192 s. A loop still running
    // would therefore ask for data at least once within 250 ms.
    pump([] { return false; }, 250);
    EXPECT_EQ(seen(channel, TVKIT_CB_MSG_NEXT_BUFFER), before); // a paused channel asks for nothing

    sm()->setSoundsPaused(false);
    EXPECT_EQ(hum->getState(), SoundEffectInstance::ES_Playing);
    ASSERT_TRUE(pump([&] { return seen(channel, TVKIT_CB_MSG_NEXT_BUFFER) > before; }, 3000));

    hum.reset(); // the owner lets go: the loop stops
    // No pump() comes between the release and this check: the channel is given back directly,
    // without waiting for a platform event.
    EXPECT_EQ(_getChannelStatus(channel), ChannelState_Free);
    EXPECT_EQ(_getChannelSoundBufferSize(channel), 0u);
    int after = static_cast<int>(mSeen.size());
    pump([] { return false; }, 250);
    for (size_t i = static_cast<size_t>(after); i < mSeen.size(); ++i) {
        EXPECT_NE(mSeen[i].channel, channel) << mSeen[i].event;
    }
}

TEST_F(RealMediaTest, MusicFollowsTheRequestAndPausesWhenMuted) {
    sm()->mRequestedMusicGroup = 0;
    ASSERT_TRUE(pump([&] { return seen(0, TVKIT_CB_MSG_STARTED) >= 1; }, 3000, true));
    EXPECT_EQ(sm()->getCurrentMusicGroup(), 0);
    EXPECT_EQ(_getCurrentMusicTrack(), "Tumbel/Audio/m0.wav");

    // Both fields are set before the next update(), so no frame sees the new group with the old
    // track.
    sm()->mRequestedMusicGroup = 1;
    sm()->mRequestedMusicTrack = 1;
    ASSERT_TRUE(pump([&] { return sm()->getCurrentMusicGroup() == 1 && sm()->getCurrentMusicTrack() == 1; },
                     3000, true));
    EXPECT_EQ(_getCurrentMusicTrack(), "Tumbel/Audio/m1b.wav");
    // The count is cumulative: the first start was m0, the second is m1b. It is waited for
    // separately because the manager can report the new track before the platform's event has
    // arrived.
    ASSERT_TRUE(pump([&] { return seen(0, TVKIT_CB_MSG_STARTED) >= 2; }, 3000, true));
    EXPECT_EQ(seen(0, TVKIT_CB_MSG_ERROR), 0);
    EXPECT_TRUE(sm()->isMusicPlaying());
    EXPECT_FALSE(sm()->isMusicPaused());

    sm()->setMusicVolume(0.0f);
    pump([] { return false; }, 30, true);
    // Muting pauses the music and keeps its channel, where a stop would have left the channel
    // free.
    EXPECT_TRUE(sm()->isMusicPaused());
    EXPECT_EQ(_getChannelStatus(0), ChannelState_Paused);
}
