/*
 * Keeps a queue of stereo segments for each channel and mixes them into output blocks, resampling
 * each segment from its own rate. Buffers and decoded files fill the queues, render drains them,
 * and both sides record events that wait in mEvents until takeEvents collects them. An event
 * carries the session its channel had at that moment, which lets the receiver discard it after a
 * stop or restart. Methods index channels without checking, so the caller has to validate the
 * number first.
 */
#include "platform/tvkit/Mixer.h"

#include "platform/tvkit/tvkit.h"

#include <algorithm>
#include <cmath>

namespace tvkit {

bool isValidMediaEvent(unsigned event) {
    return event == TVKIT_CB_MSG_ENDED || event == TVKIT_CB_MSG_STARTED || event == TVKIT_CB_MSG_NEXT_BUFFER ||
           event == TVKIT_CB_MSG_ERROR;
}

// mRate is used as a divisor throughout, so a rate of zero or less is replaced by 48000.
Mixer::Mixer(int outputRate) : mRate(outputRate > 0 ? outputRate : 48000) {}

// During render mEventClock already holds the end of the block while mClock still holds its start,
// so an event in the third block of 480 frames is stamped 1440, not 960.
void Mixer::emit(int channel, unsigned event) {
    mEvents.push_back({channel, event, mChannels[channel].session, std::max(mEventClock, mClock)});
}

// The session, the format and dataLeft are kept on purpose: the ended or error event still needs
// the session, and a later buffer without a header can continue the stream.
void Mixer::toIdle(Channel& c) {
    c.source = Source::Idle;
    c.paused = false;
    c.opened = false;
    c.inputDone = false;
    c.lowWaterArmed = false;
    c.queue.clear();
    c.index = 0;
    c.phase = 0;
    c.silenceLeft = 0;
    c.carry.clear();
}

// Numbers start at 1 and are shared by all channels, so none repeats and 0 can mean that there is
// no session.
void Mixer::newSession(Channel& c) { c.session = mNextSession++; }

// Gives the queued audio in output frames. A segment of 44100 frames at 44100 Hz counts as 48000
// at a 48000 Hz output, and as 24000 once index reaches 22050. Only the front segment has a read
// position to subtract.
double Mixer::remainingFrames(Channel const& c) const {
    double frames = 0;
    bool front = true;
    for (Segment const& s : c.queue) {
        double left = double(s.frames()) * mRate;
        if (front)
            left -= double(c.index) * mRate + double(c.phase);
        frames += std::max(0.0, left) / s.rate;
        front = false;
    }
    return frames;
}

double Mixer::queuedSeconds(int channel) const {
    Channel const& c = mChannels[channel];
    if (c.source == Source::Silence)
        return double(c.silenceLeft) / mRate;
    return remainingFrames(c) / mRate;
}

void Mixer::checkLowWater(int channel) {
    Channel& c = mChannels[channel];
    if (!c.lowWaterArmed)
        return;
    double left = remainingFrames(c);
    // The limit is 7200 frames at 48000 Hz. An empty queue asks for nothing, because render ends
    // the channel then. Disarming gives one request per accepted buffer.
    if (left > 0 && left <= kLowWaterSeconds * mRate) {
        c.lowWaterArmed = false;
        emit(channel, TVKIT_CB_MSG_NEXT_BUFFER);
    }
}

// Works on local copies of the stream state and stores them only after every check has passed, so
// a refused buffer leaves the channel as it was.
int Mixer::playBuffer(int channel, uint8_t const* data, size_t size, std::string& why) {
    Channel& c = mChannels[channel];
    if (!data || size == 0) {
        why = "empty buffer";
        return -1;
    }
    uint8_t const* bytes = data;
    size_t count = size;
    PcmFormat format = c.format;
    int64_t dataLeft = c.dataLeft;
    bool fresh = false;
    if (looksLikeWav(data, size)) {
        WavHeader header;
        if (!parseWavHeader(data, size, header, why))
            return -1;
        format = header.format;
        size_t available = size - header.dataOffset;
        count = header.dataSizeKnown ? size_t(std::min<uint64_t>(available, header.dataSize)) : available;
        // What the header promises beyond this buffer is expected from later ones: 10000 bytes
        // declared and 4000 present leave 6000.
        dataLeft = header.dataSizeKnown ? int64_t(header.dataSize - count) : -1;
        bytes = data + header.dataOffset;
        fresh = true;
    } else {
        if (!c.haveFormat) {
            why = "no WAV header, and the channel has no format to continue";
            return -1;
        }
        // Bytes past the end of the data chunk are ignored: with 6000 left, a buffer of 8000
        // supplies 6000. After that, buffers without a header still succeed but add no audio.
        if (dataLeft >= 0) {
            count = size_t(std::min<int64_t>(dataLeft, int64_t(count)));
            dataLeft -= int64_t(count);
        }
    }

    std::vector<uint8_t> carry = fresh ? std::vector<uint8_t>() : c.carry;
    std::vector<float> stereo;
    size_t const frameBytes = format.bytesPerFrame();
    if (!carry.empty()) {
        // Completes a frame split between two buffers: with 4-byte frames and 3 bytes carried, one
        // byte is taken. If the frame is still incomplete, count is now 0 and the bytes wait for
        // the next call.
        size_t need = std::min(frameBytes - carry.size(), count);
        carry.insert(carry.end(), bytes, bytes + need);
        bytes += need;
        count -= need;
        if (carry.size() == frameBytes) {
            appendPcmAsStereo(carry.data(), carry.size(), format, stereo);
            carry.clear();
        }
    }
    size_t frames = appendPcmAsStereo(bytes, count, format, stereo);
    size_t used = frames * frameBytes;
    carry.insert(carry.end(), bytes + used, bytes + count);

    // Only a channel already playing buffers keeps its queue; anything else is about to be
    // replaced, so it does not count towards the limit.
    double queued = c.source == Source::Buffer ? remainingFrames(c) / mRate : 0.0;
    if (queued + double(stereo.size() / 2) / format.rate > kMaxQueuedSeconds) {
        why = "more than " + std::to_string(int(kMaxQueuedSeconds)) + " s of audio queued";
        return -1;
    }

    c.format = format;
    c.haveFormat = true;
    c.dataLeft = dataLeft;
    // A buffer for a channel already playing buffers extends the same session, without a second
    // start event.
    if (c.source != Source::Buffer) {
        toIdle(c);
        newSession(c);
        c.source = Source::Buffer;
        emit(channel, TVKIT_CB_MSG_STARTED);
    }
    c.carry = std::move(carry);
    if (!stereo.empty())
        c.queue.push_back(Segment{std::move(stereo), format.rate});
    // Each accepted buffer arms the request again. If only 100 ms is queued in total, the next
    // buffer is asked for immediately.
    c.lowWaterArmed = true;
    checkLowWater(channel);
    return 0;
}

uint64_t Mixer::startFile(int channel) {
    Channel& c = mChannels[channel];
    toIdle(c);
    newSession(c);
    c.source = Source::File;
    return c.session;
}

void Mixer::appendAudio(int channel, std::vector<float>&& stereo, int rate) {
    Channel& c = mChannels[channel];
    // Audio that arrives after the channel has changed its source is dropped.
    if (c.source != Source::File || stereo.size() < 2 || rate <= 0)
        return;
    c.queue.push_back(Segment{std::move(stereo), rate});
    if (!c.opened) {
        c.opened = true;
        emit(channel, TVKIT_CB_MSG_STARTED);
    }
}

void Mixer::endOfInput(int channel) {
    Channel& c = mChannels[channel];
    if (c.source != Source::File)
        return;
    c.inputDone = true;
    if (!c.opened) { // a file without audio starts and ends at once
        c.opened = true;
        emit(channel, TVKIT_CB_MSG_STARTED);
    }
}

void Mixer::fail(int channel) {
    Channel& c = mChannels[channel];
    // The session stays the same, so the error event still counts as current when it is delivered.
    toIdle(c);
    emit(channel, TVKIT_CB_MSG_ERROR);
}

void Mixer::startSilence(int channel, double seconds) {
    Channel& c = mChannels[channel];
    toIdle(c);
    newSession(c);
    c.source = Source::Silence;
    c.silenceLeft = uint64_t(std::llround(std::max(0.0, seconds) * mRate));
    emit(channel, TVKIT_CB_MSG_STARTED);
}

void Mixer::stop(int channel) {
    Channel& c = mChannels[channel];
    toIdle(c);
    newSession(c);
}

void Mixer::pause(int channel) {
    Channel& c = mChannels[channel];
    // An idle channel ignores the call, so a pause cannot carry over to whatever starts later.
    if (c.source != Source::Idle)
        c.paused = true;
}

void Mixer::resume(int channel) { mChannels[channel].paused = false; }

// Adds the channel to out by linear interpolation between neighbouring source frames, and returns
// early when the queue runs dry.
void Mixer::mixChannel(Channel& c, float* out, int frames) {
    int i = 0;
    uint64_t const rate = uint64_t(mRate);
    while (i < frames && !c.queue.empty()) {
        Segment const& s = c.queue.front();
        size_t const n = s.frames();
        uint64_t const step = uint64_t(s.rate);
        float const* d = s.samples.data();
        Segment const* next = c.queue.size() > 1 ? &c.queue[1] : nullptr;
        while (i < frames && c.index < n) {
            size_t const k = c.index;
            float const f = float(double(c.phase) / double(rate));
            float const l0 = d[2 * k], r0 = d[2 * k + 1];
            float l1 = l0, r1 = r0;
            if (k + 1 < n) {
                l1 = d[2 * k + 2];
                r1 = d[2 * k + 3];
            } else if (next && next->rate == s.rate) {
                // The next segment's first frame bridges the join, provided the rates match;
                // otherwise the last frame is held.
                l1 = next->samples[0];
                r1 = next->samples[1];
            }
            out[2 * i] += l0 + (l1 - l0) * f;
            out[2 * i + 1] += r0 + (r1 - r0) * f;
            // phase counts in 1/mRate of a source frame. From 44100 to 48000 Hz, the first step
            // gives phase 44100 and index 0, the second 88200, which becomes index 1 and phase
            // 40200.
            c.phase += step;
            c.index += size_t(c.phase / rate);
            c.phase %= rate;
            ++i;
        }
        if (c.index >= n) {
            // A step can jump past the end, and the excess carries over: at 96000 Hz into 48000,
            // leaving the last frame puts the next segment at index 1.
            c.index -= n;
            c.queue.pop_front();
            if (c.queue.empty()) {
                c.index = 0;
                c.phase = 0;
            }
        }
    }
}

void Mixer::render(float* out, int frames) {
    std::fill(out, out + 2 * size_t(frames), 0.0f);
    mEventClock = mClock + uint64_t(frames);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        Channel& c = mChannels[ch];
        if (c.source == Source::Idle || c.paused)
            continue;
        switch (c.source) {
        case Source::Buffer:
            mixChannel(c, out, frames);
            if (c.queue.empty()) {
                toIdle(c);
                emit(ch, TVKIT_CB_MSG_ENDED);
            } else {
                checkLowWater(ch);
            }
            break;
        case Source::File:
            // A file that has delivered no audio yet stays silent without ending.
            if (!c.opened)
                break;
            mixChannel(c, out, frames);
            // An empty queue alone means that decoding has fallen behind; the channel then stays
            // open and continues when more audio arrives.
            if (c.queue.empty() && c.inputDone) {
                toIdle(c);
                emit(ch, TVKIT_CB_MSG_ENDED);
            }
            break;
        case Source::Silence:
            // Subtracting at most what is left keeps the unsigned counter from wrapping.
            c.silenceLeft -= std::min<uint64_t>(c.silenceLeft, uint64_t(frames));
            if (c.silenceLeft == 0) {
                toIdle(c);
                emit(ch, TVKIT_CB_MSG_ENDED);
            }
            break;
        case Source::Idle:
            break;
        }
    }
    // Channels are summed at full level, so several together can exceed the range and are clipped
    // here.
    for (size_t i = 0; i < 2 * size_t(frames); ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
    // Advances even when every channel is idle or paused, so the clock follows the output rather
    // than the content.
    mClock += uint64_t(frames);
}

void Mixer::takeEvents(std::vector<MixerEvent>& into) {
    into.insert(into.end(), mEvents.begin(), mEvents.end());
    mEvents.clear();
}

} // namespace tvkit
