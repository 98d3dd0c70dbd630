// The mixer alone, driven block by block: formats, resampling, event timing in output frames,
// WAV streams split over buffers, and refusal of what it cannot play.
#include "platform/tvkit/Mixer.h"
#include "platform/tvkit/tvkit.h"
#include "tests/platform/tvkit/TestSounds.h"

#include <gtest/gtest.h>

#include <cstring>

using tvkit::Mixer;
using tvkit::MixerEvent;
using TvkitTest::makeWav;

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 480; // 10 ms

// Result of one run. events holds those of all channels in the order taken, and lastBlock the most
// recently rendered block as interleaved left and right samples.
struct Rendered {
    std::vector<MixerEvent> events;
    std::vector<float> lastBlock;
};

// Renders until `channel` ends (or `maxMs` pass) and collects the events.
Rendered renderUntilEnded(Mixer& mixer, int channel, int maxMs = 5000) {
    Rendered run;
    run.lastBlock.resize(2 * kBlock);
    // playBuffer queues events before anything is rendered, so these are taken first. takeEvents
    // appends to the vector.
    mixer.takeEvents(run.events);
    for (int t = 0; t < maxMs; t += 10) {
        mixer.render(run.lastBlock.data(), kBlock);
        // Only the events added by this block are searched for the end.
        size_t before = run.events.size();
        mixer.takeEvents(run.events);
        for (size_t i = before; i < run.events.size(); ++i)
            if (run.events[i].channel == channel && run.events[i].event == TVKIT_CB_MSG_ENDED)
                return run;
    }
    // Reached when maxMs passes without an end. The run then lacks the ended event, and the
    // caller's checks on the events show it.
    return run;
}

// Output frames to milliseconds: 12000 frames are 250 ms.
double ms(uint64_t frames) { return double(frames) * 1000.0 / kRate; }

std::vector<unsigned> codes(std::vector<MixerEvent> const& events, int channel) {
    std::vector<unsigned> out;
    for (MixerEvent const& e : events)
        if (e.channel == channel)
            out.push_back(e.event);
    return out;
}

} // namespace

TEST(Mixer, PlaysEveryPcmFormatForItsDurationAtItsLevel) {
    struct Case {
        int rate, channels, bits;
        float left, right;
    };
    Case const cases[] = {
        {8000, 1, 8, 0.5f, 0.5f},     {11025, 2, 8, 0.5f, -0.25f}, {22050, 1, 16, -0.5f, -0.5f},
        {44100, 2, 16, 0.25f, 0.75f}, {48000, 1, 16, 0.5f, 0.5f},  {96000, 2, 16, -0.75f, 0.25f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch, " << c.bits << " bit");
        Mixer mixer(kRate);
        // Integer division may drop part of a frame: 11025 Hz gives 3307 frames, not 3307.5. The
        // 10 ms tolerance on the times covers that.
        size_t frames = size_t(c.rate) * 300 / 1000; // 300 ms
        auto wav = makeWav(c.rate, c.channels, c.bits, frames,
                           [&](size_t, int ch) { return ch == 0 ? c.left : c.right; });
        std::string why;
        ASSERT_EQ(0, mixer.playBuffer(2, wav.data(), wav.size(), why)) << why;
        std::vector<float> block(2 * kBlock);
        // This first block is rendered apart so that its level can be checked. Its events stay
        // queued until renderUntilEnded takes them.
        mixer.render(block.data(), kBlock);
        // One 8-bit step is about 1/127 = 0.008, so 8-bit sound gets the wider tolerance.
        float const tolerance = c.bits == 8 ? 0.01f : 0.001f;
        // Frame 100 of the block: left at index 200, right at 201. A mono source must appear on
        // both sides.
        EXPECT_NEAR(block[2 * 100], c.left, tolerance);
        EXPECT_NEAR(block[2 * 100 + 1], c.right, tolerance);
        Rendered run = renderUntilEnded(mixer, 2);
        ASSERT_EQ(codes(run.events, 2), (std::vector<unsigned>{TVKIT_CB_MSG_STARTED, TVKIT_CB_MSG_NEXT_BUFFER,
                                                               TVKIT_CB_MSG_ENDED}));
        // The mixer is new and its clock starts at zero, so event times can be read as time since
        // the start. The request comes 150 ms before the end.
        EXPECT_NEAR(ms(run.events[1].clock), 150.0, 10.0);
        EXPECT_NEAR(ms(run.events[2].clock), 300.0, 10.0);
    }
}

TEST(Mixer, BufferChannelEventsStartedNextBufferEndedAtTheirTimes) {
    Mixer mixer(kRate);
    std::vector<float> block(2 * kBlock);
    mixer.render(block.data(), kBlock); // the clock is not at zero when the sound starts
    auto wav = makeWav(16000, 1, 16, 16000 * 400 / 1000);
    std::string why;
    ASSERT_EQ(0, mixer.playBuffer(5, wav.data(), wav.size(), why)) << why;
    std::vector<MixerEvent> events;
    // Takes the started event before any rendering. The later events are appended below to give
    // one list.
    mixer.takeEvents(events);
    Rendered run = renderUntilEnded(mixer, 5);
    events.insert(events.end(), run.events.begin(), run.events.end());
    ASSERT_EQ(codes(events, 5),
              (std::vector<unsigned>{TVKIT_CB_MSG_STARTED, TVKIT_CB_MSG_NEXT_BUFFER, TVKIT_CB_MSG_ENDED}));
    EXPECT_DOUBLE_EQ(ms(events[0].clock), 10.0);
    // 400 ms of sound less the 150 ms mark is 250 ms. The stamp is frame 12480, or 260 ms, and the
    // clock was at 10 ms when the sound started.
    EXPECT_DOUBLE_EQ(ms(events[1].clock) - 10.0, 250.0);
    EXPECT_DOUBLE_EQ(ms(events[2].clock) - 10.0, 400.0);
    EXPECT_FALSE(mixer.isActive(5));
}

TEST(Mixer, ShortBufferAsksForMoreAtOnce) {
    Mixer mixer(kRate);
    auto wav = makeWav(8000, 1, 16, 800); // 100 ms, below the low-water mark
    std::string why;
    ASSERT_EQ(0, mixer.playBuffer(1, wav.data(), wav.size(), why));
    std::vector<MixerEvent> events;
    mixer.takeEvents(events);
    // Nothing has been rendered here, so playBuffer itself must have queued both events.
    EXPECT_EQ(codes(events, 1), (std::vector<unsigned>{TVKIT_CB_MSG_STARTED, TVKIT_CB_MSG_NEXT_BUFFER}));
}

// A WAV file sent in chunks, as a looping effect is: the first chunk carries the header, the
// others continue its data chunk; chunk borders split frames; what follows the data chunk is not
// played; the header again starts the stream over.
TEST(Mixer, WavStreamSplitOverBuffersPlaysExactlyItsData) {
    size_t const frames = 8000; // 0.5 s of 16-bit stereo at 16 kHz
    auto wav = makeWav(16000, 2, 16, frames);
    static char const trailer[] = "LISTjunk and more junk that is not audio at all";
    wav.insert(wav.end(), trailer, trailer + sizeof trailer);
    // With 1001 bytes the first chunk holds 957 bytes after the 44-byte header: 239 four-byte
    // frames and one byte of the next. With 6144 bytes the borders fall between frames.
    for (size_t chunk : {size_t(1001), size_t(6144)}) {
        SCOPED_TRACE(testing::Message() << "chunks of " << chunk);
        Mixer mixer(kRate);
        std::string why;
        size_t sent = 0;
        // Two passes over the file, each starting again at its header.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t offset = 0; offset < wav.size(); offset += chunk, sent += chunk)
                ASSERT_EQ(0, mixer.playBuffer(3, wav.data() + offset, std::min(chunk, wav.size() - offset), why))
                    << why;
        ASSERT_GT(sent, 0u);
        Rendered run = renderUntilEnded(mixer, 3);
        ASSERT_FALSE(run.events.empty());
        // All chunks are queued before the first render, so two passes of 0.5 s must end 1000 ms
        // after the clock's start.
        EXPECT_NEAR(ms(run.events.back().clock), 1000.0, 10.0);
    }
}

TEST(Mixer, RefusesWhatItCannotPlay) {
    auto good = makeWav(8000, 1, 16, 100);
    // Returns a copy of the good file with one header field overwritten, low byte first: the value
    // 3 in two bytes at offset 22 becomes 03 00. The offsets follow the layout makeWav writes.
    auto withFormat = [&](int offset, unsigned value, int bytes) {
        auto w = good;
        for (int i = 0; i < bytes; ++i)
            w[size_t(offset + i)] = uint8_t(value >> (8 * i));
        return w;
    };
    struct Case {
        char const* name;
        std::vector<uint8_t> bytes;
    };
    // The short header stops at byte 30, inside the fmt chunk, which ends at 36. The huge fmt size
    // claims far more than the 244 bytes of the file.
    std::vector<Case> const cases = {
        {"empty", {}},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"float samples", withFormat(20, 3, 2)},
        {"three channels", withFormat(22, 3, 2)},
        {"24-bit samples", withFormat(34, 24, 2)},
        {"rate of 10 Hz", withFormat(24, 10, 4)},
        {"huge fmt chunk", withFormat(16, 0x7FFFFFF0u, 4)},
        {"no header on a fresh channel", std::vector<uint8_t>(200, 0x10)},
    };
    for (Case const& c : cases) {
        // A new mixer for each case, because on a channel with an open stream bytes without a
        // header would count as its continuation.
        Mixer mixer(kRate);
        std::string why;
        EXPECT_EQ(-1, mixer.playBuffer(4, c.bytes.data(), c.bytes.size(), why)) << c.name;
        // A refusal must also give a reason and leave the channel idle.
        EXPECT_FALSE(why.empty()) << c.name;
        EXPECT_FALSE(mixer.isActive(4)) << c.name;
    }
}

TEST(Mixer, PauseHoldsOnlyThatChannelsClockAndStopOpensANewSession) {
    Mixer mixer(kRate);
    auto wav = makeWav(8000, 1, 16, 1600); // 200 ms
    std::string why;
    ASSERT_EQ(0, mixer.playBuffer(1, wav.data(), wav.size(), why));
    ASSERT_EQ(0, mixer.playBuffer(2, wav.data(), wav.size(), why));
    // Paused before the first render, so channel 1 has its started event queued but has played
    // nothing.
    mixer.pause(1);
    Rendered run = renderUntilEnded(mixer, 2);
    EXPECT_NEAR(ms(run.events.back().clock), 200.0, 0.01);
    // Unpaused, it would also have asked for more after 50 ms, as 200 ms were queued.
    EXPECT_EQ(codes(run.events, 1), (std::vector<unsigned>{TVKIT_CB_MSG_STARTED}));
    double resumedAt = ms(mixer.clock());
    mixer.resume(1);
    run = renderUntilEnded(mixer, 1);
    // Nothing was played before the pause, so the full 200 ms remain after the resume.
    EXPECT_NEAR(ms(run.events.back().clock) - resumedAt, 200.0, 0.01);

    ASSERT_EQ(0, mixer.playBuffer(6, wav.data(), wav.size(), why));
    // Read while the sound is queued, to be compared with the value after the stop.
    uint64_t session = mixer.session(6);
    mixer.stop(6);
    EXPECT_NE(session, mixer.session(6));
    EXPECT_FALSE(mixer.isActive(6));
}
