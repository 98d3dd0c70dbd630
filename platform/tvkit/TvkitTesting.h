// Test aids for programs built on tvkit: a fake platform that records every call and lets a test
// inject callbacks and make calls fail, and a few hooks into the real platform.
#pragma once

#include "platform/tvkit/tvkit.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tvkit {
class Backend;
}

namespace tvkit::testing {

// One call into the platform as the fake saw it.
struct Call {
    std::string function;        // "TVKIT_MEDIA_PlayBuffer"
    std::vector<long long> args; // the numeric arguments in order
    std::string text;            // a path, the cursor image, or the formatted log text
    std::vector<uint8_t> bytes;  // TVKIT_MEDIA_PlayBuffer: a copy of the data
    std::string str() const;     // e.g. TVKIT_MEDIA_PlayFile(0, "appsrc://", 1)
};

// While it exists, every TVKIT_* call goes to it (one at a time per process). Calls answer 0
// unless setResult says otherwise; channels outside 0..7 are refused (-1) as on the platform.
// Injected callbacks run on the calling thread.
class FakePlatform {
public:
    FakePlatform();
    ~FakePlatform();
    FakePlatform(FakePlatform const&) = delete;
    FakePlatform& operator=(FakePlatform const&) = delete;

    std::vector<Call> calls() const;
    std::vector<std::string> callLog() const; // str() of every call
    void clearCalls();

    // `function` answers `result` for its next `times` calls (-1: until changed), without any
    // other effect. A result of 0 restores the normal answer.
    void setResult(std::string const& function, int result, int times = -1);

    void setModelName(std::string const& model);
    void setDisplayId(TVKIT_DISPLAY_ID_T id);
    void setVolume(int volumeType, unsigned char volume);
    unsigned char volume(int volumeType) const;
    TVKIT_SYSTEM_CALLBACKS_T systemCallbacks() const;
    TVKIT_MEDIA_CALLBACK_T mediaCallback() const;

    // Callback injection: each answers the callback's result, or -1 when no callback is
    // registered or a value is out of range (never used as an index).
    int systemMessage(int type, unsigned int param = 0);
    int key(unsigned int key, int condition, TVKIT_ADDITIONAL_INPUT_INFO_T* info = nullptr);
    int pointer(int x, int y, unsigned int key, int condition, TVKIT_ADDITIONAL_INPUT_INFO_T* info = nullptr);
    int wheel(int x, int y, int value); // pointer callback with a wheel record
    // False when the channel or the event code is out of range or no media callback is registered.
    bool mediaEvent(int channel, unsigned int event);

    struct State;

private:
    std::unique_ptr<State> mState;
    std::unique_ptr<Backend> mBackend;
    Backend* mPrevious = nullptr;
};

// Hooks into the real platform.
void setModelName(std::string const& model); // the model text of TVKIT_SYSTEM_GetSystemInfo
void setVideoSeconds(double seconds);        // how long a video plays

// The media layer's output clock in milliseconds; -1 when it is not running.
double mediaClockMs();

struct MediaEventRecord {
    int channel = 0;
    unsigned event = 0;
    double clockMs = 0; // the output clock when the event happened
};
// The media events delivered since the last call.
std::vector<MediaEventRecord> takeMediaEventLog();

} // namespace tvkit::testing
