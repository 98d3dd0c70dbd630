// Reads arbitrary bytes as the platform layer's audio: as a file for the streaming decoder
// (WAV or Ogg Vorbis, told apart by their first bytes), decoded to its end or a bound, and
// as a buffer queued on an effect channel and mixed. Nothing may crash, hang or run away
// with memory.
#include "platform/tvkit/Decoder.h"
#include "platform/tvkit/Mixer.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {
std::string gPath;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gPath = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/fuzz_audio_") +
            std::to_string(getpid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    FILE* file = std::fopen(gPath.c_str(), "wb");
    if (file) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
        std::string why;
        if (std::unique_ptr<tvkit::Decoder> decoder = tvkit::openDecoder(gPath, why)) {
            std::vector<float> out;
            int rate = 0;
            // A bound on what one input may decode to: 2 s at 48 kHz.
            for (int block = 0; block < 32 && out.size() < 2u * 48000u * 2u; ++block) {
                if (decoder->read(out, 4096, rate) <= 0) {
                    break;
                }
            }
            decoder->rewind();
            decoder->read(out, 4096, rate);
        }
        unlink(gPath.c_str());
    }

    tvkit::Mixer mixer(48000);
    std::string why;
    if (mixer.playBuffer(1, data, size, why) == 0) {
        std::vector<float> block(2 * 1024);
        for (int i = 0; i < 8; ++i) {
            mixer.render(block.data(), 1024);
        }
    }
    std::vector<tvkit::MixerEvent> events;
    mixer.takeEvents(events);
    return 0;
}
