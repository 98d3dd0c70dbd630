/*
 * Turns a small text language for sounds into 16-bit mono samples and packs those as WAV or Ogg
 * Vorbis bytes. parseScore feeds the text line by line to a Parser, which fills a Score with
 * settings and voices and stops at the first faulty line. render then adds the voices into one
 * buffer of doubles, applies the overall gain, clips and rounds. The parser's range checks matter
 * later: the mixing code divides by frequencies and durations without testing them again. Noise
 * comes from seeded generators, so equal scores give equal samples on a given build.
 */
#include "tools/soundsynth/SoundSynth.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace SoundSynth {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Half the sample rate, the highest frequency that samples at this rate can represent; a higher
// one would fold back as a lower tone.
constexpr double kMaxHz = kSampleRate / 2.0;
constexpr double kMaxGain = 16.0;

// Reads a whole word as a finite number.
bool number(const std::string& word, double& out) {
    // An empty word has to be refused here: strtod would consume nothing, leaving end equal to the
    // end of the word, and the test below would accept it as 0.
    if (word.empty()) {
        return false;
    }
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    // Trailing characters make the word invalid ("12x"), and the finite test drops "inf", "nan"
    // and overflowing values such as "1e999", all of which strtod itself accepts.
    if (end != word.c_str() + word.size() || !std::isfinite(value)) {
        return false;
    }
    out = value;
    return true;
}

// A note name (C4, F#3, Bb5; A4 is 440 Hz) as a frequency; false for anything else.
bool noteFrequency(const std::string& name, double& hz) {
    // Semitones above C, not above A, because octave numbers change at C: A4 lies nine semitones
    // above C4.
    static const int kSemitone[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') {
        return false;
    }
    int semitone = kSemitone[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#' || name[i] == 'b') {
        // The result may leave 0..11, which the sum below absorbs: Cb4 gives -1 and so lands on
        // B3.
        semitone += name[i] == '#' ? 1 : -1;
        ++i;
    }
    // Exactly one octave digit must remain. The length test comes first, so a name such as "C#" is
    // refused before its missing digit is looked at.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '8') {
        return false;
    }
    // The MIDI note number, where A4 is 69 and each semitone is a factor of 2^(1/12). A4 gives 12
    // * 5 + 9 = 69, hence 440 Hz; C4 gives 60, hence about 261.6 Hz.
    const int midi = 12 * (name[i] - '0' + 1) + semitone;
    hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
    return true;
}

// A comment starts with a word beginning with '#' ("F#4" is a note, not a comment).
std::string withoutComment(const std::string& line) {
    // A '#' inside a word is passed over and the search goes on, so in "C#4:1 # tune" the cut
    // falls at the second '#'.
    for (size_t i = line.find('#'); i != std::string::npos; i = line.find('#', i + 1)) {
        if (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t') {
            return line.substr(0, i);
        }
    }
    return line;
}

// Reads score lines one at a time into a Score it holds by reference, so the Score must outlive
// it. The line methods return false after storing a message that names the file and line. A failed
// line may leave voices already added, as when a later note in a tune is bad, so the Score is
// usable only if every line succeeded.
class Parser {
public:
    Parser(const std::string& fileName, Score& score) : mFileName(fileName), mScore(score) {}

    bool line(int number, const std::string& text) {
        mLine = number;
        std::istringstream in(withoutComment(text));
        std::vector<std::string> words;
        for (std::string w; in >> w;) {
            words.push_back(w);
        }
        if (words.empty()) {
            return true;
        }
        const std::string& command = words[0];
        if (command == "gain") {
            return setting(words, mScore.gain, 0.0, kMaxGain, "gain G (0 to 16)");
        }
        if (command == "length") {
            return setting(words, mScore.length, 1.0 / kSampleRate, kMaxSeconds, "length SECONDS (up to 600)");
        }
        if (command == "seed") {
            double seed = 0;
            // The limits keep the conversion to uint32_t below within range. On a failed range
            // check the message from setting is replaced by the one here.
            if (!setting(words, seed, 0.0, 4294967295.0, "seed N (0 to 4294967295)") || seed != std::floor(seed)) {
                return fail("seed N takes a whole number");
            }
            mScore.seed = uint32_t(seed);
            return true;
        }
        if (command == "envelope") {
            return envelope(words);
        }
        if (command == "tone" || command == "sweep" || command == "noise") {
            return voice(words);
        }
        if (command == "notes") {
            return notes(words);
        }
        return fail("unknown command '" + command + "'");
    }

    const std::string& error() const { return mError; }

private:
    bool fail(const std::string& what) {
        mError = mFileName + ":" + std::to_string(mLine) + ": " + what;
        return false;
    }

    // Writes out even when the value lies outside the limits, so callers must drop the target on
    // false.
    bool range(const std::string& word, double& out, double lo, double hi) {
        return number(word, out) && out >= lo && out <= hi;
    }

    bool setting(const std::vector<std::string>& words, double& out, double lo, double hi, const char* form) {
        // Parsed into a local first, so a refused word leaves the setting at its former value.
        double value = 0;
        if (words.size() != 2 || !range(words[1], value, lo, hi)) {
            return fail(std::string("expected ") + form);
        }
        out = value;
        return true;
    }

    bool envelope(const std::vector<std::string>& words) {
        Envelope e;
        if (words.size() != 6 || !range(words[2], e.attack, 0, kMaxSeconds) ||
            !range(words[3], e.decay, 0, kMaxSeconds) || !range(words[4], e.sustain, 0, 1) ||
            !range(words[5], e.release, 0, kMaxSeconds)) {
            return fail("expected envelope NAME ATTACK DECAY SUSTAIN(0..1) RELEASE");
        }
        if (words[1].find('=') != std::string::npos || !std::isalpha(static_cast<unsigned char>(words[1][0]))) {
            return fail("an envelope name starts with a letter and has no '='");
        }
        // Defining a name again replaces the envelope for later lines only, since voices already
        // read hold their own copy.
        mEnvelopes[words[1]] = e;
        return true;
    }

    // Reads key=value words from index `first` on into the voice.
    bool options(const std::vector<std::string>& words, size_t first, size_t end, Voice& v) {
        // Options apply from left to right, so a repeated key takes its last value. The voice's
        // wave must be set before this call, because it decides whether wave= or lowpass= is
        // allowed.
        for (size_t i = first; i < end; ++i) {
            const std::string& w = words[i];
            const size_t eq = w.find('=');
            // Without '=' the key is the whole word; the first branch below reports that case
            // before the key is used.
            const std::string key = w.substr(0, eq);
            const std::string value = eq == std::string::npos ? std::string() : w.substr(eq + 1);
            if (eq == std::string::npos) {
                return fail("expected an option key=value, not '" + w + "'");
            } else if (key == "wave" && v.wave != Wave::Noise) {
                static const std::map<std::string, Wave> kWaves = {
                    {"sine", Wave::Sine}, {"square", Wave::Square}, {"triangle", Wave::Triangle}, {"saw", Wave::Saw}};
                auto it = kWaves.find(value);
                if (it == kWaves.end()) {
                    return fail("wave is sine, square, triangle or saw");
                }
                v.wave = it->second;
            } else if (key == "gain") {
                if (!range(value, v.gain, 0, kMaxGain)) {
                    return fail("gain is a number from 0 to 16");
                }
            } else if (key == "env") {
                auto it = mEnvelopes.find(value);
                if (it == mEnvelopes.end()) {
                    return fail("no envelope named '" + value + "' above this line");
                }
                v.envelope = it->second;
            } else if (key == "lowpass" && v.wave == Wave::Noise) {
                if (!range(value, v.lowpassHz, 1, kMaxHz)) {
                    return fail("lowpass is a frequency from 1 to 4000 Hz");
                }
            } else {
                return fail("option '" + key + "' does not apply here");
            }
        }
        return true;
    }

    bool timing(const std::string& at, const std::string& duration, Voice& v) {
        // Both values can be within limits while their sum is not: a start of 400 and a duration
        // of 300 would end at 700 s. The lower limit on duration also keeps mixVoice from dividing
        // by zero.
        if (!range(at, v.at, 0, kMaxSeconds) || !range(duration, v.duration, 1.0 / kSampleRate, kMaxSeconds) ||
            v.at + v.duration > kMaxSeconds) {
            return fail("a sound starts at 0 or later, lasts more than one sample and ends by 600 s");
        }
        return true;
    }

    bool frequency(const std::string& word, double& hz) {
        // Takes plain numbers, not note names. The lower limit of 1 keeps the ratio toHz / fromHz
        // in mixVoice finite and positive.
        if (!range(word, hz, 1, kMaxHz)) {
            return fail("a frequency is a number from 1 to 4000 Hz");
        }
        return true;
    }

    bool voice(const std::vector<std::string>& words) {
        const std::string& kind = words[0];
        Voice v;
        size_t first = 0;
        if (kind == "noise") {
            if (words.size() < 3) {
                return fail("expected noise AT DURATION [options]");
            }
            // Set before options runs, so that lowpass= is accepted and wave= is refused.
            v.wave = Wave::Noise;
            first = 3;
        } else if (kind == "tone") {
            if (words.size() < 4) {
                return fail("expected tone AT DURATION FREQ [options]");
            }
            if (!frequency(words[3], v.fromHz)) {
                return false;
            }
            // Equal ends make a tone a sweep that doesn't move, so mixVoice needs no separate case
            // for it.
            v.toHz = v.fromHz;
            first = 4;
        } else {
            if (words.size() < 5) {
                return fail("expected sweep AT DURATION FROM TO [options]");
            }
            if (!frequency(words[3], v.fromHz) || !frequency(words[4], v.toHz)) {
                return false;
            }
            first = 5;
        }
        if (!timing(words[1], words[2], v) || !options(words, first, words.size(), v)) {
            return false;
        }
        mScore.voices.push_back(v);
        return true;
    }

    bool notes(const std::vector<std::string>& words) {
        // Looks for a word that is just ":", so the colon between options and notes needs blanks
        // around it; the one inside "C4:1" doesn't match.
        const auto colon = std::find(words.begin(), words.end(), ":");
        double at = 0, bpm = 0;
        // At least "notes AT BPM" must stand before the colon and one note after it. The test
        // against end() comes before the arithmetic on the iterator.
        if (words.size() < 4 || colon == words.end() || colon - words.begin() < 3 || colon + 1 == words.end()) {
            return fail("expected notes AT BPM [options] : NOTE:BEATS ...");
        }
        if (!range(words[1], at, 0, kMaxSeconds) || !range(words[2], bpm, 1, 1000)) {
            return fail("notes starts at 0 or later, at 1 to 1000 beats a minute");
        }
        // A template carrying the wave, gain and envelope that the notes share; the loop fills in
        // time and pitch on a copy for each note.
        Voice style;
        if (!options(words, 3, size_t(colon - words.begin()), style)) {
            return false;
        }
        for (auto it = colon + 1; it != words.end(); ++it) {
            const size_t sep = it->find(':');
            const std::string name = it->substr(0, sep);
            double beats = 0, hz = 0;
            if (sep == std::string::npos || !range(it->substr(sep + 1), beats, 1.0 / 64, 64) ||
                (name != "r" && !noteFrequency(name, hz))) {
                return fail("expected NOTE:BEATS (C4:1, F#3:0.5, Bb5:2, r:1 for a rest), not '" + *it + "'");
            }
            // The name syntax reaches higher than the sample rate allows: B7 (about 3951 Hz)
            // passes, C8 (about 4186 Hz) doesn't. A rest leaves hz at 0 and passes too.
            if (hz > kMaxHz) {
                return fail("note " + name + " lies above 4000 Hz");
            }
            // One beat lasts 60 / bpm seconds, so half a beat at 120 bpm is 0.25 s.
            const double duration = beats * 60.0 / bpm;
            if (at + duration > kMaxSeconds) {
                return fail("the notes run past 600 s");
            }
            if (name != "r") {
                Voice v = style;
                v.at = at;
                v.duration = duration;
                v.fromHz = v.toHz = hz;
                mScore.voices.push_back(v);
            }
            // Rests advance the time as well; that is their whole effect, since they add no voice.
            at += duration;
        }
        return true;
    }

    std::string mFileName;
    Score& mScore;
    int mLine = 0;
    std::string mError;
    std::map<std::string, Envelope> mEnvelopes;
};

// The noise source: a 32-bit xorshift, so noise is the same on every machine.
struct Noise {
    uint32_t state;
    // A zero state would stay zero through every shift and xor, so seed 0 is swapped for a nonzero
    // constant.
    explicit Noise(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    double next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the nonzero 32-bit state to just above -1 up to 1.
        return state / 2147483647.5 - 1.0;
    }
};

// One sample of a wave at a phase counted in cycles, from 0 up to but not including 1. The
// triangle starts at its peak: 1 at phase 0, 0 at 0.25, -1 at 0.5. Noise doesn't come through
// here; mixVoice handles it apart.
double waveAt(Wave wave, double phase) {
    switch (wave) {
    case Wave::Square:
        return phase < 0.5 ? 1.0 : -1.0;
    case Wave::Triangle:
        return 4.0 * std::fabs(phase - 0.5) - 1.0;
    case Wave::Saw:
        return 2.0 * phase - 1.0;
    default:
        return std::sin(2.0 * kPi * phase);
    }
}

// Adds one voice to the mix, so overlapping voices sum and may pass 1 here; render limits the
// total afterwards. Samples past the end of the buffer are dropped, which is how a set length
// shorter than the sounds cuts them off.
void mixVoice(const Voice& v, uint32_t seed, std::vector<double>& mix) {
    const size_t first = size_t(std::lround(v.at * kSampleRate));
    const size_t count = size_t(std::lround(v.duration * kSampleRate));
    Noise noise(seed);
    // The step of a one-pole lowpass: the share of the distance to the new input covered per
    // sample. At 400 Hz and 8000 samples a second it is 1 - exp(-0.314), about 0.27; with no
    // cutoff it is 1 and the noise passes unchanged.
    const double smoothing = v.lowpassHz > 0 ? 1.0 - std::exp(-2.0 * kPi * v.lowpassHz / kSampleRate) : 1.0;
    double phase = 0.0, filtered = 0.0;
    for (size_t i = 0; i < count && first + i < mix.size(); ++i) {
        const double t = double(i) / kSampleRate;
        double sample;
        if (v.wave == Wave::Noise) {
            filtered += smoothing * (noise.next() - filtered);
            sample = filtered;
        } else {
            sample = waveAt(v.wave, phase);
            // The pitch moves by equal ratios in equal times, not by equal steps in Hz: a sweep
            // from 200 to 800 Hz is at 400 Hz halfway.
            const double hz = v.fromHz * std::pow(v.toHz / v.fromHz, t / v.duration);
            // Phase is accumulated sample by sample because the frequency changes; computing it
            // from the current frequency times t would give a wrong pitch during a sweep. The wrap
            // below keeps it in the range waveAt expects.
            phase += hz / kSampleRate;
            phase -= std::floor(phase);
        }
        mix[first + i] += sample * v.gain * v.envelope.level(t, v.duration);
    }
}

} // namespace

// Gain at t seconds into a sound of the given length. A zero attack or decay is skipped by the
// comparisons, so neither division sees a zero. With attack 0.1, decay 0.1 and sustain 0.5, t =
// 0.15 gives 1 - 0.5 * 0.05 / 0.1 = 0.75.
double Envelope::level(double t, double duration) const {
    double l;
    if (t < attack) {
        l = t / attack;
    } else if (t < attack + decay) {
        l = 1.0 - (1.0 - sustain) * (t - attack) / decay;
    } else {
        l = sustain;
    }
    if (release > 0.0) {
        // The release lies inside the duration and ends at its end, scaling whatever the stages
        // above gave. With duration 1 and release 0.2, t = 0.9 halves the level. In a short sound
        // it can overlap the attack or decay.
        l *= std::min(1.0, std::max(0.0, (duration - t) / release));
    }
    return l;
}

// A length of zero or more wins over the voices, whether it cuts them short or adds silence after
// them; a negative one means the last voice to end decides.
double Score::seconds() const {
    if (length >= 0.0) {
        return length;
    }
    double end = 0.0;
    for (const Voice& v : voices) {
        end = std::max(end, v.at + v.duration);
    }
    return end;
}

bool parseScore(const std::string& text, const std::string& fileName, Score& out, std::string& error) {
    // Filled locally and copied to out at the end, so a faulty score leaves the caller's out
    // untouched.
    Score score;
    Parser parser(fileName, score);
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        if (!parser.line(++number, line)) {
            error = parser.error();
            return false;
        }
    }
    if (score.voices.empty()) {
        error = fileName + ":" + std::to_string(number) + ": no sound in the score (tone, sweep, noise or notes)";
        return false;
    }
    out = score;
    return true;
}

std::vector<int16_t> render(const Score& score) {
    std::vector<double> mix(size_t(std::lround(score.seconds() * kSampleRate)), 0.0);
    for (size_t i = 0; i < score.voices.size(); ++i) {
        // Each voice gets its own generator, seeded from its index with wraparound. Adding or
        // moving a voice therefore changes the noise of the voices whose index shifts.
        mixVoice(score.voices[i], score.seed + uint32_t(i) * 0x9E3779B9u, mix);
    }
    std::vector<int16_t> samples(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) {
        // Clipping comes after the gain and before the conversion, as a value beyond full scale
        // would not fit int16_t. Scaling by 32767 makes both extremes symmetric, so -32768 doesn't
        // occur.
        const double s = std::min(1.0, std::max(-1.0, mix[i] * score.gain));
        samples[i] = int16_t(std::lround(s * 32767.0));
    }
    return samples;
}

// Builds a 44-byte header followed by the samples. Numbers are written byte by byte, lowest first,
// as WAV requires, so the result doesn't depend on the machine's byte order.
std::vector<uint8_t> wavBytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(uint8_t(v >> (8 * i)));
        }
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field, hence 44 - 8 = 36 plus the data. One
    // second at 8000 Hz has 16000 data bytes and gives 16036.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(kSampleRate);
    u32(kSampleRate * 2); // bytes a second
    u16(2);               // bytes a frame
    u16(16);              // bits a sample
    tag("data");
    u32(dataBytes);
    for (int16_t s : samples) {
        u16(uint16_t(s));
    }
    return out;
}

bool oggBytes(const std::vector<int16_t>& samples, std::vector<uint8_t>& out, std::string& error) {
    std::vector<float> values(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // Dividing by 32768 keeps even the lowest int16_t value within the -1..1 range the encoder
        // expects.
        values[i] = samples[i] / 32768.0f;
    }
    if (!encodeVorbis(values.data(), values.size(), 1, kSampleRate, 0.4f, kOggStreamSerial, out)) {
        error = "the Vorbis encoder refuses mono at 8000 Hz";
        return false;
    }
    return true;
}

// Encodes interleaved samples as one Ogg Vorbis stream in memory. Samples go into the analysis
// state, come out as blocks, become packets and are gathered into pages that are appended to out.
// If the encoder refuses the channels, rate and quality, it returns false with out unchanged.
bool encodeVorbis(const float* interleaved, size_t frames, int channels, int rate, float quality, int serial,
                  std::vector<uint8_t>& out) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);

    out.clear();
    ogg_page page;
    // The page points into memory owned by the stream, so it must be copied before the next call
    // on that stream.
    auto append = [&]() { // the page just taken from the stream
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    // A decoder needs the three header packets first and in this order: identification, comments,
    // codebooks.
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    while (ogg_stream_flush(&stream, &page) != 0) {
        append(); // the audio starts on a page of its own
    }

    const size_t kChunk = 1024;
    // Runs one extra round with n = 0 to signal the end: 2500 frames go in as 1024, 1024, 452 and
    // 0. Empty input goes straight to that last round.
    for (size_t done = 0;;) {
        const size_t n = std::min(kChunk, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            for (size_t i = 0; i < n; ++i) {
                for (int c = 0; c < channels; ++c) {
                    // The encoder wants a separate array per channel, so the interleaved samples
                    // are split up here.
                    buffer[c][i] = interleaved[(done + i) * size_t(channels) + size_t(c)];
                }
            }
        }
        vorbis_analysis_wrote(&dsp, int(n)); // 0 marks the end of the stream
        done += n;
        // Drained after every write, including the empty one, since that one releases the blocks
        // still held back. A write may yield no block or several.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                // Hands out pages as they fill up; a partly filled one stays in the stream until
                // the flush after the loop.
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    append();
                }
            }
        }
        if (n == 0) {
            break;
        }
    }
    while (ogg_stream_flush(&stream, &page) != 0) {
        append();
    }
    // Cleared in reverse order of setup; the info goes last because the analysis state refers to
    // it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

} // namespace SoundSynth
