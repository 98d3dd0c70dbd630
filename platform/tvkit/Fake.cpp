/*
 * Stands in for the platform in tests: it logs the calls it receives, answers them from a script
 * or with simple defaults, and sends events back. Constructing a FakePlatform installs its
 * FakeBackend, so the C functions land there and are recorded in a State that both objects share
 * under one mutex. Events go the other way, from FakePlatform to the callbacks the program
 * registered. Destruction puts back the backend found at construction, so nested fakes must be
 * destroyed in reverse order. The hooks at the end bypass the fake.
 */
#include "platform/tvkit/Backend.h"
#include "platform/tvkit/Log.h"
#include "platform/tvkit/Mixer.h"
#include "platform/tvkit/RealBackend.h"
#include "platform/tvkit/Settings.h"
#include "platform/tvkit/TvkitTesting.h"

#include <cstdio>
#include <cstring>

namespace tvkit::testing {

// Writes the call much as it would look in source: channel 0, path a.wav and flag 1 give
// TVKIT_MEDIA_PlayFile(0, "a.wav", 1). A null cursor shows as an empty text with no numbers after
// it.
std::string Call::str() const {
    std::string out = function + "(";
    bool first = true;
    auto add = [&](std::string const& part) {
        if (!first)
            out += ", ";
        out += part;
        first = false;
    };
    // The path (or text) leads for the calls that carry one, as in their C signature.
    bool const textFirst = function == "TVKIT_SYSTEM_SetCustomCursor" || function == "TVKIT_LOG_DBGPrint";
    if (textFirst)
        add("\"" + text + "\"");
    for (size_t i = 0; i < args.size(); ++i) {
        add(std::to_string(args[i]));
        // The path is the second C argument but is stored apart from the numbers, so it is slipped
        // in after the channel.
        if (i == 0 && function == "TVKIT_MEDIA_PlayFile")
            add("\"" + text + "\"");
    }
    // Only the size is printed; the contents stay available in bytes.
    if (function == "TVKIT_MEDIA_PlayBuffer")
        add(std::to_string(bytes.size()) + " bytes");
    return out + ")";
}

// Shared by FakePlatform and FakeBackend, with lock guarding the other members. The mutex is not
// recursive and record takes it, so record must never be called with the lock held. That is why
// the backend's methods record first and lock afterwards.
struct FakePlatform::State {
    mutable std::mutex lock;
    std::vector<Call> calls;
    // A positive times counts down to removal; a negative one lasts until the entry is replaced or
    // erased.
    struct Override {
        int result = 0;
        int times = 0;
    };
    std::map<std::string, Override> overrides;
    std::string model = "FAKE-TV";
    TVKIT_DISPLAY_ID_T displayId = 0x7001;
    unsigned char volumes[TVKIT_VOLUME_TYPE_COUNT] = {20, 20, 20, 20};
    TVKIT_SYSTEM_CALLBACKS_T system{};
    TVKIT_MEDIA_CALLBACK_T media = nullptr;

    // Records the call; true with `result` set when an override answers it.
    bool record(Call call, int& result) {
        std::lock_guard<std::mutex> guard(lock);
        // Copied now because the next line moves the call away. Logging comes before the lookup,
        // so overridden calls show up in the log too.
        std::string const name = call.function;
        calls.push_back(std::move(call));
        auto found = overrides.find(name);
        if (found == overrides.end() || found->second.times == 0)
            return false;
        result = found->second.result;
        // With times at 2, the first call leaves 1, the second erases the entry and the third gets
        // the default answer. The result was copied out above because erasing destroys it.
        if (found->second.times > 0 && --found->second.times == 0)
            overrides.erase(found);
        return true;
    }
};

namespace {

// Each method records its call first and returns at once if an override answers; only then does
// the default behaviour run. An overridden call therefore changes no state and fills no output.
// frameDrawn is not overridden, so it answers 0 and leaves no record.
class FakeBackend : public Backend {
public:
    explicit FakeBackend(FakePlatform::State& state) : s(state) {}

    int systemInitialize(int argc, char**, TVKIT_SYSTEM_CALLBACKS_T const* callbacks) override {
        int result = 0;
        if (s.record({"TVKIT_SYSTEM_Initialize", {argc}, {}, {}}, result))
            return result;
        std::lock_guard<std::mutex> guard(s.lock);
        // Null callbacks clear the earlier set, after which the event senders find nothing to
        // call.
        s.system = callbacks ? *callbacks : TVKIT_SYSTEM_CALLBACKS_T{};
        return 0;
    }
    int systemFinalize() override {
        int result = 0;
        if (s.record({"TVKIT_SYSTEM_Finalize", {}, {}, {}}, result))
            return result;
        std::lock_guard<std::mutex> guard(s.lock);
        s.system = TVKIT_SYSTEM_CALLBACKS_T{};
        return 0;
    }
    int getSystemInfo(TVKIT_SYSTEM_INFO_T* info) override {
        int result = 0;
        if (s.record({"TVKIT_SYSTEM_GetSystemInfo", {}, {}, {}}, result))
            return result;
        // Checked after recording, so a call with a null pointer still appears in the log.
        if (!info)
            return -1;
        std::lock_guard<std::mutex> guard(s.lock);
        std::memset(info, 0, sizeof *info);
        // snprintf cuts a long model name to fit and always ends it with a zero. The "%s" keeps
        // percent signs in the name from being read as a format.
        std::snprintf(info->modelName, sizeof info->modelName, "%s", s.model.c_str());
        std::snprintf(info->softwareVersion, sizeof info->softwareVersion, "fake");
        info->panelWidth = 1280;
        info->panelHeight = 720;
        return 0;
    }
    int getDisplayId(TVKIT_DISPLAY_ID_T* displayId) override {
        int result = 0;
        if (s.record({"TVKIT_SYSTEM_GetDisplayId", {}, {}, {}}, result))
            return result;
        if (!displayId)
            return -1;
        std::lock_guard<std::mutex> guard(s.lock);
        *displayId = s.displayId;
        return 0;
    }
    int setResolution(int width, int height) override {
        int result = 0;
        if (s.record({"TVKIT_SYSTEM_SetResolution", {width, height}, {}, {}}, result))
            return result;
        return 0;
    }
    int setCustomCursor(TVKIT_CURSOR_T const* cursor) override {
        Call call{"TVKIT_SYSTEM_SetCustomCursor", {}, {}, {}};
        if (cursor) {
            // The path may fill its array with no closing zero; the whole array is then taken, and
            // nothing beyond it is read.
            char const* end = static_cast<char const*>(std::memchr(cursor->imagePath, 0, sizeof cursor->imagePath));
            call.text.assign(cursor->imagePath, end ? end : cursor->imagePath + sizeof cursor->imagePath);
            call.args = {cursor->shape, cursor->hotspotX, cursor->hotspotY, cursor->visible, cursor->width,
                         cursor->height};
        }
        int result = 0;
        if (s.record(std::move(call), result))
            return result;
        return cursor ? 0 : -1;
    }
    int setCursorShape(int shape, int param1, int param2) override {
        int result = 0;
        if (s.record({"TVKIT_SYSTEM_SetCursorShape", {shape, param1, param2}, {}, {}}, result))
            return result;
        return 0;
    }
    int getVolume(int volumeType, unsigned char* volume) override {
        int result = 0;
        if (s.record({"TVKIT_SYSTEM_GetVolume", {volumeType}, {}, {}}, result))
            return result;
        // The range check must come before the type is used as an index into volumes.
        if (!volume || volumeType < 0 || volumeType >= TVKIT_VOLUME_TYPE_COUNT)
            return -1;
        std::lock_guard<std::mutex> guard(s.lock);
        *volume = s.volumes[volumeType];
        return 0;
    }
    int setVolume(int output, int volumeType, int mode, unsigned char volume, unsigned char* out) override {
        int result = 0;
        if (s.record({"TVKIT_SYSTEM_SetVolume", {output, volumeType, mode, volume}, {}, {}}, result))
            return result;
        // The output and the mode are logged but do not affect the outcome. A volume above the
        // maximum is refused and the stored one stays.
        if (volumeType < 0 || volumeType >= TVKIT_VOLUME_TYPE_COUNT || volume > TVKIT_VOLUME_MAX)
            return -1;
        std::lock_guard<std::mutex> guard(s.lock);
        s.volumes[volumeType] = volume;
        if (out)
            *out = volume;
        return 0;
    }
    void log(char const* format, va_list args) override {
        // Longer messages are cut to 2047 characters, both on stderr and in the log.
        char text[2048];
        std::vsnprintf(text, sizeof text, format, args);
        std::fputs(text, stderr);
        // There is no result to return, so an override for this function has no effect beyond
        // using up its count.
        int ignored = 0;
        s.record({"TVKIT_LOG_DBGPrint", {}, text, {}}, ignored);
    }

    int mediaInitialize(TVKIT_MEDIA_CALLBACK_T callback, TVKIT_MEDIA_CONFIG_T const* config) override {
        Call call{"TVKIT_MEDIA_Initialize", {}, {}, {}};
        // A null configuration is recorded as a call with no arguments. The callback itself is not
        // logged.
        if (config)
            call.args = {config->audioOutput, config->priority, config->reserved, config->bufferMs};
        int result = 0;
        if (s.record(std::move(call), result))
            return result;
        std::lock_guard<std::mutex> guard(s.lock);
        s.media = callback;
        return 0;
    }
    int mediaFinalize() override {
        int result = 0;
        if (s.record({"TVKIT_MEDIA_Finalize", {}, {}, {}}, result))
            return result;
        std::lock_guard<std::mutex> guard(s.lock);
        s.media = nullptr;
        return 0;
    }
    int playFile(TVKIT_CHANNEL channel, char const* path, int flag) override {
        int result = 0;
        // A null path is logged as an empty text, so the log cannot tell the two apart, but only
        // the null one is refused.
        if (s.record({"TVKIT_MEDIA_PlayFile", {channel, flag}, path ? path : "", {}}, result))
            return result;
        return isValidChannel(channel) && path ? 0 : -1;
    }
    int playBuffer(TVKIT_CHANNEL channel, void const* data, unsigned int length) override {
        Call call{"TVKIT_MEDIA_PlayBuffer", {channel}, {}, {}};
        // The bytes are copied, so the caller may reuse its buffer afterwards. A null buffer is
        // logged as 0 bytes whatever length was given.
        if (data)
            call.bytes.assign(static_cast<uint8_t const*>(data), static_cast<uint8_t const*>(data) + length);
        int result = 0;
        if (s.record(std::move(call), result))
            return result;
        return isValidChannel(channel) && data && length ? 0 : -1;
    }
    int stop(TVKIT_CHANNEL channel) override { return channelCall("TVKIT_MEDIA_Stop", channel); }
    int pause(TVKIT_CHANNEL channel) override { return channelCall("TVKIT_MEDIA_Pause", channel); }
    int resume(TVKIT_CHANNEL channel) override { return channelCall("TVKIT_MEDIA_Resume", channel); }

private:
    // Shared by stop, pause and resume, which differ only in the name they are recorded and
    // overridden under.
    int channelCall(char const* name, TVKIT_CHANNEL channel) {
        int result = 0;
        if (s.record({name, {channel}, {}, {}}, result))
            return result;
        return isValidChannel(channel) ? 0 : -1;
    }

    // Only a reference, so the State must outlive this backend.
    FakePlatform::State& s;
};

std::mutex gFakeLock;
// Serves the warning alone: a second fake is still installed. It needs a lock outside State
// because all the FakePlatform objects share it.
bool gFakeInstalled = false;

} // namespace

FakePlatform::FakePlatform() : mState(std::make_unique<State>()), mBackend(std::make_unique<FakeBackend>(*mState)) {
    {
        std::lock_guard<std::mutex> guard(gFakeLock);
        if (gFakeInstalled)
            logLine("a second FakePlatform replaces the first until it is destroyed");
        gFakeInstalled = true;
    }
    // Installed last, when the state and the backend are ready for calls. mPrevious is null if the
    // real backend was in use.
    mPrevious = installBackend(mBackend.get());
}

FakePlatform::~FakePlatform() {
    // Puts the earlier backend back before the members are destroyed, so new calls no longer come
    // here.
    installBackend(mPrevious);
    std::lock_guard<std::mutex> guard(gFakeLock);
    // An earlier backend that is not null counts as a fake still in place. With A and then B
    // built, destroying B restores A and leaves the flag true; destroying A then clears it.
    gFakeInstalled = mPrevious != nullptr;
}

// Answers a copy, so a test can walk the list while other threads go on adding calls.
std::vector<Call> FakePlatform::calls() const {
    std::lock_guard<std::mutex> guard(mState->lock);
    return mState->calls;
}

std::vector<std::string> FakePlatform::callLog() const {
    std::vector<std::string> log;
    for (Call const& call : calls())
        log.push_back(call.str());
    return log;
}

void FakePlatform::clearCalls() {
    std::lock_guard<std::mutex> guard(mState->lock);
    mState->calls.clear();
}

// A result of 0 or a times of 0 removes the override, so it cannot force success on a call the
// default refuses. The name must be the full C name, as a misspelt one simply never matches.
void FakePlatform::setResult(std::string const& function, int result, int times) {
    std::lock_guard<std::mutex> guard(mState->lock);
    if (result == 0 || times == 0)
        mState->overrides.erase(function);
    else
        mState->overrides[function] = State::Override{result, times};
}

void FakePlatform::setModelName(std::string const& model) {
    std::lock_guard<std::mutex> guard(mState->lock);
    mState->model = model;
}

void FakePlatform::setDisplayId(TVKIT_DISPLAY_ID_T id) {
    std::lock_guard<std::mutex> guard(mState->lock);
    mState->displayId = id;
}

// Sets the level without recording a call and, unlike the C function, does not check it against
// the maximum.
void FakePlatform::setVolume(int volumeType, unsigned char volume) {
    if (volumeType < 0 || volumeType >= TVKIT_VOLUME_TYPE_COUNT)
        return;
    std::lock_guard<std::mutex> guard(mState->lock);
    mState->volumes[volumeType] = volume;
}

// An unknown type answers 0, which looks the same as a volume of 0.
unsigned char FakePlatform::volume(int volumeType) const {
    if (volumeType < 0 || volumeType >= TVKIT_VOLUME_TYPE_COUNT)
        return 0;
    std::lock_guard<std::mutex> guard(mState->lock);
    return mState->volumes[volumeType];
}

// The copy lets the senders below invoke a callback with the lock released. A callback that calls
// the C functions would otherwise block on the same mutex in record.
TVKIT_SYSTEM_CALLBACKS_T FakePlatform::systemCallbacks() const {
    std::lock_guard<std::mutex> guard(mState->lock);
    return mState->system;
}

TVKIT_MEDIA_CALLBACK_T FakePlatform::mediaCallback() const {
    std::lock_guard<std::mutex> guard(mState->lock);
    return mState->media;
}

// Runs the callback on the calling thread and passes on its answer; -1 can also mean that none is
// registered.
int FakePlatform::systemMessage(int type, unsigned int param) {
    auto callback = systemCallbacks().systemMessage;
    return callback ? callback(type, param, nullptr, 0) : -1;
}

int FakePlatform::key(unsigned int key, int condition, TVKIT_ADDITIONAL_INPUT_INFO_T* info) {
    auto callback = systemCallbacks().key;
    return callback ? callback(key, condition, info) : -1;
}

int FakePlatform::pointer(int x, int y, unsigned int key, int condition, TVKIT_ADDITIONAL_INPUT_INFO_T* info) {
    auto callback = systemCallbacks().pointer;
    return callback ? callback(x, y, key, condition, info) : -1;
}

// The wheel has no callback of its own and arrives as a pointer event with extra information. That
// record lives on this stack frame, so the callback must not keep its address.
int FakePlatform::wheel(int x, int y, int value) {
    TVKIT_ADDITIONAL_INPUT_INFO_T info{};
    info.eventType = TVKIT_INPUT_EVENT_WHEEL;
    info.value = value;
    return pointer(x, y, TVKIT_KEY_NONE, TVKIT_KEY_COND_ADDITIONAL, &info);
}

// True means the event was delivered. A bad channel or event is refused and logged even when no
// callback is registered.
bool FakePlatform::mediaEvent(int channel, unsigned int event) {
    if (!isValidChannel(channel) || !isValidMediaEvent(event)) {
        logLine("fake media event %u on channel %d refused", event, channel);
        return false;
    }
    auto callback = mediaCallback();
    if (!callback)
        return false;
    callback(channel, event);
    return true;
}

// ---- hooks into the real platform ----------------------------------------------------------

void setModelName(std::string const& model) { tvkit::setModelName(model); }
// The tvkit:: prefix matters: without it the name would find this very function and recurse
// without end.
void setVideoSeconds(double seconds) { tvkit::setVideoSeconds(seconds); }
double mediaClockMs() { return theRealBackend().media().clockMs(); }

// Copies each record into the testing namespace's own type, which shares its name with the
// mixer's.
std::vector<MediaEventRecord> takeMediaEventLog() {
    std::vector<MediaEventRecord> out;
    for (tvkit::MediaEventRecord const& r : theRealBackend().media().takeEventLog())
        out.push_back({r.channel, r.event, r.clockMs});
    return out;
}

} // namespace tvkit::testing
