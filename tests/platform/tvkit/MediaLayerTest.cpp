// The media layer through the C interface, mixing into the null sink on the real clock. Event
// times are read from the output clock the platform stamps them with.
#include "platform/tvkit/Decoder.h"
#include "platform/tvkit/TvkitTesting.h"
#include "platform/tvkit/tvkit.h"
#include "tests/platform/tvkit/TestSounds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <unistd.h>

using TvkitTest::makeOgg;
using TvkitTest::makeWav;
using TvkitTest::ScratchFolder;
using tvkit::testing::MediaEventRecord;

namespace {

// State shared between the media callback and the test bodies. lock guards both events and hook,
// and changed wakes a test once a delivery has been handled.
struct MediaRecorder {
    std::mutex lock;
    std::condition_variable changed;
    // Grows for the whole test. SetUp clears it, and so does a test that has to wait for the same
    // event twice.
    std::vector<std::pair<int, unsigned>> events;
    std::function<void(int, unsigned)> hook;
} gMedia;

void onMediaEvent(TVKIT_CHANNEL channel, TVKIT_CB_MSG event) {
    // The hook is copied under the lock and called after the lock is released. It may be slow or
    // call back into the media layer, and holding the lock meanwhile would block a test thread
    // that reads the events.
    std::function<void(int, unsigned)> hook;
    {
        std::lock_guard<std::mutex> guard(gMedia.lock);
        gMedia.events.emplace_back(channel, event);
        hook = gMedia.hook;
    }
    if (hook)
        hook(channel, event);
    // Notifies after the hook has run, so a waiter whose condition depends on the hook's work,
    // such as the feed count in the looping test, sees that work done.
    gMedia.changed.notify_all();
}

bool waitForEvent(int channel, unsigned event, int timeoutMs = 3000) {
    std::unique_lock<std::mutex> lock(gMedia.lock);
    return gMedia.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        for (auto const& e : gMedia.events)
            if (e.first == channel && e.second == event)
                return true;
        return false;
    });
}

// Keeps the log order, so the tests can index the result: 0 is the channel's first event, 1 its
// second.
std::vector<MediaEventRecord> on(std::vector<MediaEventRecord> const& log, int channel) {
    std::vector<MediaEventRecord> out;
    for (MediaEventRecord const& r : log)
        if (r.channel == channel)
            out.push_back(r);
    return out;
}

std::vector<unsigned> codes(std::vector<MediaEventRecord> const& records) {
    std::vector<unsigned> out;
    for (MediaEventRecord const& r : records)
        out.push_back(r.event);
    return out;
}

// 16-bit mono at 8 kHz: 16 bytes per millisecond.
std::vector<uint8_t> wavOfMs(int ms) { return makeWav(8000, 1, 16, size_t(ms) * 8); }

constexpr size_t kChunk = 800; // 50 ms of wavOfMs

class MediaLayer : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before Initialize, since SDL picks its audio driver when audio is opened.
        // The dummy driver needs no sound device.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        {
            // Cleared before Initialize, because the callback may run from then on, and an event
            // left from the previous test would satisfy waitForEvent too early.
            std::lock_guard<std::mutex> guard(gMedia.lock);
            gMedia.events.clear();
            gMedia.hook = nullptr;
        }
        TVKIT_MEDIA_CONFIG_T const config{1, 5, 0, 20};
        ASSERT_EQ(0, TVKIT_MEDIA_Initialize(&onMediaEvent, &config));
        // Taking the log also empties it. The result is dropped here so that a test finds its own
        // events and nothing earlier.
        tvkit::testing::takeMediaEventLog();
    }
    void TearDown() override {
        EXPECT_EQ(0, TVKIT_MEDIA_Finalize());
        std::lock_guard<std::mutex> guard(gMedia.lock);
        gMedia.hook = nullptr;
    }
    // Plays a marker on channel 7 and waits for its end: lets `ms` of clock pass.
    void letTimePass(int ms) {
        // Channel 7 is reserved for this marker. A second call in the same test would find the
        // first marker's ended event still recorded and return without waiting.
        auto marker = wavOfMs(ms);
        ASSERT_EQ(0, TVKIT_MEDIA_PlayBuffer(7, marker.data(), unsigned(marker.size())));
        ASSERT_TRUE(waitForEvent(7, TVKIT_CB_MSG_ENDED));
    }
};

} // namespace

TEST_F(MediaLayer, BufferChannelReportsStartedNextBufferEndedOnTime) {
    auto wav = wavOfMs(300);
    // Read before the call, so the started stamp cannot lie before it.
    double before = tvkit::testing::mediaClockMs();
    ASSERT_EQ(0, TVKIT_MEDIA_PlayBuffer(3, wav.data(), unsigned(wav.size())));
    ASSERT_TRUE(waitForEvent(3, TVKIT_CB_MSG_ENDED));
    auto log = on(tvkit::testing::takeMediaEventLog(), 3);
    ASSERT_EQ(codes(log), (std::vector<unsigned>{TVKIT_CB_MSG_STARTED, TVKIT_CB_MSG_NEXT_BUFFER, TVKIT_CB_MSG_ENDED}));
    EXPECT_GE(log[0].clockMs, before);
    // The next-buffer event comes when 150 ms of queued sound are left: 300 - 150 = 150 ms after
    // the start.
    EXPECT_NEAR(log[1].clockMs - log[0].clockMs, 150.0, 15.0);
    EXPECT_NEAR(log[2].clockMs - log[0].clockMs, 300.0, 15.0);
}

TEST_F(MediaLayer, StopSendsNoEventAndDropsUndelivered) {
    auto wav = wavOfMs(200);
    ASSERT_EQ(0, TVKIT_MEDIA_PlayBuffer(2, wav.data(), unsigned(wav.size())));
    // Makes sure channel 2 is really playing before it is stopped, unlike channel 4 below.
    ASSERT_TRUE(waitForEvent(2, TVKIT_CB_MSG_STARTED));
    EXPECT_EQ(0, TVKIT_MEDIA_Stop(2));
    // Started and stopped at once: not even the started event may follow the stop.
    ASSERT_EQ(0, TVKIT_MEDIA_PlayBuffer(4, wav.data(), unsigned(wav.size())));
    EXPECT_EQ(0, TVKIT_MEDIA_Stop(4));
    EXPECT_EQ(0, TVKIT_MEDIA_Stop(5)); // an idle channel
    // Longer than the 200 ms sounds, so a next-buffer or ended event that outlived its stop would
    // have arrived by now.
    letTimePass(300);
    std::lock_guard<std::mutex> guard(gMedia.lock);
    for (auto const& e : gMedia.events) {
        if (e.first == 2 || e.first == 4) {
            // Channel 2 has had its started event, and channel 4 may get one in the gap between
            // PlayBuffer and Stop, so that code passes. Any other event must belong to a sound
            // already stopped.
            EXPECT_EQ(e.second, unsigned(TVKIT_CB_MSG_STARTED)) << "channel " << e.first;
        }
        EXPECT_NE(e.first, 5);
    }
}

// A delivery the callback is still handling when the channel is stopped is waited out: after
// Stop returns, nothing of the stopped sound is handled any more. From inside the callback,
// Stop does not wait for itself.
TEST_F(MediaLayer, StopWaitsOutADeliveryInFlightButNotItsOwn) {
    // Atomic because the hook sets them during a delivery while the test's thread reads them.
    std::atomic<bool> entered{false}, finished{false}, stoppedInside{false};
    {
        std::lock_guard<std::mutex> guard(gMedia.lock);
        gMedia.hook = [&](int channel, unsigned event) {
            // The exchange tells the test that the delivery has begun and also limits the sleep to
            // the first started event.
            if (channel == 2 && event == TVKIT_CB_MSG_STARTED && !entered.exchange(true)) {
                // A slow receiver: Stop is called on the test's thread meanwhile.
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                finished = true;
            }
            if (channel == 6 && event == TVKIT_CB_MSG_STARTED) {
                stoppedInside = TVKIT_MEDIA_Stop(6) == 0;
            }
        };
    }
    auto wav = wavOfMs(400);
    ASSERT_EQ(0, TVKIT_MEDIA_PlayBuffer(2, wav.data(), unsigned(wav.size())));
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // Polls the flag instead of calling waitForEvent, whose wake-up comes after the hook returns.
    // By then the delivery would be over and Stop would have nothing to wait for.
    while (!entered && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(entered);
    EXPECT_EQ(0, TVKIT_MEDIA_Stop(2));
    // The hook is still asleep when Stop is called, so finished can be true here only if Stop
    // blocked until the hook was done.
    EXPECT_TRUE(finished);

    ASSERT_EQ(0, TVKIT_MEDIA_PlayBuffer(6, wav.data(), unsigned(wav.size())));
    ASSERT_TRUE(waitForEvent(6, TVKIT_CB_MSG_STARTED));
    // The event is recorded before the hook runs, so waitForEvent may return before Stop(6) has.
    // This gives the hook time to store its result.
    letTimePass(50);
    EXPECT_TRUE(stoppedInside);
}

// The sound layer's looping effect: the file's bytes in chunks, the first with the header,
// the next chunk sent on each next-buffer event, wrapping to the header at the end.
TEST_F(MediaLayer, LoopingChannelFedOnNextBufferNeverDrains) {
    // Static, so sendChunk needs no captures and the copy of it kept in the hook refers to no
    // locals of this test. The position and the count are reset below in case the test runs again
    // in the same process.
    static auto const resource = wavOfMs(250);
    static std::mutex feeding; // the next-buffer event may come before the first send returns
    static size_t offset = 0;
    static std::atomic<int> feeds{0};
    offset = 0;
    feeds = 0;
    auto sendChunk = [] {
        std::lock_guard<std::mutex> guard(feeding);
        if (offset >= resource.size())
            offset = 0;
        // The file is 44 header bytes plus 4000 of samples, so the offsets run 0, 800, up to 4000,
        // and the sixth chunk is just 44 bytes. The seventh send wraps to offset 0 and delivers
        // the header again.
        size_t n = std::min(kChunk, resource.size() - offset);
        int result = TVKIT_MEDIA_PlayBuffer(4, resource.data() + offset, unsigned(n));
        offset += n;
        return result;
    };
    {
        std::lock_guard<std::mutex> guard(gMedia.lock);
        gMedia.hook = [sendChunk](int channel, unsigned event) {
            // Ten feeds after the first send make eleven chunks: one full pass of six and five of
            // the next, so the wrap is covered.
            if (channel == 4 && event == TVKIT_CB_MSG_NEXT_BUFFER && feeds < 10) {
                ++feeds;
                EXPECT_EQ(0, sendChunk());
            }
        };
    }
    ASSERT_EQ(0, sendChunk());
    {
        std::unique_lock<std::mutex> lock(gMedia.lock);
        ASSERT_TRUE(gMedia.changed.wait_for(lock, std::chrono::seconds(5), [] { return feeds >= 10; }));
        gMedia.hook = nullptr;
    }
    // Has to follow the last feed promptly: with the hook gone nobody refills the channel, and
    // once the queued sound ran out an ended event would be correct.
    EXPECT_EQ(0, TVKIT_MEDIA_Stop(4));
    std::lock_guard<std::mutex> guard(gMedia.lock);
    for (auto const& e : gMedia.events) {
        if (e.first == 4) {
            // An ended event would mean the queue ran dry between two feeds.
            EXPECT_NE(e.second, unsigned(TVKIT_CB_MSG_ENDED));
        }
    }
}

TEST_F(MediaLayer, PauseAndResumeHoldOnlyThatChannelsClock) {
    auto wav = wavOfMs(200);
    using tvkit::testing::mediaClockMs;
    ASSERT_EQ(0, TVKIT_MEDIA_PlayBuffer(1, wav.data(), unsigned(wav.size())));
    // The exact moment the pause takes effect is unknown, but it lies between this reading and the
    // one after the call. The resume is bracketed in the same way.
    double const pausing = mediaClockMs();
    ASSERT_EQ(0, TVKIT_MEDIA_Pause(1));
    double const paused = mediaClockMs();
    ASSERT_EQ(0, TVKIT_MEDIA_PlayBuffer(6, wav.data(), unsigned(wav.size())));
    // Channel 6 plays its full 200 ms while channel 1 is held, so a pause that stopped the shared
    // clock would show up here.
    ASSERT_TRUE(waitForEvent(6, TVKIT_CB_MSG_ENDED));
    double const resuming = mediaClockMs();
    ASSERT_EQ(0, TVKIT_MEDIA_Resume(1));
    double const resumed = mediaClockMs();
    ASSERT_TRUE(waitForEvent(1, TVKIT_CB_MSG_ENDED));
    auto log = tvkit::testing::takeMediaEventLog();
    auto six = on(log, 6), one = on(log, 1);
    ASSERT_EQ(six.size(), 3u);
    EXPECT_NEAR(six[2].clockMs - six[0].clockMs, 200.0, 15.0);
    ASSERT_EQ(codes(one), (std::vector<unsigned>{TVKIT_CB_MSG_STARTED, TVKIT_CB_MSG_NEXT_BUFFER, TVKIT_CB_MSG_ENDED}));
    // What played before the pause, then the rest after the resume (clock read around each
    // call; 10 ms blocks).
    double const playedAtMost = paused - one[0].clockMs, playedAtLeast = pausing - one[0].clockMs;
    // Example: started at 1000, paused between 1001 and 1003, resumed between 1250 and 1252. Then
    // 1 to 3 ms were played, and the end must fall between 1250 + 200 - 3 - 10 = 1437 and 1252 +
    // 200 - 1 + 10 = 1461.
    EXPECT_GE(one[2].clockMs, resuming + 200.0 - playedAtMost - 10.0);
    EXPECT_LE(one[2].clockMs, resumed + 200.0 - playedAtLeast + 10.0);
    // The request is due after 50 ms of play, and the pause came right after the start, so it must
    // wait for the resume.
    EXPECT_GT(one[1].clockMs, resuming);
}

TEST_F(MediaLayer, MusicLoopsOnChannelZeroAndEndsOnAnEffectChannel) {
    ScratchFolder folder;
    std::string ogg = folder.write("tune.ogg", makeOgg(22050, 1, 0.1));
    ASSERT_EQ(0, TVKIT_MEDIA_PlayFile(0, ogg.c_str(), 0));
    ASSERT_TRUE(waitForEvent(0, TVKIT_CB_MSG_STARTED));
    // More than three lengths of the 100 ms tune. Had channel 0 played it just once, an ended
    // event would be in the log below.
    letTimePass(350);
    EXPECT_EQ(0, TVKIT_MEDIA_Stop(0));
    EXPECT_EQ(codes(on(tvkit::testing::takeMediaEventLog(), 0)), (std::vector<unsigned>{TVKIT_CB_MSG_STARTED}));

    ASSERT_EQ(0, TVKIT_MEDIA_PlayFile(1, ogg.c_str(), 0));
    ASSERT_TRUE(waitForEvent(1, TVKIT_CB_MSG_ENDED));
    auto one = on(tvkit::testing::takeMediaEventLog(), 1);
    // No next-buffer event, although the tune is shorter than 150 ms: a file is not fed by the
    // caller.
    ASSERT_EQ(codes(one), (std::vector<unsigned>{TVKIT_CB_MSG_STARTED, TVKIT_CB_MSG_ENDED}));
    EXPECT_NEAR(one[1].clockMs - one[0].clockMs, 100.0, 15.0);
}

TEST_F(MediaLayer, UndecodableFilesReportAnError) {
    ScratchFolder folder;
    auto floatWav = makeWav(8000, 1, 16, 100);
    // Byte 20 is the low byte of the format tag in the header makeWav writes, where PCM is 1.
    floatWav[20] = 3; // IEEE float samples
    std::vector<uint8_t> oggHead = {'O', 'g', 'g', 'S'};
    // Starts like an Ogg page, but the filler behind the signature cannot be decoded.
    oggHead.resize(400, 0x5a);
    std::vector<uint8_t> const noise(512, 0xA7);
    for (auto const& [name, bytes] : {std::pair{"float.wav", floatWav}, std::pair{"broken.ogg", oggHead},
                                      std::pair{"noise.ogg", noise}, std::pair{"empty.wav", std::vector<uint8_t>{}}}) {
        SCOPED_TRACE(name);
        std::string path = folder.write(name, bytes);
        // The call itself succeeds, since the path is acceptable. The failure to decode arrives
        // later as an event, with no started event before it.
        ASSERT_EQ(0, TVKIT_MEDIA_PlayFile(0, path.c_str(), 0));
        ASSERT_TRUE(waitForEvent(0, TVKIT_CB_MSG_ERROR));
        EXPECT_EQ(codes(on(tvkit::testing::takeMediaEventLog(), 0)), (std::vector<unsigned>{TVKIT_CB_MSG_ERROR}));
        std::lock_guard<std::mutex> guard(gMedia.lock);
        // Without this the next file's wait would be met by this file's error.
        gMedia.events.clear();
    }
}

TEST_F(MediaLayer, VideoPassesAsASilentInterval) {
    ScratchFolder folder;
    // The bytes are no real movie. The layer reports a start and an end spaced by the set video
    // length, here 0.2 s.
    std::string movie = folder.write("intro.mp4", std::vector<uint8_t>(64, 1));
    tvkit::testing::setVideoSeconds(0.2);
    EXPECT_EQ(0, TVKIT_MEDIA_PlayFile(0, "appsrc://", 1)); // accepted, nothing plays
    ASSERT_EQ(0, TVKIT_MEDIA_PlayFile(0, movie.c_str(), 1));
    ASSERT_TRUE(waitForEvent(0, TVKIT_CB_MSG_ENDED));
    // Set before the assertions below, since a failed ASSERT leaves the test at once and the short
    // length would stay set.
    tvkit::testing::setVideoSeconds(3.0);
    auto zero = on(tvkit::testing::takeMediaEventLog(), 0);
    // A single started event also shows that the appsrc call reported nothing.
    ASSERT_EQ(codes(zero), (std::vector<unsigned>{TVKIT_CB_MSG_STARTED, TVKIT_CB_MSG_ENDED}));
    EXPECT_NEAR(zero[1].clockMs - zero[0].clockMs, 200.0, 15.0);
}

TEST_F(MediaLayer, RefusesFilesOutsideTheWorkingFolderAndChannelsOutOfRange) {
    ScratchFolder folder;
    std::string good = folder.write("ok.wav", wavOfMs(20));
    // A writable array, because mkstemp replaces the X characters in place.
    char outside[] = "/tmp/tvkit_outside_XXXXXX";
    int fd = mkstemp(outside);
    ASSERT_GE(fd, 0);
    close(fd);
    std::string link = folder.path() + "/link.wav";
    // The link's own path lies inside the folder and its target outside, so the check has to look
    // at the resolved path.
    std::filesystem::create_symlink(outside, link);
    // Climbs to the root, where further parent steps stay at the root, and then descends to the
    // outside file. The + 1 drops that path's leading slash.
    std::string relativeEscape = folder.path() + "/../../../../../../../../../../" + std::string(outside + 1);
    for (std::string const& path : {std::string(outside), link, relativeEscape, folder.path(),
                                    folder.path() + "/missing.wav", std::string()}) {
        EXPECT_EQ(-1, TVKIT_MEDIA_PlayFile(1, path.c_str(), 0)) << path;
    }
    std::remove(outside);
    EXPECT_EQ(-1, TVKIT_MEDIA_PlayFile(1, nullptr, 0));
    // The same file is accepted at the end of the test, so the flag is what gets it refused.
    EXPECT_EQ(-1, TVKIT_MEDIA_PlayFile(1, good.c_str(), 7)); // unknown flag

    auto wav = wavOfMs(20);
    // Valid channels are 0 to 7, so -1 and 8 are the nearest values outside.
    for (int channel : {-1, 8, 100}) {
        EXPECT_EQ(-1, TVKIT_MEDIA_PlayFile(channel, good.c_str(), 0)) << channel;
        EXPECT_EQ(-1, TVKIT_MEDIA_PlayBuffer(channel, wav.data(), unsigned(wav.size()))) << channel;
        EXPECT_EQ(-1, TVKIT_MEDIA_Stop(channel)) << channel;
        EXPECT_EQ(-1, TVKIT_MEDIA_Pause(channel)) << channel;
        EXPECT_EQ(-1, TVKIT_MEDIA_Resume(channel)) << channel;
    }
    // Channel 3 has no stream yet, so its first buffer must begin with a WAV header, and zeros do
    // not.
    std::vector<uint8_t> headless(64, 0);
    EXPECT_EQ(-1, TVKIT_MEDIA_PlayBuffer(3, headless.data(), unsigned(headless.size())));
    EXPECT_EQ(-1, TVKIT_MEDIA_PlayBuffer(3, nullptr, 10));

    // A relative path inside the working folder is fine.
    std::string relative = std::filesystem::relative(good).string();
    EXPECT_EQ(0, TVKIT_MEDIA_PlayFile(1, relative.c_str(), 0));
    EXPECT_TRUE(waitForEvent(1, TVKIT_CB_MSG_ENDED));
}

TEST(TvkitDecoder, ReadsOggAndWavFilesAndRewinds) {
    ScratchFolder folder;
    struct Case {
        char const* name;
        std::vector<uint8_t> bytes;
        int rate;
        long frames;
        // Allowed difference in frames. The Ogg tone has 0.25 * 22050 = 5512.5 frames, rounded to
        // 5513, while the WAV count must match exactly.
        long tolerance;
    };
    Case const cases[] = {
        {"tone.ogg", makeOgg(22050, 2, 0.25), 22050, 5513, 2},
        {"tone.wav", makeWav(11025, 2, 8, 2000, [](size_t f, int) { return f % 20 < 10 ? 0.5f : -0.5f; }), 11025,
         2000, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        auto decoder = tvkit::openDecoder(folder.write(c.name, c.bytes), why);
        ASSERT_TRUE(decoder) << why;
        // The second pass must give the same length and level as the first, which shows that
        // rewind goes back to the very start.
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<float> samples;
            long total = 0, got = 0;
            int rate = 0;
            while ((got = decoder->read(samples, 1000, rate)) > 0)
                total += got;
            // The loop also ends on a negative result, so this tells the end of the file from a
            // read error.
            EXPECT_EQ(got, 0);
            EXPECT_EQ(rate, c.rate);
            EXPECT_NEAR(double(total), double(c.frames), double(c.tolerance));
            float peak = 0;
            for (float s : samples)
                peak = std::max(peak, std::abs(s));
            // Both sounds peak at 0.5. The lower limit leaves room for what lossy coding changes.
            EXPECT_GT(peak, 0.3f);
            ASSERT_TRUE(decoder->rewind());
        }
    }
    std::string why;
    EXPECT_FALSE(tvkit::openDecoder(folder.path() + "/none.ogg", why));
}
