/*
 * Finds the format and the sample data in a RIFF/WAVE header and converts PCM samples to stereo
 * floats. parseWavHeader walks the chunks until it meets the data chunk and fills a WavHeader; its
 * format then tells appendPcmAsStereo how to read the bytes found from dataOffset on.
 */
#include "platform/tvkit/Wav.h"

#include <cstdio>
#include <cstring>

namespace tvkit {

namespace {

// Building the number byte by byte makes the result independent of the host's byte order and of
// the pointer's alignment.
uint32_t le32(uint8_t const* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t le16(uint8_t const* p) { return uint16_t(p[0] | p[1] << 8); }

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;

} // namespace

// Bytes 4 to 7 hold the RIFF size, which is not checked.
bool looksLikeWav(uint8_t const* bytes, size_t size) {
    return bytes && size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0;
}

bool parseWavHeader(uint8_t const* bytes, size_t size, WavHeader& header, std::string& why) {
    if (!looksLikeWav(bytes, size)) {
        why = "no RIFF/WAVE signature";
        return false;
    }
    bool haveFormat = false;
    // 64 bits, so that adding a 32-bit chunk size cannot wrap round and send the loop backwards.
    uint64_t pos = 12;
    while (pos + 8 <= size) {
        uint8_t const* chunk = bytes + pos;
        uint32_t chunkSize = le32(chunk + 4);
        uint64_t body = pos + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // A chunk may be longer than 16 bytes, but the fields read below need the first 16 of
            // them present.
            if (chunkSize < 16 || body + 16 > size) {
                why = "truncated fmt chunk";
                return false;
            }
            uint8_t const* f = bytes + body;
            uint16_t tag = le16(f);
            if (tag == kFormatExtensible) {
                // The sub-format's first two bytes hold the real format code.
                if (chunkSize < 26 || body + 26 > size) {
                    why = "truncated extensible fmt chunk";
                    return false;
                }
                tag = le16(f + 24);
            }
            if (tag != kFormatPcm) {
                char text[64];
                std::snprintf(text, sizeof text, "not PCM (format %u)", unsigned(tag));
                why = text;
                return false;
            }
            PcmFormat format;
            format.channels = le16(f + 2);
            uint32_t rate = le32(f + 4);
            uint16_t blockAlign = le16(f + 12);
            format.bits = le16(f + 14);
            if (format.channels < 1 || format.channels > 2) {
                why = "unsupported channel count " + std::to_string(format.channels);
                return false;
            }
            if (format.bits != 8 && format.bits != 16) {
                why = "unsupported sample size of " + std::to_string(format.bits) + " bits";
                return false;
            }
            if (rate < uint32_t(kMinRate) || rate > uint32_t(kMaxRate)) {
                why = "unsupported sample rate " + std::to_string(rate);
                return false;
            }
            format.rate = int(rate);
            // appendPcmAsStereo steps by bytesPerFrame, so the declared step must agree: 16-bit
            // stereo needs 2 * 2 = 4.
            if (blockAlign != format.bytesPerFrame()) {
                why = "block alignment " + std::to_string(blockAlign) + " does not match the format";
                return false;
            }
            header.format = format;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                why = "data chunk before the fmt chunk";
                return false;
            }
            header.dataOffset = size_t(body);
            header.dataSize = chunkSize;
            // Streaming writers leave the size 0 or all ones: play whatever follows.
            header.dataSizeKnown = chunkSize != 0 && chunkSize != 0xFFFFFFFFu;
            return true;
        }
        // Chunks start at even offsets: a 5-byte chunk at 12 has its body at 20, and the next
        // chunk starts at 20 + 5 + 1 = 26.
        pos = body + uint64_t(chunkSize) + (chunkSize & 1u);
    }
    why = haveFormat ? "no data chunk" : "no fmt chunk";
    return false;
}

// Expects a format that parseWavHeader accepted; a default one has 0 bytes per frame and adds
// nothing. Ten bytes of 16-bit stereo give 2 frames, so 4 floats, and 2 bytes stay behind for the
// caller.
size_t appendPcmAsStereo(uint8_t const* bytes, size_t size, PcmFormat const& format, std::vector<float>& out) {
    size_t const frameBytes = format.bytesPerFrame();
    if (frameBytes == 0 || !bytes)
        return 0;
    size_t const frames = size / frameBytes;
    size_t const base = out.size();
    out.resize(base + frames * 2);
    float* dst = out.data() + base;
    for (size_t i = 0; i < frames; ++i) {
        uint8_t const* p = bytes + i * frameBytes;
        float left, right;
        if (format.bits == 8) {
            // 8-bit samples are unsigned with silence at 128: 0 becomes -1.0 and 255 about 0.992.
            // Mono goes to both sides.
            left = (float(p[0]) - 128.0f) / 128.0f;
            right = format.channels == 2 ? (float(p[1]) - 128.0f) / 128.0f : left;
        } else {
            // 16-bit samples are signed: -32768 becomes -1.0 and 16384 becomes 0.5.
            left = float(int16_t(le16(p))) / 32768.0f;
            right = format.channels == 2 ? float(int16_t(le16(p + 2))) / 32768.0f : left;
        }
        dst[2 * i] = left;
        dst[2 * i + 1] = right;
    }
    return frames;
}

} // namespace tvkit
