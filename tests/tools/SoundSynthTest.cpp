// The sound synthesiser: scores render to the right number of samples at the rate the
// game's sound step assumes, the same score always gives the same bytes (WAV and Ogg),
// and a fault in a score names its line and writes nothing.
#include "platform/tvkit/Wav.h"
#include "tests/support/RunTool.h"
#include "tests/support/ScratchFolder.h"
#include "tools/soundsynth/SoundSynth.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using SoundSynth::kSampleRate;

SoundSynth::Score parsed(const std::string& text) {
    SoundSynth::Score score;
    std::string error;
    EXPECT_TRUE(SoundSynth::parseScore(text, "test.snd", score, error)) << error;
    return score;
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Upward zero crossings: one per period of a plain tone.
int periods(const std::vector<int16_t>& samples, size_t from, size_t to) {
    int count = 0;
    for (size_t i = from + 1; i < to; ++i) {
        count += samples[i - 1] < 0 && samples[i] >= 0;
    }
    return count;
}

TEST(SoundSynth, AToneHasItsLengthPitchAndTheGamesByteRate) {
    const std::vector<int16_t> samples = SoundSynth::render(parsed("tone 0 0.5 440  # half a second of A\n"));
    ASSERT_EQ(size_t(4000), samples.size());
    EXPECT_NEAR(220, periods(samples, 0, samples.size()), 1);
    int peak = 0;
    for (int16_t s : samples) {
        peak = std::max(peak, std::abs(int(s)));
    }
    EXPECT_GT(peak, 32000); // full scale, faded in and out
    EXPECT_EQ(0, samples.front());

    // The WAV the game gets: 16-bit mono PCM at 8000 Hz, 16000 bytes a second.
    const std::vector<uint8_t> wav = SoundSynth::wavBytes(samples);
    EXPECT_EQ(size_t(44 + 8000), wav.size());
    tvkit::WavHeader header;
    std::string why;
    ASSERT_TRUE(tvkit::parseWavHeader(wav.data(), wav.size(), header, why)) << why;
    EXPECT_EQ(8000, header.format.rate);
    EXPECT_EQ(1, header.format.channels);
    EXPECT_EQ(16, header.format.bits);
    EXPECT_EQ(44u, header.dataOffset);
    EXPECT_EQ(8000u, header.dataSize);
}

TEST(SoundSynth, ScoresPlaceSweepsNotesNoiseAndLength) {
    struct Case {
        const char* score;
        size_t samples;
    };
    const Case cases[] = {
        {"sweep 0.25 1 200 800 wave=triangle\n", 10000},
        {"notes 0 120 wave=square : C4:1 r:1 A4:2\n", 16000}, // four beats at 120 a minute
        {"noise 0 0.1 lowpass=500\ntone 0.5 1 300\nlength 0.75\n", 6000},
        {"envelope pluck 0.01 0.1 0.3 0.2\nnotes 1 60 env=pluck gain=0.5 : Bb3:0.5 F#5:0.25\n", 14000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        EXPECT_EQ(c.samples, SoundSynth::render(parsed(c.score)).size());
    }

    // The rest is silent; A4 after it has its pitch.
    const std::vector<int16_t> melody = SoundSynth::render(parsed(cases[1].score));
    for (size_t i = 4000; i < 8000; ++i) {
        ASSERT_EQ(0, melody[i]) << i;
    }
    EXPECT_NEAR(440, periods(melody, 8000, 16000), 1);

    // The sweep glides: slow periods at its start, fast ones at its end.
    const std::vector<int16_t> sweep = SoundSynth::render(parsed(cases[0].score));
    for (size_t i = 0; i < 2000; ++i) {
        ASSERT_EQ(0, sweep[i]) << i; // it starts at 0.25 s
    }
    EXPECT_LT(periods(sweep, 2000, 2800), 25);  // about 21 at 200 Hz over 0.1 s
    EXPECT_GT(periods(sweep, 9200, 10000), 70); // about 78 near 800 Hz
}

TEST(SoundSynth, TheSameScoreGivesTheSameBytesAndTheOggDecodes) {
    TestSupport::ScratchFolder scratch("soundsynth");
    TestSupport::writeFile("tune.snd", "envelope soft 0.02 0.1 0.6 0.1\n"
                                       "notes 0 140 wave=triangle env=soft : C5:1 E5:1 G5:1 C6:1\n"
                                       "noise 0 1.7 gain=0.2 lowpass=800\n");
    const std::string synth = TestSupport::toolPath("soundsynth", "soundsynth");
    for (const char* type : {"wav", "ogg"}) {
        SCOPED_TRACE(type);
        const std::string a = std::string("a.") + type, b = std::string("b.") + type;
        ASSERT_EQ(0, TestSupport::runCommand(synth + " tune.snd " + a));
        ASSERT_EQ(0, TestSupport::runCommand(synth + " tune.snd " + b));
        const std::string bytes = fileBytes(a);
        EXPECT_GT(bytes.size(), 100u);
        EXPECT_TRUE(bytes == fileBytes(b));
    }

    // The Ogg stream: the fixed serial on its first page, mono 8000 Hz, every sample there.
    const std::string ogg = fileBytes("a.ogg");
    ASSERT_GT(ogg.size(), 18u);
    EXPECT_EQ(0, ogg.compare(0, 4, "OggS"));
    const uint32_t serial = uint32_t(uint8_t(ogg[14])) | uint32_t(uint8_t(ogg[15])) << 8 |
                            uint32_t(uint8_t(ogg[16])) << 16 | uint32_t(uint8_t(ogg[17])) << 24;
    EXPECT_EQ(uint32_t(SoundSynth::kOggStreamSerial), serial);
    OggVorbis_File file;
    ASSERT_EQ(0, ov_fopen("a.ogg", &file));
    EXPECT_EQ(1, ov_info(&file, -1)->channels);
    EXPECT_EQ(kSampleRate, ov_info(&file, -1)->rate);
    const size_t expected = fileBytes("a.wav").size() / 2 - 22; // the WAV's samples
    EXPECT_EQ(ogg_int64_t(expected), ov_pcm_total(&file, -1));
    ov_clear(&file);
}

TEST(SoundSynth, AFaultInAScoreNamesItsLineAndWritesNothing) {
    struct Case {
        const char* score;
        int line;
    };
    const Case cases[] = {
        {"tone 0 1 440\nbeep 0 1\n", 2},                     // unknown command
        {"tone 0 1\n", 1},                                   // no frequency
        {"# comment\n\ntone 0 1 5000\n", 3},                 // above half the rate
        {"tone 0 0 440\n", 1},                               // no length
        {"tone -1 1 440\n", 1},                              // before the start
        {"tone 0 1 nan\n", 1},                               // not a number
        {"tone 0 1 440x\n", 1},                              // not a whole number word
        {"tone 0 1 440 wave=organ\n", 1},                    // unknown wave
        {"tone 0 1 440 env=pluck\n", 1},                     // envelope not defined above
        {"tone 0 1 440 lowpass=300\n", 1},                   // noise only
        {"envelope e 0.1 0.1 1.5 0.1\n", 1},                 // sustain above 1
        {"tone 0 1 440\nnotes 0 120 C4:1\n", 2},             // no ':' before the notes
        {"notes 0 120 : C4:1 H4:1\n", 1},                    // not a note
        {"notes 0 120 : C8:1\n", 1},                         // above 4000 Hz
        {"notes 0 0.5 : C4:1\n", 1},                         // tempo too slow
        {"tone 599 2 440\n", 1},                             // past the longest sound
        {"gain 20\ntone 0 1 440\n", 1},                      // gain out of range
        {"length 1\n", 1},                                   // nothing to hear
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        SoundSynth::Score score;
        std::string error;
        EXPECT_FALSE(SoundSynth::parseScore(c.score, "bad.snd", score, error));
        EXPECT_EQ(0u, error.find("bad.snd:" + std::to_string(c.line) + ": ")) << error;
    }

    TestSupport::ScratchFolder scratch("soundsynth");
    TestSupport::writeFile("bad.snd", cases[0].score);
    std::string output;
    const std::string synth = TestSupport::toolPath("soundsynth", "soundsynth");
    EXPECT_NE(0, TestSupport::runCommandOutput(synth + " bad.snd out.wav 2>&1", output));
    EXPECT_NE(std::string::npos, output.find("bad.snd:2: unknown command 'beep'")) << output;
    EXPECT_FALSE(std::filesystem::exists("out.wav"));
    EXPECT_NE(0, TestSupport::runCommand(synth + " bad.snd out.mp3 2>/dev/null"));
    EXPECT_FALSE(std::filesystem::exists("out.mp3"));
}

} // namespace
