// RIFF/WAVE PCM headers and sample conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tvkit {

struct PcmFormat {
    int rate = 0;
    int channels = 0;
    int bits = 0;
    size_t bytesPerFrame() const { return size_t(channels) * size_t(bits / 8); }
};

struct WavHeader {
    PcmFormat format;
    size_t dataOffset = 0;   // first byte of the samples
    uint64_t dataSize = 0;   // as declared; meaningful only when dataSizeKnown
    bool dataSizeKnown = false;
};

// True when the bytes begin with a RIFF/WAVE signature.
bool looksLikeWav(uint8_t const* bytes, size_t size);

// Reads the header of a PCM WAV (8 or 16 bit, mono or stereo) from the first `size` bytes, up to
// the start of its data chunk. False, with the reason, for anything else.
bool parseWavHeader(uint8_t const* bytes, size_t size, WavHeader& header, std::string& why);

// Appends the whole frames of `bytes` as interleaved stereo floats; answers the number of
// frames (a trailing partial frame is not converted).
size_t appendPcmAsStereo(uint8_t const* bytes, size_t size, PcmFormat const& format, std::vector<float>& out);

} // namespace tvkit
