/*
 * Turns a media file into interleaved stereo floats, a stretch at a time. openDecoder reads the
 * first bytes to choose a format, closes that handle and gives the path to a decoder that opens
 * the file again for itself. A decoder is handed out only after its open succeeds, and read and
 * rewind rely on that. The WAV decoder counts its own way through the data, while the Vorbis one
 * leaves the position to vorbisfile.
 */
#include "platform/tvkit/Decoder.h"

#include "platform/tvkit/Wav.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tvkit {

namespace {

// The header must lie within the file's first megabyte.
constexpr size_t kMaxWavHeaderBytes = 1 << 20;

class WavFileDecoder : public Decoder {
public:
    // Also closes the file after a failed open, whose early returns leave mFile set.
    ~WavFileDecoder() override {
        if (mFile)
            std::fclose(mFile);
    }

    bool open(std::string const& path, std::string& why) {
        mFile = std::fopen(path.c_str(), "rb");
        if (!mFile) {
            why = std::strerror(errno);
            return false;
        }
        std::vector<uint8_t> head(kMaxWavHeaderBytes);
        // A file shorter than the buffer is no error here: the parser is told how many bytes
        // really arrived.
        size_t got = std::fread(head.data(), 1, head.size(), mFile);
        WavHeader header;
        if (!parseWavHeader(head.data(), got, header, why))
            return false;
        if (std::fseek(mFile, 0, SEEK_END) != 0) {
            why = "cannot seek";
            return false;
        }
        long end = std::ftell(mFile);
        // Bytes from the start of the data to the end of the file, or 0 when the data would start
        // at or past the end. The comparison comes first because the unsigned subtraction would
        // wrap.
        uint64_t available = end > long(header.dataOffset) ? uint64_t(end) - header.dataOffset : 0;
        mFormat = header.format;
        mDataOffset = long(header.dataOffset);
        // A header cannot promise more than the file holds: with 1000 bytes available and 4000
        // claimed, 1000 are used. Without a known size, everything up to the end counts as data.
        mDataSize = header.dataSizeKnown ? std::min(available, header.dataSize) : available;
        return rewind();
    }

    long read(std::vector<float>& out, long maxFrames, int& rate) override {
        rate = mFormat.rate;
        size_t const frameBytes = mFormat.bytesPerFrame();
        // Counts whole frames only. With 4-byte frames, 1002 bytes give 250 frames and the last 2
        // bytes are not played.
        uint64_t left = (mDataSize - mRead) / frameBytes;
        size_t frames = size_t(std::min<uint64_t>(left, uint64_t(maxFrames)));
        if (frames == 0)
            return 0;
        mBytes.resize(frames * frameBytes);
        size_t got = std::fread(mBytes.data(), 1, mBytes.size(), mFile);
        // Less than one frame arrived: a read error answers -1, a file that simply ended answers
        // 0.
        if (got < frameBytes)
            return std::ferror(mFile) ? -1 : 0;
        // Counts whole frames only, so 10 bytes of 4-byte frames add 8.
        mRead += got - got % frameBytes;
        return long(appendPcmAsStereo(mBytes.data(), got, mFormat, out));
    }

    bool rewind() override {
        mRead = 0;
        return std::fseek(mFile, mDataOffset, SEEK_SET) == 0;
    }

private:
    FILE* mFile = nullptr;
    PcmFormat mFormat;
    long mDataOffset = 0;
    uint64_t mDataSize = 0;
    uint64_t mRead = 0;
    std::vector<uint8_t> mBytes;
};

class VorbisDecoder : public Decoder {
public:
    ~VorbisDecoder() override {
        if (mOpen)
            ov_clear(&mFile);
    }

    bool open(std::string const& path, std::string& why) {
        int result = ov_fopen(path.c_str(), &mFile);
        if (result != 0) {
            why = "not a readable Ogg Vorbis stream (" + std::to_string(result) + ")";
            return false;
        }
        // Set before the stream's parameters are checked, so the destructor also clears a stream
        // that is refused below.
        mOpen = true;
        vorbis_info const* info = ov_info(&mFile, -1);
        if (!info || info->channels < 1 || info->rate < 1000 || info->rate > 384000) {
            why = "unsupported Vorbis stream parameters";
            return false;
        }
        return true;
    }

    long read(std::vector<float>& out, long maxFrames, int& rate) override {
        // A hole in the data is skipped; give up after many in a row.
        for (int attempt = 0; attempt < 64; ++attempt) {
            float** pcm = nullptr;
            int link = 0;
            // The cap of 1 << 20 frames keeps the request within an int. The library may return
            // fewer frames than asked for.
            long frames = ov_read_float(&mFile, &pcm, int(std::min(maxFrames, 1L << 20)), &link);
            if (frames == OV_HOLE)
                continue;
            if (frames <= 0)
                return frames == 0 ? 0 : -1;
            // A chained file can change rate and channel count from one link to the next, so the
            // link just read is checked again. The rate is set only when frames were decoded.
            vorbis_info const* info = ov_info(&mFile, link);
            if (!info || info->channels < 1 || info->rate < 1000 || info->rate > 384000)
                return -1;
            rate = int(info->rate);
            size_t const base = out.size();
            out.resize(base + size_t(frames) * 2);
            float* dst = out.data() + base;
            float const* left = pcm[0];
            // Mono goes to both sides; of more than two channels only the first two are heard.
            float const* right = info->channels > 1 ? pcm[1] : pcm[0];
            for (long i = 0; i < frames; ++i) {
                dst[2 * i] = left[i];
                dst[2 * i + 1] = right[i];
            }
            return frames;
        }
        return -1;
    }

    bool rewind() override { return ov_pcm_seek(&mFile, 0) == 0; }

private:
    OggVorbis_File mFile{};
    bool mOpen = false;
};

} // namespace

std::unique_ptr<Decoder> openDecoder(std::string const& path, std::string& why) {
    unsigned char magic[12] = {};
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        why = std::strerror(errno);
        return nullptr;
    }
    size_t got = std::fread(magic, 1, sizeof magic, file);
    std::fclose(file);
    if (looksLikeWav(magic, got)) {
        auto decoder = std::make_unique<WavFileDecoder>();
        if (!decoder->open(path, why))
            return nullptr;
        return decoder;
    }
    // These four bytes mark any Ogg file, whatever it carries, so open can still refuse it with
    // its own reason.
    if (got >= 4 && std::memcmp(magic, "OggS", 4) == 0) {
        auto decoder = std::make_unique<VorbisDecoder>();
        if (!decoder->open(path, why))
            return nullptr;
        return decoder;
    }
    why = "neither a WAV nor an Ogg file";
    return nullptr;
}

} // namespace tvkit
