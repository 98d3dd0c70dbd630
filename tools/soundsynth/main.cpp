// soundsynth: renders a sound score (".snd", see SoundSynth.h) to a WAV or an Ogg Vorbis file.
//
//   soundsynth <score.snd> <out.wav|out.ogg>
//
// A fault in the score is reported as file:line and nothing is written.
#include "tools/common/ToolFiles.h"
#include "tools/soundsynth/SoundSynth.h"

#include <cstdio>
#include <string>

namespace {

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "soundsynth: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: soundsynth <score.snd> <out.wav|out.ogg>\n");
        return 2;
    }
    const std::string source = argv[1], output = argv[2];
    const bool ogg = endsWith(output, ".ogg");
    if (!ogg && !endsWith(output, ".wav")) {
        return fail("unknown sound type of " + output + " (.wav or .ogg)");
    }
    std::string text, error;
    if (!ToolFiles::readFile(source, text)) {
        return fail("cannot read " + source);
    }
    SoundSynth::Score score;
    if (!SoundSynth::parseScore(text, source, score, error)) {
        return fail(error);
    }
    const std::vector<int16_t> samples = SoundSynth::render(score);
    std::vector<uint8_t> bytes;
    if (ogg) {
        if (!SoundSynth::oggBytes(samples, bytes, error)) {
            return fail(error);
        }
    } else {
        bytes = SoundSynth::wavBytes(samples);
    }
    if (!ToolFiles::writeFileAtomically(output, bytes.data(), bytes.size())) {
        return fail("cannot write " + output);
    }
    return 0;
}
