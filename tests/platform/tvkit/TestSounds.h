// Small sounds made in the tests: WAV bytes and Ogg Vorbis files, plus a scratch folder inside
// the working folder (where the platform accepts files).
#pragma once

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

// A fresh folder inside the working folder, removed with its contents when this goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    std::string const& path() const { return mPath; } // absolute
    std::string write(std::string const& name, std::vector<uint8_t> const& bytes) const;

private:
    std::string mPath;
};

} // namespace TvkitTest
