/*
 * Builds sounds in memory for the tests and writes them to scratch files. The WAV maker writes a
 * plain 44-byte PCM header field by field, low byte first, and then the samples a callback
 * supplies; the version with a constant value goes through it. The Ogg maker synthesises a 440 Hz
 * tone and hands it to the Vorbis encoder.
 */
#include "tests/platform/tvkit/TestSounds.h"

#include "tools/soundsynth/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace TvkitTest {

namespace {
void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
// Copies exactly four characters, so the tag must have at least four.
void putTag(std::vector<uint8_t>& out, char const* tag) { out.insert(out.end(), tag, tag + 4); }
} // namespace

std::vector<uint8_t> makeWav(int rate, int channels, int bits, size_t frames,
                             std::function<float(size_t, int)> const& sample) {
    uint32_t const frameBytes = uint32_t(channels * bits / 8);
    uint32_t const dataBytes = uint32_t(frames) * frameBytes;
    std::vector<uint8_t> out;
    putTag(out, "RIFF");
    // The size counts what follows this field: the 36 header bytes left plus the samples.
    put32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);
    put16(out, unsigned(channels));
    put32(out, uint32_t(rate));
    put32(out, uint32_t(rate) * frameBytes);
    put16(out, frameBytes);
    put16(out, unsigned(bits));
    putTag(out, "data");
    put32(out, dataBytes);
    for (size_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            // Clamped so that the conversion below stays in range. In 8 bits, 0.5 becomes 191.5,
            // rounded to 192, around a midpoint of 128; in 16 bits it becomes 16384.
            float v = std::fmax(-1.0f, std::fmin(1.0f, sample(f, c)));
            if (bits == 8)
                out.push_back(uint8_t(std::lround(128.0f + v * 127.0f)));
            else
                put16(out, unsigned(uint16_t(int16_t(std::lround(v * 32767.0f)))));
        }
    }
    return out;
}

std::vector<uint8_t> makeWav(int rate, int channels, int bits, size_t frames, float value) {
    return makeWav(rate, channels, bits, frames, [value](size_t, int) { return value; });
}

std::vector<uint8_t> makeOgg(int rate, int channels, double seconds) {
    size_t const frames = size_t(std::lround(seconds * rate));
    std::vector<float> samples(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[i * size_t(channels) + size_t(c)] = 0.5f * float(std::sin(2.0 * M_PI * 440.0 * double(i) / rate));
    std::vector<uint8_t> out;
    // A failed encoding gives an empty vector.
    if (!SoundSynth::encodeVorbis(samples.data(), frames, channels, rate, 0.2f, 20240, out))
        out.clear();
    return out;
}

std::string ScratchFolder::write(std::string const& name, std::vector<uint8_t> const& bytes) const {
    std::string file = path() + "/" + name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<char const*>(bytes.data()), std::streamsize(bytes.size()));
    return file;
}

} // namespace TvkitTest
