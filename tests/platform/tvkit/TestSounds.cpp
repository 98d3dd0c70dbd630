#include "tests/platform/tvkit/TestSounds.h"

#include <vorbis/vorbisenc.h>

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
void putTag(std::vector<uint8_t>& out, char const* tag) { out.insert(out.end(), tag, tag + 4); }
} // namespace

std::vector<uint8_t> makeWav(int rate, int channels, int bits, size_t frames,
                             std::function<float(size_t, int)> const& sample) {
    uint32_t const frameBytes = uint32_t(channels * bits / 8);
    uint32_t const dataBytes = uint32_t(frames) * frameBytes;
    std::vector<uint8_t> out;
    putTag(out, "RIFF");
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
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, 0.2f) != 0) {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 20240);
    ogg_page page;
    auto appendPage = [&out, &page]() {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    while (ogg_stream_flush(&stream, &page))
        appendPage();

    long const total = std::lround(seconds * rate);
    long done = 0;
    bool ended = false;
    while (!ended) {
        long const n = std::min(1024L, total - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c)
                    buffer[c][i] = 0.5f * float(std::sin(2.0 * M_PI * 440.0 * double(done + i) / rate));
            vorbis_analysis_wrote(&dsp, int(n));
            done += n;
        } else {
            vorbis_analysis_wrote(&dsp, 0);
        }
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page))
                    appendPage();
            }
        }
        if (n <= 0)
            ended = true;
    }
    while (ogg_stream_flush(&stream, &page))
        appendPage();
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::string ScratchFolder::write(std::string const& name, std::vector<uint8_t> const& bytes) const {
    std::string file = path() + "/" + name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<char const*>(bytes.data()), std::streamsize(bytes.size()));
    return file;
}

} // namespace TvkitTest
