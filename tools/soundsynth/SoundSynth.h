// Synthesised sounds from a small text score (".snd"): tones, frequency sweeps, noise and
// note sequences, each shaped by an envelope and mixed into one mono track, rendered as
// 16-bit PCM at 8000 samples a second and written as WAV or Ogg Vorbis. Content tool and
// its tests only: the game plays the files, it never makes them.
//
// A score is a list of lines; a word starting with '#' starts a comment. Times and lengths are seconds,
// frequencies Hz (at most 4000, half the sample rate), gains factors of full scale.
//
//   gain G                            master gain for the mix (default 1)
//   length SECONDS                    length of the sound; sounds reaching past it are cut
//                                     (default: where the last sound ends)
//   seed N                            start of the noise generator (default 1)
//   envelope NAME A D S R             attack and decay times, sustain level (0..1) and
//                                     release time, for the sounds that name it
//   tone AT DUR FREQ [options]        a steady tone
//   sweep AT DUR FROM TO [options]    a tone gliding from FROM to TO Hz (even steps in pitch)
//   noise AT DUR [options]            white noise; lowpass=HZ makes it duller
//   notes AT BPM [options] : N:B ...  a melody: note names C4, F#3, Bb5 (A4 = 440 Hz) or r
//                                     for a rest, each held for B beats at BPM beats a minute
//
// Options are key=value words: wave=sine|square|triangle|saw (not for noise), gain=G
// (default 1), env=NAME (default a 5 ms fade in and out), lowpass=HZ (noise only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SoundSynth {

constexpr int kSampleRate = 8000;
constexpr double kMaxSeconds = 600.0;
// The serial number of the Ogg stream: fixed, so the same score gives the same file.
constexpr int kOggStreamSerial = 0x536E6431;

enum class Wave { Sine, Square, Triangle, Saw, Noise };

struct Envelope {
    double attack = 0.005;
    double decay = 0.0;
    double sustain = 1.0;
    double release = 0.005;

    // The level (0..1) at time t of a sound lasting duration seconds.
    double level(double t, double duration) const;
};

// One sound of the score: a tone (fromHz == toHz), a sweep or a burst of noise.
struct Voice {
    double at = 0.0;
    double duration = 0.0;
    double fromHz = 0.0;
    double toHz = 0.0;
    Wave wave = Wave::Sine;
    double gain = 1.0;
    double lowpassHz = 0.0; // noise only; 0 leaves it white
    Envelope envelope;
};

struct Score {
    double gain = 1.0;
    double length = -1.0; // below 0: until the last voice ends
    uint32_t seed = 1;
    std::vector<Voice> voices;

    // Length in seconds of the rendered sound.
    double seconds() const;
};

// Reads a score. On a fault, false with "<fileName>:<line>: <what>" in error.
bool parseScore(const std::string& text, const std::string& fileName, Score& out, std::string& error);

// The mixed sound, clipped to 16 bits: round(seconds() * kSampleRate) samples.
std::vector<int16_t> render(const Score& score);

// A whole WAV file: PCM, 16-bit, mono, kSampleRate.
std::vector<uint8_t> wavBytes(const std::vector<int16_t>& samples);

// A whole Ogg Vorbis file (mono, kSampleRate, stream serial kOggStreamSerial); false with
// the reason when the encoder refuses.
bool oggBytes(const std::vector<int16_t>& samples, std::vector<uint8_t>& out, std::string& error);

// Encodes `frames` frames of interleaved samples (-1..1, `channels` a frame) as one Ogg
// Vorbis stream of the given serial number at a variable bit rate of `quality` (-0.1..1);
// false when the encoder refuses the channels, rate or quality.
bool encodeVorbis(const float* interleaved, size_t frames, int channels, int rate, float quality, int serial,
                  std::vector<uint8_t>& out);

} // namespace SoundSynth
