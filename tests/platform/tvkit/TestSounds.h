// Small sounds made in the tests: WAV bytes and Ogg Vorbis files, plus a scratch folder that is
// the working folder (where the platform accepts files).
#pragma once

#include "tests/support/ScratchFolder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace TvkitTest {

// A PCM WAV of `frames` frames; sample(frame, channel) gives the value in -1..1.
std::vector<uint8_t> makeWav(int rate, int channels, int bits, size_t frames,
                             std::function<float(size_t, int)> const& sample);
// The same with a constant value in every sample.
std::vector<uint8_t> makeWav(int rate, int channels, int bits, size_t frames, float value = 0.25f);

// An Ogg Vorbis stream of a sine tone.
std::vector<uint8_t> makeOgg(int rate, int channels, double seconds);

// A fresh folder that is the working folder while it lives, removed with its contents when
// this goes. Its path is absolute.
class ScratchFolder : public TestSupport::ScratchFolder {
public:
    ScratchFolder() : TestSupport::ScratchFolder("tvkit_scratch") {}
    // Writes the bytes to a file of the folder; returns its absolute path.
    std::string write(std::string const& name, std::vector<uint8_t> const& bytes) const;
};

} // namespace TvkitTest
