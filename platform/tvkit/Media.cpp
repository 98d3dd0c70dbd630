/*
 * Runs the mixer behind one mutex and connects it to callers, an audio output and the file
 * decoders. Play, stop and pause calls change the mixer under mLock; the SDL callback, or a timed
 * null sink thread when there is no device, renders blocks from it. Mixer events move to mPending,
 * and the media thread passes them to the user callback with the lock released, dropping those of
 * an outdated session. That thread also decodes files ahead of the mix. Playback calls are refused
 * until initialize has run, and finalize joins the threads before the mixer is destroyed.
 */
#include "platform/tvkit/Media.h"

#include "platform/tvkit/Log.h"
#include "platform/tvkit/Paths.h"
#include "platform/tvkit/Settings.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace tvkit {

namespace {

constexpr int kNullSinkRate = 48000;
constexpr int kNullSinkBlock = kNullSinkRate / 100; // 10 ms
// The queue target for a file channel. At 48000 Hz a full read of 4096 frames lasts about 85 ms,
// so six reads take an empty queue past the half second.
constexpr double kDecodeAheadSeconds = 0.5;
constexpr long kDecodeFrames = 4096;
constexpr size_t kMaxBufferBytes = 64u << 20;
constexpr size_t kMaxLogRecords = 4096;
constexpr char kAppSource[] = "appsrc://";

} // namespace

// Destroying a std::thread that is still joinable terminates the process, so the threads are
// joined here if the caller has not done it.
MediaLayer::~MediaLayer() { finalize(); }

// Sets mMixer and mDevice only on success; after false, initialize builds the null sink's mixer
// instead. The device opens paused, so it does not ask for audio yet.
bool MediaLayer::openDevice(int bufferMs) {
    char const* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver && std::strcmp(driver, "dummy") == 0) {
        logLine("audio: SDL_AUDIODRIVER=dummy, mixing into the null sink");
        return false;
    }
    // Keeps SDL from installing its own SIGINT and SIGTERM handlers in the host program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logLine("audio: no audio output (%s), mixing into the null sink", SDL_GetError());
        return false;
    }
    char const* current = SDL_GetCurrentAudioDriver();
    // These two drivers initialise without error but play nothing audible, so they count as having
    // no device.
    if (!current || std::strcmp(current, "dummy") == 0 || std::strcmp(current, "disk") == 0) {
        logLine("audio: no audio device, mixing into the null sink");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    int samples = 1;
    // Rounds the block up to a power of two: 20 ms is 960 frames and becomes 1024, while 500 ms is
    // 24000, becomes 32768 and is then clamped to 16384.
    while (samples < want.freq * bufferMs / 1000)
        samples <<= 1;
    want.samples = Uint16(std::clamp(samples, 256, 16384));
    want.callback = &MediaLayer::deviceCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // Only the rate may differ from the request. SDL converts the rest, so the callback can rely
    // on stereo floats, and the mixer is built with the rate actually obtained.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device == 0) {
        logLine("audio: cannot open an audio device (%s), mixing into the null sink", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    mMixer = std::make_unique<Mixer>(have.freq);
    mDevice = device;
    logLine("audio: playing through %s at %d Hz", current, have.freq);
    return true;
}

// A missing or unwanted device is no failure: the null sink then advances the clock and produces
// the events. Returns -1 only when the layer is already running.
int MediaLayer::initialize(TVKIT_MEDIA_CALLBACK_T callback, TVKIT_MEDIA_CONFIG_T const* config) {
    // One hold of the lock from the check to the start of the threads: two racing calls
    // cannot both start them.
    std::lock_guard<std::mutex> guard(mLock);
    if (mRunning) {
        logLine("TVKIT_MEDIA_Initialize: already initialised");
        return -1;
    }
    TVKIT_MEDIA_CONFIG_T settings{1, 0, 0, 20};
    if (config)
        settings = *config;
    // Values out of range are replaced, not clamped: 3 and 1000 both become 20.
    int bufferMs = settings.bufferMs >= 5 && settings.bufferMs <= 500 ? settings.bufferMs : 20;

    mCallback = callback;
    mPending.clear();
    mLog.clear();
    for (FileJob& job : mFiles)
        job = FileJob{};
    mDevice = 0;
    bool device = settings.audioOutput != 0 && openDevice(bufferMs);
    if (!device)
        mMixer = std::make_unique<Mixer>(kNullSinkRate);
    mRunning = true;
    // The new threads block on mLock until this call returns, so they first see the state fully
    // set up.
    mMediaThread = std::thread(&MediaLayer::mediaThread, this);
    if (device)
        SDL_PauseAudioDevice(mDevice, 0);
    else
        mSinkThread = std::thread(&MediaLayer::nullSinkThread, this);
    return 0;
}

// Clears mRunning under the lock, then releases it, because the threads need the lock to notice
// the flag and leave. Calling it on a stopped layer returns 0.
int MediaLayer::finalize() {
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (!mRunning)
            return 0;
        // The media thread cannot join itself, so a call from the callback is refused and the
        // layer keeps running.
        if (std::this_thread::get_id() == mMediaThread.get_id()) {
            logLine("TVKIT_MEDIA_Finalize: refused inside the media callback");
            return -1;
        }
        mRunning = false;
    }
    // Each of these waits also tests mRunning: the media thread, the null sink and callers blocked
    // in stop.
    mWake.notify_all();
    mSinkWake.notify_all();
    mDelivered.notify_all();
    if (mDevice) {
        // Closing waits for a running device callback, which takes mLock, so holding the lock here
        // could deadlock.
        SDL_CloseAudioDevice(mDevice);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mDevice = 0;
    }
    if (mSinkThread.joinable())
        mSinkThread.join();
    if (mMediaThread.joinable())
        mMediaThread.join();
    // No thread renders or delivers any more, so the mixer can go. mLog is kept, and its records
    // can still be taken until the next initialize.
    std::lock_guard<std::mutex> guard(mLock);
    for (FileJob& job : mFiles)
        job = FileJob{};
    mPending.clear();
    mMixer.reset();
    mCallback = nullptr;
    return 0;
}

// Expects mLock to be held, since it reads mRunning. The name passed in what only labels the log
// line.
bool MediaLayer::checkCall(char const* what, int channel) {
    if (!mRunning) {
        logLine("%s: the media layer is not initialised", what);
        return false;
    }
    if (!isValidChannel(channel)) {
        logLine("%s: channel %d refused (channels are 0 to %d)", what, channel, kChannelCount - 1);
        return false;
    }
    return true;
}

// Called with mLock held after mixer calls that may emit. It wakes the media thread only when
// something new was added.
void MediaLayer::collectEvents() {
    size_t before = mPending.size();
    mMixer->takeEvents(mPending);
    if (mPending.size() != before)
        mWake.notify_one();
}

int MediaLayer::playFile(int channel, char const* path, int flag) {
    std::unique_lock<std::mutex> lock(mLock);
    if (!checkCall("TVKIT_MEDIA_PlayFile", channel))
        return -1;
    if (!path) {
        logLine("TVKIT_MEDIA_PlayFile: no path");
        return -1;
    }
    // The platform's stream source: accepted, nothing to play here.
    if (std::strncmp(path, kAppSource, sizeof kAppSource - 1) == 0)
        return 0;
    if (flag != TVKIT_MEDIA_FLAG_AUDIO && flag != TVKIT_MEDIA_FLAG_VIDEO) {
        logLine("TVKIT_MEDIA_PlayFile: unknown flag %d", flag);
        return -1;
    }
    // The file system is consulted without the lock, because the audio callback waits on the same
    // mutex and slow disk access would interrupt the sound.
    lock.unlock();
    std::string resolved, why;
    bool ok = resolveFileInWorkingFolder(path, resolved, why);
    double video = videoSeconds();
    lock.lock();
    if (!ok) {
        logLine("TVKIT_MEDIA_PlayFile: \"%s\" refused: %s", path, why.c_str());
        return -1;
    }
    // finalize may have run while the lock was released, in which case the mixer may no longer
    // exist.
    if (!mRunning)
        return -1;
    if (flag == TVKIT_MEDIA_FLAG_VIDEO) {
        // Nothing can be shown under the GL window: the video passes as silence.
        mFiles[channel] = FileJob{};
        mMixer->startSilence(channel, video);
    } else {
        FileJob job;
        // The job keeps the session number so that serviceFiles can tell when the channel has
        // since been given to something else. No start event is produced here; that waits for the
        // first decoded audio.
        job.session = mMixer->startFile(channel);
        job.path = resolved;
        job.loop = channel == TVKIT_CHANNEL_MUSIC;
        mFiles[channel] = std::move(job);
        mFileWork = true;
        mWake.notify_one();
    }
    collectEvents();
    return 0;
}

int MediaLayer::playBuffer(int channel, void const* data, unsigned int length) {
    std::lock_guard<std::mutex> guard(mLock);
    if (!checkCall("TVKIT_MEDIA_PlayBuffer", channel))
        return -1;
    if (length > kMaxBufferBytes) {
        logLine("TVKIT_MEDIA_PlayBuffer(%d): %u bytes refused (larger than %zu)", channel, length, kMaxBufferBytes);
        return -1;
    }
    std::string why;
    if (mMixer->playBuffer(channel, static_cast<uint8_t const*>(data), length, why) != 0) {
        logLine("TVKIT_MEDIA_PlayBuffer(%d, %u bytes) refused: %s", channel, length, why.c_str());
        return -1;
    }
    // Reached only after the mixer accepted the data, so a refused buffer leaves a playing file
    // alone.
    mFiles[channel] = FileJob{};
    collectEvents();
    return 0;
}

// May block for as long as the user callback is handling an event of this channel; deliveries for
// other channels are not waited for, and finalize ends the wait.
int MediaLayer::stop(int channel) {
    std::unique_lock<std::mutex> lock(mLock);
    if (!checkCall("TVKIT_MEDIA_Stop", channel))
        return -1;
    mMixer->stop(channel);
    mFiles[channel] = FileJob{};
    // Events not yet delivered belong to an older session now and are dropped; one that the
    // callback is handling right now is waited out, so nothing of what played before arrives
    // after the stop returns. Inside the callback itself there is nothing to wait for.
    if (std::this_thread::get_id() != mMediaThread.get_id())
        mDelivered.wait(lock, [this, channel] { return mDeliveringChannel != channel || !mRunning; });
    return 0;
}

int MediaLayer::pause(int channel) {
    std::lock_guard<std::mutex> guard(mLock);
    if (!checkCall("TVKIT_MEDIA_Pause", channel))
        return -1;
    mMixer->pause(channel);
    return 0;
}

int MediaLayer::resume(int channel) {
    std::lock_guard<std::mutex> guard(mLock);
    if (!checkCall("TVKIT_MEDIA_Resume", channel))
        return -1;
    mMixer->resume(channel);
    return 0;
}

double MediaLayer::clockMs() {
    std::lock_guard<std::mutex> guard(mLock);
    if (!mRunning || !mMixer)
        return -1;
    // Frames to milliseconds: 24000 frames at 48000 Hz give 500. The clock advances by a whole
    // block per render, so it moves in steps.
    return double(mMixer->clock()) * 1000.0 / mMixer->outputRate();
}

std::vector<MediaEventRecord> MediaLayer::takeEventLog() {
    std::lock_guard<std::mutex> guard(mLock);
    std::vector<MediaEventRecord> log;
    // The swap leaves mLog empty, so each record is handed out once and the log has room again.
    log.swap(mLog);
    return log;
}

void MediaLayer::deviceCallback(void* self, uint8_t* stream, int length) {
    auto* layer = static_cast<MediaLayer*>(self);
    std::lock_guard<std::mutex> guard(layer->mLock);
    // length is in bytes and a stereo float frame takes 8, so 8192 bytes are 1024 frames.
    int frames = length / int(2 * sizeof(float));
    if (!layer->mMixer) {
        std::memset(stream, 0, size_t(length));
        return;
    }
    layer->mMixer->render(reinterpret_cast<float*>(stream), frames);
    layer->collectEvents();
}

void MediaLayer::nullSinkThread() {
    using Clock = std::chrono::steady_clock;
    std::vector<float> block(2 * kNullSinkBlock);
    // 480 frames at 48000 Hz give 10000 microseconds. Deadlines advance by this fixed step, so
    // late wake-ups do not add up.
    auto const period = std::chrono::microseconds(1000000LL * kNullSinkBlock / kNullSinkRate);
    auto next = Clock::now();
    std::unique_lock<std::mutex> lock(mLock);
    while (mRunning) {
        // A block is consumed over one period, so it is mixed when its period is over.
        next += period;
        if (mSinkWake.wait_until(lock, next, [this] { return !mRunning; }))
            break;
        mMixer->render(block.data(), kNullSinkBlock);
        collectEvents();
        // After a long stall (a suspended process), carry on from now rather than race to catch up.
        if (Clock::now() - next > std::chrono::milliseconds(250))
            next = Clock::now();
    }
}

void MediaLayer::mediaThread() {
    std::unique_lock<std::mutex> lock(mLock);
    while (mRunning) {
        // The 10 ms timeout matters as well as the notifications: rendering drains file queues
        // without waking this thread, and the regular pass tops them up.
        mWake.wait_for(lock, std::chrono::milliseconds(10),
                       [this] { return !mRunning || !mPending.empty() || mFileWork; });
        if (!mRunning)
            break;
        std::vector<MixerEvent> events;
        // Working on a private list lets new events gather in mPending while the callback runs
        // unlocked; they are handled on the next pass.
        events.swap(mPending);
        for (MixerEvent const& e : events) {
            if (!mRunning)
                break;
            if (!isValidChannel(e.channel) || !isValidMediaEvent(e.event))
                continue;
            // Stopped or restarted since: the event belongs to what was stopped.
            if (mMixer->session(e.channel) != e.session)
                continue;
            // When the log is full, further records are dropped until takeEventLog empties it, but
            // the events still reach the callback.
            if (mLog.size() < kMaxLogRecords)
                mLog.push_back({e.channel, e.event, double(e.clock) * 1000.0 / mMixer->outputRate()});
            TVKIT_MEDIA_CALLBACK_T callback = mCallback;
            if (!callback)
                continue;
            // Set before the lock is released so that stop can see the delivery in progress. The
            // callback runs unlocked because it may call back into the layer, and mLock is not
            // recursive.
            mDeliveringChannel = e.channel;
            lock.unlock();
            callback(e.channel, e.event);
            lock.lock();
            mDeliveringChannel = -1;
            mDelivered.notify_all();
        }
        if (mRunning)
            serviceFiles(lock);
    }
}

// Enters and leaves with the lock held, but releases it around decoder work. After each relock the
// running flag and both session numbers are checked again, and results for an outdated session are
// thrown away.
void MediaLayer::serviceFiles(std::unique_lock<std::mutex>& lock) {
    // Cleared before the scan, so a playFile that arrives during unlocked decoding sets it again
    // and the next wait returns at once.
    mFileWork = false;
    for (int ch = 0; ch < kChannelCount && mRunning; ++ch) {
        FileJob& job = mFiles[ch];
        if (job.session == 0 || job.failed || job.finished)
            continue;
        uint64_t const session = job.session;
        if (mMixer->session(ch) != session) {
            job = FileJob{};
            continue;
        }
        if (!job.decoder) {
            // The path is copied because another call may replace the job while the lock is
            // released.
            std::string path = job.path, why;
            lock.unlock();
            std::shared_ptr<Decoder> decoder = openDecoder(path, why);
            lock.lock();
            if (!mRunning || mFiles[ch].session != session || mMixer->session(ch) != session)
                continue;
            if (!decoder) {
                logLine("media: cannot decode \"%s\": %s", path.c_str(), why.c_str());
                // Marks the job so that later passes do not try to open the file again.
                mFiles[ch].failed = true;
                mMixer->fail(ch);
                collectEvents();
                continue;
            }
            mFiles[ch].decoder = decoder;
        }
        // Decode ahead of the mix, outside the lock.
        while (mRunning && mFiles[ch].session == session && mMixer->session(ch) == session &&
               !mFiles[ch].finished && mMixer->queuedSeconds(ch) < kDecodeAheadSeconds) {
            // This shared copy keeps the decoder alive if stop or a new play call clears the job
            // during the read.
            std::shared_ptr<Decoder> decoder = mFiles[ch].decoder;
            bool const loop = mFiles[ch].loop;
            long const framesThisPass = mFiles[ch].framesThisPass;
            lock.unlock();
            std::vector<float> samples;
            int rate = 0;
            long frames = decoder->read(samples, kDecodeFrames, rate);
            bool rewound = false, rewindFailed = false;
            // A read of 0 frames ends the pass. A looping file is rewound only if the pass
            // produced audio; otherwise an empty file would rewind forever.
            if (frames == 0 && loop && framesThisPass > 0) {
                rewound = decoder->rewind();
                rewindFailed = !rewound;
            }
            lock.lock();
            if (!mRunning || mFiles[ch].session != session || mMixer->session(ch) != session)
                break;
            FileJob& current = mFiles[ch];
            if (frames < 0 || rewindFailed) {
                logLine("media: decoding \"%s\" failed", current.path.c_str());
                current.failed = true;
                mMixer->fail(ch);
                collectEvents();
                break;
            }
            if (frames > 0) {
                current.framesThisPass += frames;
                mMixer->appendAudio(ch, std::move(samples), rate);
            } else if (rewound) {
                current.framesThisPass = 0;
            } else {
                // The end (or a looping file with no audio at all).
                current.finished = true;
                // Only marks the input as complete; the mixer sends the ended event once the
                // queued audio has been played.
                mMixer->endOfInput(ch);
            }
            collectEvents();
        }
    }
}

} // namespace tvkit
