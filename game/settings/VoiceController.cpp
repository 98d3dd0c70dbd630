/*
 * Picks spoken lines from a database table, loads their sound files and carries a conversation on
 * through replies. An event is counted per location, and once the count reaches that location's
 * threshold a matching row is drawn and its file requested. The load ends in a callback that
 * replaces the current voice and sets up the reply timer. update must run every frame, since it
 * counts down both delays, requests the replies and reports changes of the voice's state. Replies
 * take the same loading path as first lines but skip the counters and the history.
 */
#include "game/settings/VoiceController.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/settings/GameDatabase.h"
#include "game/settings/GameSettings.h"

#include <cstdlib>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::DatabaseIterator;
using Vostrel::Property;
using Vostrel::PropertyList;
using Vostrel::SharedPtr;
using Vostrel::SoundEffectInstance;
using Vostrel::SqlValues;

namespace {

char const* const kTag = "KPTumbel";
char const* const kDefaultTable = "VoiceInfo";
char const* const kVoiceFolder = "/Tumbel/Audio/VO/";
char const* const kVoiceExtension = ".raw";
// These keys label the data that travels with a load request and comes back in _lineLoaded, so a
// reply belongs to the line that was really loaded and not to the one requested last.
char const* const kNextLineKey = "NextLine";
char const* const kNextLineDelayKey = "NextLineDelay";
char const* const kPlayDelayKey = "PlayDelay";

// Draws that try to avoid a recently spoken line before a recent one is taken anyway.
const int kMaxLineDraws = 10;
// Seconds between a line and its reply when the request names no delay.
const float kDefaultNextLineDelay = 0.1f;

// One candidate line of the table.
struct LineRow {
    std::string filename;
    std::string nextLine; // empty when NULL or empty
    float nextLineDelay;
    int id;
    std::string character;
    std::string animation;
    // Keeps a NULL animation apart from a text value, because only a row that has one may replace
    // mCurrentAnimation.
    bool hasAnimation;
};

bool isFailLocation(int location) {
    return location == TumbelConstants::VOICE_LEVEL_FAIL ||
           location == TumbelConstants::VOICE_LEVEL_FAIL_BONUS ||
           location == TumbelConstants::VOICE_ZELK_LEVEL_FAIL ||
           location == TumbelConstants::VOICE_ZELK_LEVEL_FAIL_BONUS;
}

// The user data of a line request: the reply to chain, if the row names one.
PropertyList replyData(std::string const& nextLine, float nextLineDelay) {
    PropertyList data;
    // With no reply both keys stay out, and _lineLoaded then sets no reply timer.
    if (!nextLine.empty()) {
        data.setValueForKey(kNextLineKey, Property(nextLine));
        data.setValueForKey(kNextLineDelayKey, Property(nextLineDelay));
    }
    return data;
}

// Logs and answers false for a table value that may not become a file name.
bool usableName(std::string const& name, char const* column) {
    if (VoiceController::isPlainName(name)) {
        return true;
    }
    Vostrel::Logger::printf(kTag, 4, "VoiceController - %s \"%s\" is not a plain file name; nothing read\n",
                            column, name.c_str());
    return false;
}

// Destroys the singleton when the program ends.
struct ExitTeardown {
    ~ExitTeardown() { VoiceController::teardown(); }
} gExitTeardown;

// A plain pointer has no destructor of its own, so teardown can still read it while static objects
// are being destroyed.
VoiceController* gInstance = nullptr;

} // namespace

VoiceController* VoiceController::getInstancePtr() {
    if (!gInstance) {
        gInstance = new VoiceController();
    }
    return gInstance;
}

void VoiceController::teardown() {
    delete gInstance;
    gInstance = nullptr;
}

VoiceControllerHooks& VoiceController::hooks() {
    // Created on first call, so hooks can be installed before any controller exists, and they
    // outlast a teardown of the controller.
    static VoiceControllerHooks hooks;
    return hooks;
}

VoiceController::VoiceController()
    : mTableName(kDefaultTable), mLastVoiceState(SoundEffectInstance::ES_Stopped), mCurrentLocation(-1),
      mNextLineTimer(0.0f), mPlayDelay(0.0f) {
    // With every threshold at 1, the first event at a location may already speak, until a range is
    // set and drawn from.
    for (int i = 0; i < kLocationCount; ++i) {
        mEventCounters[i] = 0;
        mEventThresholds[i] = 1;
        mEventThresholdMin[i] = 1;
        mEventThresholdMax[i] = 1;
        mEventRecentLines[i].setCapacity(mEventRecentLineMaxHistory);
    }
}

VoiceController::~VoiceController() {}

void VoiceController::init(std::string const& tableName) {
    mTableName = tableName;
}

bool VoiceController::_validLocation(int location) {
    // The location indexes fixed arrays, so callers must pass this test before they touch a
    // counter, threshold or history.
    if (location >= 0 && location < kLocationCount) {
        return true;
    }
    Vostrel::Logger::printf(kTag, 4, "VoiceController - location %d is not a voice location; refused\n",
                            location);
    return false;
}

void VoiceController::setEventThresholdRange(int location, int min, int max) {
    if (!_validLocation(location)) {
        return;
    }
    // A range such as 5..4 would give a spread of 0 in _trySpeaking and a division by zero there;
    // it becomes 5..5.
    if (max < min) {
        Vostrel::Logger::printf(kTag, 4,
                                "VoiceController - threshold range %d..%d of location %d taken as %d\n", min,
                                max, location, min);
        max = min;
    }
    // The threshold in force stays as it is; the new range counts from the next draw in
    // _trySpeaking.
    mEventThresholdMin[location] = min;
    mEventThresholdMax[location] = max;
}

int VoiceController::getEventCounter(int location) const {
    return location >= 0 && location < kLocationCount ? mEventCounters[location] : 0;
}

int VoiceController::getEventThreshold(int location) const {
    return location >= 0 && location < kLocationCount ? mEventThresholds[location] : 0;
}

int VoiceController::getEventThresholdMin(int location) const {
    return location >= 0 && location < kLocationCount ? mEventThresholdMin[location] : 0;
}

int VoiceController::getEventThresholdMax(int location) const {
    return location >= 0 && location < kLocationCount ? mEventThresholdMax[location] : 0;
}

bool VoiceController::isPlainName(std::string const& name) {
    // The leading dot rules out "." and "..", and the character test below rules out slashes, so a
    // name cannot point outside the voice folder. "line_01.b" passes, while "../x" and "a/b" fail.
    if (name.empty() || name.size() > kMaxFilenameBytes || name[0] == '.') {
        return false;
    }
    for (char c : name) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-' || c == '.';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

// ---- events -------------------------------------------------------------------------

bool VoiceController::_countEvent(int location, bool force) {
    // Forced events count too. The count is not reset here but in _trySpeaking: with a threshold
    // of 3, two events return false and the third goes on to look for a line.
    ++mEventCounters[location];
    return force || mEventCounters[location] >= mEventThresholds[location];
}

bool VoiceController::notifyEvent(int location, std::string const& levelName, bool force,
                                  bool fallBackToGeneric, float delay) {
    // The location test must come first, since _countEvent indexes the arrays without checking.
    if (!_validLocation(location) || !_countEvent(location, force)) {
        return false;
    }
    if (_trySpeaking(location, levelName, delay)) {
        return true;
    }
    // An empty level name has already searched the generic lines, so a second try would only
    // repeat that search.
    return !levelName.empty() && fallBackToGeneric && _trySpeaking(location, std::string(), delay);
}

bool VoiceController::notifyEvent(int location, std::vector<std::string> const& levelNames, bool force,
                                  bool fallBackToGeneric, float delay) {
    if (!_validLocation(location) || !_countEvent(location, force)) {
        return false;
    }
    // The whole list counts as one event, and the first name that yields a line ends the search.
    for (std::string const& levelName : levelNames) {
        if (_trySpeaking(location, levelName, delay)) {
            return true;
        }
    }
    // An empty last name means the generic search has just been made. An empty list speaks
    // nothing, even when falling back is allowed.
    if (levelNames.empty() || levelNames.back().empty()) {
        return false;
    }
    return fallBackToGeneric && _trySpeaking(location, std::string(), delay);
}

bool VoiceController::_recentlySpoken(int location, int lineId) {
    Vostrel::RingBuffer<int>& recent = mEventRecentLines[location];
    for (int i = 0; i < recent.getCount(); ++i) {
        if (*recent.goBack(i) == lineId) {
            return true;
        }
    }
    return false;
}

bool VoiceController::_trySpeaking(int location, std::string const& levelName, float delay) {
    // Counting starts afresh even when no line is found below, so a location without lines waits
    // for its threshold again before the next query.
    mEventCounters[location] = 0;
    // For a range of 2..4 the spread is 3, the remainder runs from 0 to 2 and the new threshold
    // from 2 to 4.
    int spread = mEventThresholdMax[location] - mEventThresholdMin[location] + 1;
    mEventThresholds[location] = mEventThresholdMin[location] + std::rand() % spread;

    // The order must match the placeholders in the condition: line type, reply flag, pack index
    // and, only for a named level, the location. The 0 keeps reply-only rows out of the draw.
    SqlValues values{TumbelConstants::VoiceInfo_LocationTypeNames[location], 0,
                     GameSettings::currentLevelPackIndex};
    std::string where;
    if (levelName.empty()) {
        where = vi(VI_Location) + " IS NULL";
    } else {
        where = eq(vi(VI_Location));
        values.push_back(levelName);
        // Failing a level draws from its own lines and the generic ones together. The parentheses
        // around this part in the condition are needed, as AND binds tighter than OR and generic
        // rows of every line type would match.
        if (isFailLocation(location)) {
            where += " OR " + vi(VI_Location) + " IS NULL";
        }
    }
    std::string condition = eq(vi(VI_LineType)) + " AND " + eq(vi(VI_IsReply)) + " AND " +
                            vi(VI_AppearFromPack) + " <= ? AND (" + where + ")";
    DatabaseIterator it(kKey,
                        columns({vi(VI_Filename), vi(VI_NextLine), vi(VI_NextLineDelay), vi(VI_ID),
                                 vi(VI_Character), vi(VI_Animation)}),
                        mTableName, condition, vi(VI_ID) + " ASC", values);
    std::vector<LineRow> rows;
    while (it.next()) {
        rows.push_back(LineRow{it.getStringAtIndex(0),
                               it.isNullAtIndex(1) ? std::string() : it.getStringAtIndex(1),
                               it.getFloatAtIndex(2), it.getIntAtIndex(3), it.getStringAtIndex(4),
                               it.getStringAtIndex(5), !it.isNullAtIndex(5)});
    }
    if (rows.empty()) {
        return false;
    }

    size_t chosen = 0;
    // A lone row is spoken even if it was heard recently. Otherwise the tenth draw stands whatever
    // it is: with two rows, one of them recent, the recent one comes up about once in 1024 times.
    if (rows.size() > 1) {
        for (int draw = 0; draw < kMaxLineDraws; ++draw) {
            chosen = static_cast<size_t>(std::rand()) % rows.size();
            if (!_recentlySpoken(location, rows[chosen].id)) {
                break;
            }
        }
    }
    LineRow const& line = rows[chosen];
    // Refused before the history and the current character change, so the caller can go on to its
    // next level name.
    if (!usableName(line.filename, "Filename")) {
        return false;
    }

    // Recorded when requested, so a line whose file fails to load also counts as recently spoken.
    mEventRecentLines[location].push(line.id);
    mCurrentCharacter = line.character;
    if (GameSettings::currentStoryline == TumbelConstants::STORYLINE_ZELK && line.hasAnimation) {
        mCurrentAnimation = line.animation;
    }
    mCurrentLocation = location;
    // Makes update report the next state it sees other than stopped, even if it equals the one
    // reported last.
    mLastVoiceState = SoundEffectInstance::ES_Stopped;
    // The delay takes effect when the line has loaded: a file that fails to load leaves
    // the timers alone, so the previous line is not started again in its place.
    PropertyList userData = replyData(line.nextLine, line.nextLineDelay);
    userData.setValueForKey(kPlayDelayKey, Property(delay));
    _requestLine(line.filename, userData);
    return true;
}

void VoiceController::_requestLine(std::string const& filename, PropertyList const& userData) {
    // Both callers have passed the name through usableName, because it becomes part of a path
    // here: "Hello" gives "/Tumbel/Audio/VO/Hello.raw".
    Vostrel::SoundManager::getInstancePtr()->getSoundFile(
        kVoiceFolder + filename + kVoiceExtension,
        Vostrel::CreateMemberCallbackPtr(*this, &VoiceController::_lineLoaded), userData, true);
}

void VoiceController::_lineLoaded(void* data) {
    auto* loaded = static_cast<Vostrel::SoundManager::SoundFileInstanceLoadedParameters*>(data);
    if (!loaded || !loaded->mInstance || !loaded->mInstance->getResource()) {
        return;
    }
    PropertyList const& userData = loaded->mUserData;
    // Must come before mVoice is replaced, as it stops the voice held there, and before the reply
    // timer is set below, as it clears that timer.
    stopVoices();
    mVoice = loaded->mInstance;
    // Replies carry no play delay and leave mPlayDelay alone; update looks them up only after it
    // has run out.
    if (userData.keyExists(kPlayDelayKey)) {
        mPlayDelay = userData[kPlayDelayKey].asFloat();
    }

    if (mVoiceWillPlayCallback) {
        VoiceWillPlayCallbackParameters willPlay{mCurrentLocation, mVoice, mCurrentCharacter,
                                                 mCurrentAnimation, 0.0f};
        mVoiceWillPlayCallback->invoke(&willPlay);
        mPlayDelay = willPlay.delay;
    }
    if (mPlayDelay <= 0.0f) {
        _startLine();
    }

    // Overwritten even when empty, so a reply left over from the previous line cannot follow this
    // one.
    mNextLine = userData.getString(kNextLineKey);
    if (!mNextLine.empty()) {
        float delay = userData.getFloat(kNextLineDelayKey, kDefaultNextLineDelay);
        // A line of 2.5 s with a delay of 0.5 s gets its reply after 3 s. A play delay need not be
        // added, since update holds this timer until that delay is over.
        mNextLineTimer = mVoice->getDuration() + delay;
    }
}

void VoiceController::_startLine() {
    mVoice->play(1.0f);
    std::string const& key = mVoice->getSubtitleKey();
    // A line without a subtitle key is spoken with no subtitle; otherwise the subtitle is given
    // the length of the voice.
    if (!key.empty()) {
        Vostrel::SoundManager::getInstancePtr()->subtitlePlayed(key, mVoice->getDuration());
    }
}

// ---- per frame ----------------------------------------------------------------------

void VoiceController::update(float dt) {
    // Pausing the voice freezes both countdowns, so a reply keeps its distance from the end of its
    // line.
    if (!voicesArePaused()) {
        if (mPlayDelay > 0.0f) {
            mPlayDelay -= dt;
            // The delay may end slightly below zero, which the tests here and in _lineLoaded treat
            // as no delay.
            if (mPlayDelay <= 0.0f && mVoice) {
                _startLine();
            }
        } else if (mNextLineTimer > 0.0f) {
            mNextLineTimer -= dt;
            if (mNextLineTimer <= 0.0f) {
                mNextLineTimer = 0.0f;
                _lookUpReply();
            }
        }
    }
    if (mVoice && mVoice->getState() != mLastVoiceState) {
        // Stored before the callback runs, so a callback that notifies a new event can reset this
        // state without having it overwritten.
        mLastVoiceState = mVoice->getState();
        if (mVoiceStatusCallback) {
            VoiceStatusCallbackParameters status{mCurrentLocation, mVoice, mCurrentCharacter,
                                                 mCurrentAnimation};
            mVoiceStatusCallback->invoke(&status);
        }
    }
}

void VoiceController::_lookUpReply() {
    if (!usableName(mNextLine, "NextLine")) {
        return;
    }
    // Neither line type, pack nor reply flag is checked here: the file name alone decides, and the
    // lowest ID wins among duplicates.
    DatabaseIterator it(kKey,
                        columns({vi(VI_Filename), vi(VI_NextLine), vi(VI_NextLineDelay), vi(VI_Character)}),
                        mTableName, eq(vi(VI_Filename)), vi(VI_ID) + " ASC", SqlValues{mNextLine});
    if (!it.next()) {
        return;
    }
    std::string filename = it.getStringAtIndex(0);
    if (!usableName(filename, "Filename")) {
        return;
    }
    mCurrentCharacter = it.getStringAtIndex(3);
    // The reply's own NextLine goes along, so a conversation can run over many lines, one request
    // at a time.
    _requestLine(filename, replyData(it.isNullAtIndex(1) ? std::string() : it.getStringAtIndex(1),
                                     it.getFloatAtIndex(2)));
}

// ---- control ------------------------------------------------------------------------

bool VoiceController::voiceIsPlaying() const {
    return mVoice && mVoice->getState() == SoundEffectInstance::ES_Playing;
}

bool VoiceController::voicesArePaused() const {
    return mVoice && mVoice->getState() == SoundEffectInstance::ES_Paused;
}

void VoiceController::pauseVoices(int location) {
    // A location of -1 pauses the voice wherever it belongs; any other value pauses it only if the
    // current line came from that location.
    if (mVoice && (location == -1 || location == mCurrentLocation)) {
        mVoice->pause();
    }
}

void VoiceController::resumeVoices() {
    if (voicesArePaused()) {
        mVoice->resume();
    }
}

void VoiceController::stopVoices() {
    // The hook runs only when a voice was really cut off, so a call with nothing playing leaves
    // the subtitle alone.
    if (voiceIsPlaying() || voicesArePaused()) {
        mVoice->stop();
        if (hooks().hideSubtitle) {
            hooks().hideSubtitle();
        }
    }
    // Cleared even when no voice plays, which cancels a reply still waiting in the gap after its
    // line.
    mNextLineTimer = 0.0f;
}

} // namespace Tumbel
