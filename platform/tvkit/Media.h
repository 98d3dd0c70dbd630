// The media layer: the mixer behind a lock, its output (the audio device, or a null sink that
// consumes the mix on the clock), the decoders of file channels and the thread that delivers the
// media events.
#pragma once

#include "platform/tvkit/Decoder.h"
#include "platform/tvkit/Mixer.h"
#include "platform/tvkit/tvkit.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tvkit {

struct MediaEventRecord {
    int channel = 0;
    unsigned event = 0;
    double clockMs = 0; // output clock when the event happened
};

class MediaLayer {
public:
    ~MediaLayer();

    int initialize(TVKIT_MEDIA_CALLBACK_T callback, TVKIT_MEDIA_CONFIG_T const* config);
    int finalize();
    int playFile(int channel, char const* path, int flag);
    int playBuffer(int channel, void const* data, unsigned int length);
    int stop(int channel);
    int pause(int channel);
    int resume(int channel);

    // Output clock in milliseconds; -1 when the layer is not running.
    double clockMs();
    // The events delivered since the last call, with the clock at which each happened.
    std::vector<MediaEventRecord> takeEventLog();

private:
    struct FileJob {
        uint64_t session = 0;     // 0: no file on the channel
        std::string path;
        bool loop = false;
        bool finished = false;
        bool failed = false;
        long framesThisPass = 0;
        std::shared_ptr<Decoder> decoder;
    };

    bool checkCall(char const* what, int channel);
    void collectEvents();
    void mediaThread();
    void nullSinkThread();
    void serviceFiles(std::unique_lock<std::mutex>& lock);
    bool openDevice(int bufferMs);
    static void deviceCallback(void* self, uint8_t* stream, int length);

    std::mutex mLock;
    std::condition_variable mWake;     // the media thread
    std::condition_variable mSinkWake; // the null sink
    std::condition_variable mDelivered; // a delivery in flight has returned
    std::unique_ptr<Mixer> mMixer;
    FileJob mFiles[kChannelCount];
    std::vector<MixerEvent> mPending;
    std::vector<MediaEventRecord> mLog;
    TVKIT_MEDIA_CALLBACK_T mCallback = nullptr;
    bool mRunning = false;
    bool mFileWork = false;
    int mDeliveringChannel = -1; // the channel whose event the callback is handling now
    uint32_t mDevice = 0;
    std::thread mMediaThread;
    std::thread mSinkThread;
};

} // namespace tvkit
