// The software mixer of the eight media channels. It keeps what each channel plays, mixes a block
// at a time into stereo floats at the output rate (resampling each source linearly) and produces
// the media events with the output clock at which they happened. Not locked: the media layer
// serialises every call.
#pragma once

#include "platform/tvkit/Wav.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace tvkit {

constexpr int kChannelCount = 8;

inline bool isValidChannel(int channel) { return channel >= 0 && channel < kChannelCount; }
bool isValidMediaEvent(unsigned event);

struct MixerEvent {
    int channel = 0;
    unsigned event = 0;
    uint64_t session = 0; // the channel's session when the event happened
    uint64_t clock = 0;   // output frames mixed when it happened
};

class Mixer {
public:
    // A buffer channel asks for its next buffer when this much audio is left.
    static constexpr double kLowWaterSeconds = 0.150;
    // A buffer channel queues at most this much audio.
    static constexpr double kMaxQueuedSeconds = 300.0;

    explicit Mixer(int outputRate);

    int outputRate() const { return mRate; }
    uint64_t clock() const { return mClock; }
    // Every start and every stop opens a new session of the channel; events of an older session
    // are stale.
    uint64_t session(int channel) const { return mChannels[channel].session; }
    bool isActive(int channel) const { return mChannels[channel].source != Source::Idle; }
    bool isPaused(int channel) const { return mChannels[channel].paused; }
    // Output seconds of audio queued on the channel.
    double queuedSeconds(int channel) const;

    // Queues WAV bytes (with or without a header, see tvkit.h). 0, or -1 with the reason.
    int playBuffer(int channel, uint8_t const* data, size_t size, std::string& why);

    // A file channel: opening until the decoder hands over its first audio (then it has
    // started), fed by the decoder until the end of its input.
    uint64_t startFile(int channel);
    void appendAudio(int channel, std::vector<float>&& stereo, int rate);
    void endOfInput(int channel);
    void fail(int channel);

    // Silence that starts now and ends after `seconds` (a video that cannot be shown).
    void startSilence(int channel, double seconds);

    void stop(int channel);
    void pause(int channel);
    void resume(int channel);

    // Mixes the next `frames` frames into `out` (interleaved stereo, overwritten).
    void render(float* out, int frames);

    // Moves the events produced so far to the end of `into`.
    void takeEvents(std::vector<MixerEvent>& into);

private:
    enum class Source { Idle, Buffer, File, Silence };

    struct Segment {
        std::vector<float> samples; // interleaved stereo
        int rate = 0;
        size_t frames() const { return samples.size() / 2; }
    };

    struct Channel {
        Source source = Source::Idle;
        bool paused = false;
        bool opened = false;     // file channels: audio has started to arrive
        bool inputDone = false;  // file channels: nothing more will come
        bool lowWaterArmed = false;
        uint64_t session = 0;
        std::deque<Segment> queue;
        // Read position in the front segment: a whole source frame and a fraction of one in
        // units of 1/outputRate, so that the position never drifts.
        size_t index = 0;
        uint64_t phase = 0;
        uint64_t silenceLeft = 0;
        // The WAV stream of a buffer channel, carried from buffer to buffer.
        PcmFormat format;
        bool haveFormat = false;
        int64_t dataLeft = -1;   // bytes left in the data chunk; -1 unknown
        std::vector<uint8_t> carry; // a partial frame from the last buffer
    };

    void emit(int channel, unsigned event);
    void toIdle(Channel& c);
    void newSession(Channel& c);
    double remainingFrames(Channel const& c) const;
    void checkLowWater(int channel);
    void mixChannel(Channel& c, float* out, int frames);

    int mRate;
    uint64_t mClock = 0;
    uint64_t mEventClock = 0;
    uint64_t mNextSession = 1;
    Channel mChannels[kChannelCount];
    std::vector<MixerEvent> mEvents;
};

} // namespace tvkit
