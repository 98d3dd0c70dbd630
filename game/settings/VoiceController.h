// Chooses and plays the characters' spoken lines.
//
// Game code reports events by location type (TumbelConstants::VoiceInfo_LocationTypes);
// the controller counts them per location and, once a randomly drawn number of events
// has passed, picks a matching line of the voice-line table at random, avoiding the
// lines it spoke recently there. It loads the line through the sound manager, plays it
// and, after it has finished, plays the reply line the table names. Two optional
// callbacks tell an owner when a line is about to play (and let it delay the start) and
// when the playing line changes state.
//
// File names come from the database and become paths only when they are plain names:
// "/Tumbel/Audio/VO/<name>.raw" never leaves that folder. Main thread only.
#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/RingBuffer.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/sound/SoundEffectInstance.h"
#include "game/settings/TumbelConstants.h"

#include <functional>
#include <string>
#include <vector>

namespace Tumbel {

// Calls from the controller into a later layer, filled by that layer. An empty hook is
// skipped.
struct VoiceControllerHooks {
    // NotificationSingleton::hideSubtitle: lets the subtitle line fade out.
    std::function<void()> hideSubtitle;
};

class VoiceController {
public:
    static constexpr int kLocationCount = TumbelConstants::NUM_VOICE_LOCATION_TYPES;
    static constexpr int mEventRecentLineMaxHistory = 16;
    // Longest file name taken from the table.
    static constexpr size_t kMaxFilenameBytes = 64;

    // What the status callback receives (valid only during the call).
    struct VoiceStatusCallbackParameters {
        int locationType;
        Vostrel::SharedPtr<Vostrel::SoundEffectInstance> voice;
        std::string character;
        std::string animation;
    };

    // What the will-play callback receives; it may set delay (seconds) to postpone the
    // start.
    struct VoiceWillPlayCallbackParameters {
        int locationType;
        Vostrel::SharedPtr<Vostrel::SoundEffectInstance> voice;
        std::string character;
        std::string animation;
        float delay;
    };

    static VoiceController* getInstancePtr();
    // Destroys the singleton (tests; the program keeps it until exit).
    static void teardown();
    static VoiceControllerHooks& hooks();

    void init(std::string const& tableName);
    // The range a location's thresholds are drawn from. A maximum below the minimum is
    // taken as the minimum.
    void setEventThresholdRange(int location, int min, int max);

    // Counts one event of the location and may speak; true when a line was chosen.
    bool notifyEvent(int location, std::string const& levelName, bool force, bool fallBackToGeneric,
                     float delay);
    bool notifyEvent(int location, std::vector<std::string> const& levelNames, bool force,
                     bool fallBackToGeneric, float delay);

    // Per frame: starts a delayed line, looks up a pending reply, reports state changes.
    void update(float dt);

    bool voiceIsPlaying() const;
    bool voicesArePaused() const;
    // Pauses the line when location is -1 or the location of the line chosen last.
    void pauseVoices(int location);
    void resumeVoices();
    void stopVoices();

    void setVoiceStatusCallback(Vostrel::SharedPtr<Vostrel::Callback> callback) {
        mVoiceStatusCallback = callback;
    }
    void setVoiceWillPlayCallback(Vostrel::SharedPtr<Vostrel::Callback> callback) {
        mVoiceWillPlayCallback = callback;
    }

    // The sound manager's answer to a line request.
    void _lineLoaded(void* data);

    // True for a name that may become a file name: letters, digits, '_', '-', '.', not
    // starting with '.', 1 to kMaxFilenameBytes bytes.
    static bool isPlainName(std::string const& name);

    // Read access for tests and tools.
    std::string const& getTableName() const { return mTableName; }
    int getEventCounter(int location) const;
    int getEventThreshold(int location) const;
    // The range the location's thresholds are drawn from (0 for a location outside the table).
    int getEventThresholdMin(int location) const;
    int getEventThresholdMax(int location) const;
    Vostrel::SharedPtr<Vostrel::SoundEffectInstance> const& getVoice() const { return mVoice; }
    int getCurrentLocation() const { return mCurrentLocation; }
    std::string const& getCurrentCharacter() const { return mCurrentCharacter; }
    std::string const& getCurrentAnimation() const { return mCurrentAnimation; }
    std::string const& getNextLine() const { return mNextLine; }
    float getNextLineTimer() const { return mNextLineTimer; }
    float getPlayDelay() const { return mPlayDelay; }

private:
    VoiceController();
    ~VoiceController();
    VoiceController(VoiceController const&) = delete;
    VoiceController& operator=(VoiceController const&) = delete;

    static bool _validLocation(int location);
    // Counts the event; false while the threshold is not reached and force is off.
    bool _countEvent(int location, bool force);
    bool _trySpeaking(int location, std::string const& levelName, float delay);
    bool _recentlySpoken(int location, int lineId);
    // Asks the sound manager for "/Tumbel/Audio/VO/<filename>.raw" (a plain name) with
    // the reply to chain as user data.
    void _requestLine(std::string const& filename, Vostrel::PropertyList const& userData);
    void _lookUpReply();
    // Plays the loaded line and shows its subtitle (a line with a subtitle key).
    void _startLine();

    std::string mTableName;
    Vostrel::SharedPtr<Vostrel::SoundEffectInstance> mVoice;
    int mLastVoiceState;
    int mCurrentLocation;
    std::string mCurrentCharacter;
    std::string mCurrentAnimation;
    std::string mNextLine;
    float mNextLineTimer;
    float mPlayDelay;
    int mEventCounters[kLocationCount];
    int mEventThresholds[kLocationCount];
    int mEventThresholdMin[kLocationCount];
    int mEventThresholdMax[kLocationCount];
    Vostrel::RingBuffer<int> mEventRecentLines[kLocationCount];
    Vostrel::SharedPtr<Vostrel::Callback> mVoiceStatusCallback;
    Vostrel::SharedPtr<Vostrel::Callback> mVoiceWillPlayCallback;
};

} // namespace Tumbel
