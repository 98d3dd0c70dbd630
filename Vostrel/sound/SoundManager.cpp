/*
 * Registers the sounds of an XML list, reads their data when needed and hands playable instances
 * to callbacks. Each listed local file is checked for existence; files found join a group's
 * playable list and the others its missing list. A request for a sound without data waits in a
 * queue keyed by group and index, or by path: the first one starts the read, and the answer to
 * that read serves all that wait. A sound's index is its position in the group's list, so it
 * follows the order in which the existence answers arrive.
 */
#include "Vostrel/sound/SoundManager.h"

#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/core/XML.h"
#include "Vostrel/sound/MediaChannelTable.h"

#include <cstdlib>

namespace Vostrel {

namespace {

char const* const kTag = "Vostrel-Sound";

float clampVolume(float volume) {
    // The negated test also catches NaN, which compares false with everything and so becomes 0.
    // For example -0.2 gives 0, 0.4 stays 0.4 and 1.7 gives 1.
    if (!(volume > 0.0f)) {
        return 0.0f;
    }
    return volume >= 1.0f ? 1.0f : volume;
}

// References to a resource other than the given owner's and the channels that play it.
bool heldByOthers(SharedPtr<SoundResource> const& resource) {
    if (!resource) {
        return false;
    }
    // With the owner's reference, one channel playing the sound and one live instance, the count
    // is 3 and 3 - 1 - 1 leaves 1, so it is held. Without the instance, 2 - 1 - 1 leaves 0 and the
    // data may go.
    return resource.getCount() - 1 - _countChannelsHolding(resource.get()) > 0;
}

// Queues a request for a sound being read; true when it is the first for its key (the
// caller starts the read), false when a read is already on its way.
template <typename Queue, typename Key>
bool queueRequest(Queue& queue, Key const& key, SharedPtr<Callback> const& callback,
                  PropertyList const& userData) {
    // Counted before the insert, since afterwards the key would always be present and no read
    // would ever start. A request without a callback is queued too, because its entry is what
    // marks the read as under way.
    bool waiting = queue.count(key) != 0;
    typename Queue::mapped_type request;
    request.mUserData = userData;
    request.mCallback = callback;
    queue.insert(std::make_pair(key, request));
    return !waiting;
}

// Takes every request waiting for a key out of the queue (a callback may queue more).
template <typename Queue, typename Key>
std::vector<typename Queue::mapped_type> takeRequests(Queue& queue, Key const& key) {
    // The requests are copied out and the range erased before any callback runs, so a new request
    // for the same key counts as the first again and starts its own read.
    std::vector<typename Queue::mapped_type> waiting;
    auto range = queue.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        waiting.push_back(it->second);
    }
    queue.erase(range.first, range.second);
    return waiting;
}

// An instance without data: it answers a request but never plays.
SharedPtr<SoundEffectInstance> silentInstance() {
    // With no resource, play() returns at its data check and never takes a channel.
    return SharedPtr<SoundEffectInstance>(new SoundEffectInstance(
        SharedPtr<SoundResource>(), SoundEffectInstance::CGT_Sound, 1.0f, std::string(), false));
}

// The user data of a fire-and-forget play.
PropertyList oneShotData(float volume, float pitch) {
    PropertyList userData;
    userData.setValueForKey("vol", Property(volume));
    userData.setValueForKey("pitch", Property(pitch));
    return userData;
}

std::string subtitleKeyFor(std::string const& path) {
    // The key has neither folder nor extension, so a localised file and its plain version share
    // one subtitle key.
    return StringHelper::removeExtension(StringHelper::removePath(path));
}

} // namespace

SoundManager* SoundManager::mInstancePtr = nullptr;

SoundManager* SoundManager::getInstancePtr() {
    // Created at the first call. A call after teardown() makes a new manager with default settings
    // and no sounds registered.
    if (!mInstancePtr) {
        mInstancePtr = new SoundManager();
    }
    return mInstancePtr;
}

void SoundManager::teardown() {
    SoundManager* manager = mInstancePtr;
    // Cleared before the delete, so the static pointer never refers to a manager that is being
    // destroyed. A getInstancePtr() call during the destruction would create another one.
    mInstancePtr = nullptr;
    delete manager;
}

SoundManager::SoundManager()
    : mRequestedMusicGroup(-1), mRequestedMusicTrack(-1), mSoundsEnabled(true), mVoicesEnabled(true),
      mSoundVolume(0.5f), mVoiceVolume(1.0f), mMusicVolume(0.25f), mMusicPlaying(false), mMusicPaused(false),
      mCurrentMusicGroup(-1), mBytesPerSecond(0), mSoundListRead(false), mRefusedMusicStarts(0),
      mRefusedMusicGroup(-1), mRefusedMusicTrack(-1) {
    // The value is above 0, so setMusicVolume() does not go on to pauseMusic() during
    // construction.
    setMusicVolume(0.25f);
    setSoundVolume(0.5f);
    setVoiceVolume(1.0f);
    MediaChannelTable::reset();
}

SoundManager::~SoundManager() {
    // Playback is stopped before the sound lists drop their references, so that the platform is
    // not left playing from data that is being released.
    stopMusic();
    s3eSoundStopAllChannels();
    unloadAllSounds();
}

bool SoundManager::_isLocalPath(std::string const& path) {
    // A path has to pass all three tests: not empty, no "://" in it, and not reported by
    // climbsOut(). The sound list's file names and folders and refreshSound() go through here.
    return !path.empty() && path.find("://") == std::string::npos && !StringHelper::climbsOut(path);
}

// ---- sound list ----

bool SoundManager::init(std::string const& path, unsigned int bytesPerSecond) {
    mBytesPerSecond = bytesPerSecond;
    // Cleared first and set again by _initConfigFileRead(). The result is therefore true only when
    // the file manager answers before readFile() returns; a later answer still registers the
    // sounds, but the caller has already been given false.
    mSoundListRead = false;
    PropertyList userData;
    userData.setValueForKey("filename", Property(path));
    FileManager::getInstancePtr()->readFile(
        path, CreateMemberCallbackPtr(*this, &SoundManager::_initConfigFileRead), userData,
        FileManager::PP_TryPlatformTags);
    return mSoundListRead;
}

void SoundManager::_initConfigFileRead(void* data) {
    FileReadAnswer answer(data, "SoundManager");
    if (!answer.hasRecord()) {
        return;
    }
    std::string path = answer.userData().getString("filename");
    // The name given to init() is preferred for the log; the path in the answer is used only when
    // that name is empty.
    if (path.empty()) {
        path = answer.path();
    }
    bool ok = false;
    if (answer.isRead()) {
        ok = _parseSoundList(answer.data(), answer.length(), path);
        if (!ok) {
            Logger::printf(kTag, 4, "SoundManager::init - %s is not a sound list; no sounds registered\n",
                           path.c_str());
        }
    } else {
        Logger::printf(kTag, 4, "SoundManager::init - cannot read %s; no sounds registered\n", path.c_str());
    }
    mSoundListRead = ok;
}

bool SoundManager::_parseSoundList(char const* data, unsigned int length, std::string const& path) {
    // False means no data or no usable SoundList root. Single entries that are skipped do not
    // change the result. Nothing registered earlier is cleared, so reading a second list adds its
    // sounds to the groups already there.
    if (!data || length == 0) {
        return false;
    }
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = XML::loadDocMemory(data, length, "SoundList", doc);
    if (!root) {
        return false;
    }
    Logger::printf(kTag, 1, "SoundManager::init - filename:%s\n", path.c_str());
    auto isElement = [](xmlNodePtr node, char const* name) {
        return node->type == XML_ELEMENT_NODE && xmlStrcmp(node->name, BAD_CAST name) == 0;
    };
    for (xmlNodePtr child = root->children; child; child = child->next) {
        if (isElement(child, "Group")) {
            unsigned int id = static_cast<unsigned int>(XML::parseInt(child, "id"));
            // loop has to be present and true, while alwaysInMemory, isMusic and isVO count by
            // being present, whatever their value. All four belong to the group and apply to each
            // sound in it.
            bool loop = XML::attrExists(child, "loop") && XML::parseBool(child, "loop");
            bool loadNow = false;
            if (XML::attrExists(child, "alwaysInMemory")) {
                mAlwaysInMemoryGroups.insert(id);
                loadNow = true;
            }
            bool isMusic = XML::attrExists(child, "isMusic");
            bool isVoice = XML::attrExists(child, "isVO");
            for (xmlNodePtr sound = child->children; sound; sound = sound->next) {
                if (!isElement(sound, "Sound")) {
                    continue;
                }
                std::string filename = XML::parseString(sound, "filename");
                float volume = XML::attrExists(sound, "volume") ? XML::parseFloat(sound, "volume") : 1.0f;
                addSound(id, filename, loop, volume, loadNow, isMusic, isVoice);
            }
        } else if (isElement(child, "Music")) {
            for (xmlNodePtr group = child->children; group; group = group->next) {
                if (!isElement(group, "Group")) {
                    continue;
                }
                int id = XML::parseInt(group, "id");
                for (xmlNodePtr track = group->children; track; track = track->next) {
                    if (!isElement(track, "Track")) {
                        continue;
                    }
                    std::string filename = XML::parseString(track, "filename");
                    if (!_isLocalPath(filename)) {
                        Logger::printf(kTag, 4,
                                       "SoundManager::init - music track '%s' skipped: not a local file\n",
                                       filename.c_str());
                        continue;
                    }
                    PropertyList userData;
                    userData.setValueForKey("group", Property(id));
                    // _loadSoundFileExists() serves both sounds and music, and takes the music
                    // path when this key exists, whatever its value.
                    userData.setValueForKey("is_stream", Property(1));
                    userData.setValueForKey("filename", Property(filename));
                    FileManager::getInstancePtr()->fileExists(
                        filename, CreateMemberCallbackPtr(*this, &SoundManager::_loadSoundFileExists),
                        userData, FileManager::PP_TryPlatformTags);
                }
            }
        } else if (isElement(child, "FolderMappings")) {
            for (xmlNodePtr mapping = child->children; mapping; mapping = mapping->next) {
                if (!isElement(mapping, "Mapping")) {
                    continue;
                }
                Language language = UNKNOWN_LANGUAGE;
                if (!TextManager::stringToLanguage(XML::parseString(mapping, "language"), language)) {
                    continue;
                }
                std::string folder = XML::parseString(mapping, "folder");
                // An empty folder is accepted as a mapping; only a non-empty one must be local. A
                // later mapping for the same language replaces the earlier one.
                if (!folder.empty() && !_isLocalPath(folder)) {
                    Logger::printf(kTag, 4, "SoundManager::init - language folder '%s' skipped\n",
                                   folder.c_str());
                    continue;
                }
                mLanguageFolders[language] = folder;
                Logger::printf(kTag, 1,
                               "SoundManager::init - found mapping for language '%s' is folder '%s'\n",
                               TextManager::languageToString(language).c_str(), folder.c_str());
            }
        }
    }
    // The nodes walked above belong to the document, so it can be released only once the loop has
    // finished with them.
    XML::cleanupDoc(doc);
    // Reading a list switches sounds on again if they had been disabled; the setting for voices
    // stays as it was.
    mSoundsEnabled = true;
    return true;
}

void SoundManager::addSound(unsigned int group, std::string const& filename, bool loop, float baseVolume,
                            bool loadNow, bool isMusic, bool isVoice) {
    Logger::printf(kTag, 1, "SoundManager::addSound( %d, %s )\n", static_cast<int>(group), filename.c_str());
    // Creates the group even if the file turns out to be refused or missing. newSoundFromGroup()
    // can then tell a declared but empty group, which gets a silent instance, from an unknown one,
    // which gets no answer.
    mSoundGroups[group];
    if (!_isLocalPath(filename)) {
        Logger::printf(kTag, 4, "SoundManager::addSound - '%s' skipped: not a local file\n",
                       filename.c_str());
        return;
    }
    // Everything known about the sound travels with the existence check, because the entry itself
    // is made only when the answer arrives. _loadSoundFileExists() reads the same keys back, with
    // flags as 0 or 1.
    PropertyList userData;
    userData.setValueForKey("group", Property(static_cast<int>(group)));
    userData.setValueForKey("loop", Property(loop ? 1 : 0));
    userData.setValueForKey("base_vol", Property(baseVolume));
    userData.setValueForKey("load_now", Property(loadNow ? 1 : 0));
    userData.setValueForKey("is_music", Property(isMusic ? 1 : 0));
    userData.setValueForKey("is_vo", Property(isVoice ? 1 : 0));
    userData.setValueForKey("filename", Property(filename));
    FileManager::getInstancePtr()->fileExists(
        filename, CreateMemberCallbackPtr(*this, &SoundManager::_loadSoundFileExists), userData,
        FileManager::PP_TryPlatformTags);
}

void SoundManager::_loadSoundFileExists(void* data) {
    auto* params = static_cast<FileManager::FileExistsCallbackParameters*>(data);
    if (!params || !params->mUserData) {
        return;
    }
    PropertyList const& userData = *params->mUserData;
    unsigned int group = static_cast<unsigned int>(userData.getInt("group", 0));
    if (userData.keyExists("is_stream")) {
        MusicGroup& music = mMusicGroups[group];
        if (params->mExists) {
            // A track keeps the path that was actually found, while a group sound below keeps its
            // listed name.
            music.mTracks.push_back(params->mActualPath);
        } else {
            // Nothing was resolved: the name as listed (the file manager answers with the
            // last platform variant it tried).
            std::string listed = userData.getString("filename");
            music.mMissingTracks.push_back(listed.empty() ? params->mActualPath : listed);
        }
        return;
    }
    SoundInfo info;
    // The listed name is kept because _firstReadPath() builds the localised path from it and
    // refreshSound() compares against it.
    info.mFilename = userData.getString("filename", params->mPath);
    info.mBaseVolume = userData.getFloat("base_vol", 1.0f);
    info.mLoop = userData.getInt("loop", 0) == 1;
    info.mMusic = userData.getInt("is_music", 0) == 1;
    info.mVoice = userData.getInt("is_vo", 0) == 1;
    SoundGroup& entry = mSoundGroups[group];
    if (!params->mExists) {
        // Kept with all its settings, so refreshSound() can move it to the playable list once the
        // file has arrived.
        entry.mMissingSounds.push_back(info);
        return;
    }
    entry.mSounds.push_back(info);
    if (userData.getInt("load_now", 0) == 1) {
        // The sound was just appended, so its index is the size less one: the third sound of a
        // group gets index 2. No callback is passed, as only the data is wanted.
        _loadSound(static_cast<int>(group), static_cast<int>(entry.mSounds.size()) - 1, SharedPtr<Callback>(),
                   PropertyList());
    }
}

// ---- group sounds ----

std::string SoundManager::_firstReadPath(std::string const& path, PropertyList& readData) const {
    // Builds the path to try first. Where getPath() gives "vo/" and the current language maps to
    // "de", "vo/hello.wav" becomes "vo/de/hello.wav". The is_loc_test key tells the read callbacks
    // that the plain file is still left to try. Without a mapping the path comes back unchanged
    // and the key is not set.
    std::map<Language, std::string>::const_iterator it = mLanguageFolders.find(TextManager::mCurrentLanguage);
    if (it == mLanguageFolders.end()) {
        return path;
    }
    readData.setValueForKey("is_loc_test", Property(1));
    return StringHelper::getPath(path) + it->second + "/" + StringHelper::removePath(path);
}

SharedPtr<SoundEffectInstance> SoundManager::_makeInstance(SoundInfo const& info, bool stopOnDestroy) const {
    // Music is tested first, so a sound marked as both music and voice counts as music. The
    // instance holds its own reference to the resource, so it keeps its data when the list entry
    // is later freed or read again.
    SoundEffectInstance::ChannelGroupType type = info.mMusic   ? SoundEffectInstance::CGT_Music
                                                 : info.mVoice ? SoundEffectInstance::CGT_Voice
                                                               : SoundEffectInstance::CGT_Sound;
    return SharedPtr<SoundEffectInstance>(
        new SoundEffectInstance(info.mResource, type, info.mBaseVolume, info.mSubtitleKey, stopOnDestroy));
}

void SoundManager::newSoundSpecific(int group, int index, SharedPtr<Callback> callback,
                                    PropertyList const& userData) {
    std::map<unsigned int, SoundGroup>::iterator it = mSoundGroups.find(static_cast<unsigned int>(group));
    // An unknown group, a bad index or a disabled category ends the request without calling the
    // callback, so a caller must not count on an answer. When the data is already there, the
    // callback runs before this method returns; otherwise it runs when the read is answered.
    if (it == mSoundGroups.end() || index < 0 || index >= static_cast<int>(it->second.mSounds.size())) {
        return;
    }
    SoundInfo const& info = it->second.mSounds[static_cast<size_t>(index)];
    if (info.mVoice ? !mVoicesEnabled : !mSoundsEnabled) {
        return;
    }
    if (!info.isLoaded()) {
        _loadSound(group, index, callback, userData);
        return;
    }
    if (!callback) {
        return;
    }
    // Every instance of a looping sound owns its loop: when the last holder lets go the
    // loop stops, however the sound's data was loaded.
    SoundEffectInstanceLoadedParameters record{group, index, _makeInstance(info, info.mLoop), userData};
    // The record lives only for the length of this call. A callback that wants to keep the sound
    // must copy mInstance; for a loop, letting the last reference go stops it.
    callback->invoke(&record);
}

int SoundManager::newSoundFromGroup(int group, SharedPtr<Callback> callback, PropertyList const& userData) {
    std::map<unsigned int, SoundGroup>::iterator it = mSoundGroups.find(static_cast<unsigned int>(group));
    if (it == mSoundGroups.end()) {
        // No callback here: an unknown group is not answered, unlike the empty group below.
        return -1;
    }
    size_t count = it->second.mSounds.size();
    if (count == 0) {
        // Declared, but none of its files exists: the caller still gets an answer, with
        // an instance that never plays.
        Logger::printf(kTag, 4, "newSoundFromGroup - group %d has no sound file\n", group);
        if (callback) {
            SoundEffectInstanceLoadedParameters record{group, -1, silentInstance(), userData};
            callback->invoke(&record);
        }
        return -1;
    }
    // count is at least 1 here, so the remainder is a valid index: a random value of 17 with 5
    // sounds gives 2. The index is returned even if newSoundSpecific() then ends the request
    // because the category is disabled.
    int index = static_cast<int>(static_cast<unsigned int>(std::rand()) % count);
    newSoundSpecific(group, index, callback, userData);
    return index;
}

void SoundManager::_loadSound(int group, int index, SharedPtr<Callback> callback,
                              PropertyList const& userData) {
    // Starts a read whether or not the sound already has data, which is how refreshSound()
    // replaces the data of a loaded one. Callers that want to avoid a second read test isLoaded()
    // first.
    std::map<unsigned int, SoundGroup>::iterator it = mSoundGroups.find(static_cast<unsigned int>(group));
    if (it == mSoundGroups.end()) {
        Logger::printf(kTag, 4, "_loadSound ERROR - no such group: %d\n", group);
        return;
    }
    int count = static_cast<int>(it->second.mSounds.size());
    if (index < 0 || index >= count) {
        Logger::printf(kTag, 4, "_loadSound ERROR - assetID %d not within range [0,%d]\n", index, count);
        return;
    }
    std::pair<unsigned int, int> key(static_cast<unsigned int>(group), index);
    // Queued before the read is started, because the file manager may answer inside readFile() and
    // the answer looks for its requests in this queue.
    if (!queueRequest(mPendingGroupLoads, key, callback, userData)) {
        return;
    }
    SoundInfo const& info = it->second.mSounds[static_cast<size_t>(index)];
    std::string filename = info.mFilename;
    PropertyList readData;
    // The answer finds its entry again by group and index, not by pointer, since the group may
    // have been removed or its list may have grown in the meantime.
    readData.setValueForKey("group", Property(group));
    readData.setValueForKey("id", Property(index));
    readData.setValueForKey("loop", Property(info.mLoop ? 1 : 0));
    readData.setValueForKey("filename", Property(filename));
    std::string readPath = _firstReadPath(filename, readData);
    FileManager::getInstancePtr()->readFile(readPath,
                                            CreateMemberCallbackPtr(*this, &SoundManager::_loadSoundFileRead),
                                            readData, FileManager::PP_TryPlatformTags);
}

void SoundManager::_loadSoundFileRead(void* data) {
    FileReadAnswer answer(data, "SoundManager");
    if (!answer.hasRecord()) {
        return;
    }
    bool read = answer.isRead();
    PropertyList userData = answer.userData();
    int group = userData.getInt("group", -1);
    int index = userData.getInt("id", -1);
    bool loop = userData.getInt("loop", 0) == 1;
    std::string filename = userData.getString("filename");

    // First attempt failed on the localised path. The requests stay queued under the same key
    // while the plain file is read. Taking is_loc_test out limits this to one retry; with the key
    // left in, a missing file would be asked for again and again.
    if (!read && userData.getInt("is_loc_test", 0) == 1) {
        // No localised version: the plain file.
        userData.removeValueForKey("is_loc_test");
        FileManager::getInstancePtr()->readFile(
            filename, CreateMemberCallbackPtr(*this, &SoundManager::_loadSoundFileRead), userData,
            FileManager::PP_TryPlatformTags);
        return;
    }
    std::map<unsigned int, SoundGroup>::iterator it = mSoundGroups.find(static_cast<unsigned int>(group));
    if (it == mSoundGroups.end()) {
        Logger::printf(kTag, 4, "_addSoundFileRead ERROR - no such group: %d\n", group);
        // The requests must be taken out even though the group has gone. Otherwise the key would
        // stay in the queue, and later requests for it would wait for a read that is already over.
        _answerGroupRequests(group, index, nullptr);
        return;
    }
    int count = static_cast<int>(it->second.mSounds.size());
    if (index < 0 || index >= count) {
        Logger::printf(kTag, 4, "_addSoundFileRead ERROR - assetID %d not within range [0,%d]\n", index,
                       count);
        _answerGroupRequests(group, index, nullptr);
        return;
    }
    if (!read) {
        Logger::printf(kTag, 4, "sound file %s could not be read; it will not play\n", filename.c_str());
    }
    SoundInfo& info = it->second.mSounds[static_cast<size_t>(index)];
    // A failed read gets a resource too, and play() checks hasData() before it takes a channel.
    // Instances made from an earlier resource keep that one.
    info.mResource = SharedPtr<SoundResource>(new SoundResource(answer.release(), answer.length(), loop));
    // A callback may remove the group or make its list grow, which would leave info pointing at
    // freed memory. The copy stays valid for all waiting requests and also holds a reference to
    // the data.
    SoundInfo loaded = info;
    _answerGroupRequests(group, index, &loaded);
}

void SoundManager::_answerGroupRequests(int group, int index, SoundInfo const* info) {
    // Taken out of the queue first: a callback may ask for more sounds.
    std::pair<unsigned int, int> key(static_cast<unsigned int>(group), index);
    std::vector<GotSoundCallbackData> waiting = takeRequests(mPendingGroupLoads, key);
    for (GotSoundCallbackData& request : waiting) {
        // Requests without a callback come from preloading and refreshing; they only wanted the
        // data to be read.
        if (!request.mCallback) {
            continue;
        }
        // Each request gets an instance of its own, so one caller stopping its sound does not
        // touch another's.
        SharedPtr<SoundEffectInstance> instance = info ? _makeInstance(*info, info->mLoop) : silentInstance();
        SoundEffectInstanceLoadedParameters record{group, index, instance, request.mUserData};
        request.mCallback->invoke(&record);
    }
}

void SoundManager::playSoundSpecific(int group, int index, float volume, float pitch) {
    newSoundSpecific(group, index, CreateCallbackPtr(&SoundManager::_oneShotCallback),
                     oneShotData(volume, pitch));
}

void SoundManager::playSoundSpecific(int group, int index, float volume) {
    // No pitch is set here, so playOneShot() uses its default of 1.
    PropertyList userData;
    userData.setValueForKey("vol", Property(volume));
    newSoundSpecific(group, index, CreateCallbackPtr(&SoundManager::_oneShotCallback), userData);
}

std::function<void(int group)> SoundManager::groupPlayObserver;

int SoundManager::playSoundFromGroup(int group, float volume, float pitch) {
    // Told before the group is looked up, so it also hears of plays that make no sound, such as
    // those of an unknown group or while the volume is 0.
    if (groupPlayObserver) {
        groupPlayObserver(group);
    }
    return newSoundFromGroup(group, CreateCallbackPtr(&SoundManager::_oneShotCallback),
                             oneShotData(volume, pitch));
}

namespace {

// Plays the instance of a one-shot request; the instance goes with the record.
void playOneShot(SharedPtr<SoundEffectInstance> const& instance, PropertyList const& userData) {
    // This drops the silent instances, which have no resource, including those handed out for an
    // empty group.
    if (!instance || !instance->getResource()) {
        return;
    }
    if (instance->getPlayMode() == 2) {
        // A loop that nobody keeps would be stopped as soon as the record goes.
        Logger::printf(kTag, 2, "one-shot play of a looping sound skipped: nothing would keep it\n");
        return;
    }
    float volume = userData.getFloat("vol", 1.0f);
    float pitch = userData.getFloat("pitch", 1.0f);
    instance->play(volume);
    if (pitch != 1.0f) {
        instance->setPitch(pitch);
    }
}

} // namespace

void SoundManager::_oneShotCallback(void* data) {
    // The callback gets an untyped pointer, so it must be paired with the right kind of request:
    // this one with group sounds, _oneShotCallbackDirectFile() with files read by path. Their
    // records are different types.
    auto* record = static_cast<SoundEffectInstanceLoadedParameters*>(data);
    if (record) {
        playOneShot(record->mInstance, record->mUserData);
    }
}

void SoundManager::_oneShotCallbackDirectFile(void* data) {
    auto* record = static_cast<SoundFileInstanceLoadedParameters*>(data);
    if (record) {
        playOneShot(record->mInstance, record->mUserData);
    }
}

void SoundManager::preloadSoundGroup(int group) {
    std::map<unsigned int, SoundGroup>::iterator it = mSoundGroups.find(static_cast<unsigned int>(group));
    if (it == mSoundGroups.end()) {
        return;
    }
    // Taken once, so sounds added to the group while the loop runs are not loaded by it.
    int count = static_cast<int>(it->second.mSounds.size());
    for (int i = 0; i < count; ++i) {
        // Looked up again each time: a load's callbacks may change the groups.
        std::map<unsigned int, SoundGroup>::iterator again =
            mSoundGroups.find(static_cast<unsigned int>(group));
        if (again == mSoundGroups.end() || i >= static_cast<int>(again->second.mSounds.size())) {
            return;
        }
        if (!again->second.mSounds[static_cast<size_t>(i)].isLoaded()) {
            _loadSound(group, i, SharedPtr<Callback>(), PropertyList());
        }
    }
}

// ---- sound files by path ----

void SoundManager::getSoundFile(std::string const& path, SharedPtr<Callback> callback,
                                PropertyList const& userData, bool isVoice) {
    // mDirectSounds is not searched for data already read: unless a read for this path is under
    // way, each call reads the file again.
    PropertyList readData;
    readData.setValueForKey("is_vo", Property(isVoice ? 1 : 0));
    readData.setValueForKey("filename", Property(path));
    std::string readPath = _firstReadPath(path, readData);
    readData.setValueForKey("read_path", Property(readPath));
    // The key is the path as the caller gave it, not the localised one, so the answer finds its
    // requests whichever of the two files was read in the end.
    if (!queueRequest(mPendingFileLoads, path, callback, userData)) {
        return;
    }
    FileManager::getInstancePtr()->readFile(
        readPath, CreateMemberCallbackPtr(*this, &SoundManager::_loadSoundFileDirectRead), readData,
        FileManager::PP_TryPlatformTags);
}

void SoundManager::_loadSoundFileDirectRead(void* data) {
    FileReadAnswer answer(data, "SoundManager");
    if (!answer.hasRecord()) {
        return;
    }
    bool read = answer.isRead();
    PropertyList userData = answer.userData();
    bool isVoice = userData.getInt("is_vo", 0) == 1;
    std::string filename = userData.getString("filename");
    std::string readPath = userData.getString("read_path");

    SharedPtr<SoundResource> resource;
    std::string subtitleKey;
    if (read) {
        resource = SharedPtr<SoundResource>(new SoundResource(answer.release(), answer.length()));
        if (isVoice) {
            // The subtitle key is kept only when a text exists for it; otherwise it stays empty.
            // Sounds that are not voices get none.
            std::string key = subtitleKeyFor(readPath);
            if (TextManager::subtitleExists(key)) {
                subtitleKey = key;
            }
        }
        SoundInfo entry;
        entry.mFilename = readPath;
        entry.mResource = resource;
        entry.mVoice = isVoice;
        entry.mSubtitleKey = subtitleKey;
        // One entry per file: a file read again replaces its earlier data.
        bool replaced = false;
        // Entries are compared by the path really read, so a localised file and its plain version
        // have separate entries. Instances made from the replaced data keep their reference to it.
        for (SoundInfo& existing : mDirectSounds) {
            if (existing.mFilename == readPath) {
                existing = entry;
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            mDirectSounds.push_back(entry);
        }
    } else {
        if (userData.getInt("is_loc_test", 0) == 1) {
            userData.removeValueForKey("is_loc_test");
            // read_path has to follow the switch to the plain file, because the entry in
            // mDirectSounds is filed under it.
            userData.setValueForKey("read_path", Property(filename));
            FileManager::getInstancePtr()->readFile(
                filename, CreateMemberCallbackPtr(*this, &SoundManager::_loadSoundFileDirectRead), userData,
                FileManager::PP_TryPlatformTags);
            return;
        }
        Logger::printf(kTag, 4, "sound file %s could not be read; it will not play\n", filename.c_str());
    }

    // Reached after a failed read as well. The resource is then null, so the callers still get an
    // answer, with an instance whose play() does nothing.
    std::vector<GotSoundCallbackData> waiting = takeRequests(mPendingFileLoads, filename);
    for (GotSoundCallbackData& request : waiting) {
        if (!request.mCallback) {
            continue;
        }
        SharedPtr<SoundEffectInstance> instance(new SoundEffectInstance(
            resource, isVoice ? SoundEffectInstance::CGT_Voice : SoundEffectInstance::CGT_Sound, 1.0f,
            subtitleKey, false));
        SoundFileInstanceLoadedParameters record{1, filename, instance, request.mUserData};
        request.mCallback->invoke(&record);
    }
}

void SoundManager::playSoundFile(std::string const& path, float volume, float pitch, bool isVoice) {
    getSoundFile(path, CreateCallbackPtr(&SoundManager::_oneShotCallbackDirectFile),
                 oneShotData(volume, pitch), isVoice);
}

// ---- listing, freeing ----

int SoundManager::soundCountForGroup(int group) const {
    std::map<unsigned int, SoundGroup>::const_iterator it =
        mSoundGroups.find(static_cast<unsigned int>(group));
    return it == mSoundGroups.end() ? 0 : static_cast<int>(it->second.mSounds.size());
}

std::string SoundManager::getFilenameForSoundInGroup(int group, int index) const {
    std::map<unsigned int, SoundGroup>::const_iterator it =
        mSoundGroups.find(static_cast<unsigned int>(group));
    if (it == mSoundGroups.end() || index < 0 || index >= static_cast<int>(it->second.mSounds.size())) {
        return std::string();
    }
    // Meant for display, not as a path: index 2 with "sfx/door.wav" gives "2 - sfx/door.wav".
    return StringHelper::intToStr(index) + " - " + it->second.mSounds[static_cast<size_t>(index)].mFilename;
}

void SoundManager::freeGroup(int group, bool force) {
    std::map<unsigned int, SoundGroup>::iterator it = mSoundGroups.find(static_cast<unsigned int>(group));
    if (it == mSoundGroups.end()) {
        Logger::printf(kTag, 1, "SoundManager::freeGroup( %d ) ERROR -> group does not exist.\n", group);
        return;
    }
    // Frees the data but keeps the entries, so the indices stay valid and a sound can be read
    // again when next asked for. force passes over both the always-in-memory rule and the check
    // for other holders.
    std::vector<SoundInfo>& sounds = it->second.mSounds;
    if (!force) {
        if (mAlwaysInMemoryGroups.count(static_cast<unsigned int>(group)) != 0) {
            Logger::printf(
                kTag, 1,
                "SoundManager::freeGroup() -- sound group %d is set to always stay in memory, skipping "
                "it!\n",
                group);
            return;
        }
        // All or nothing: one sound still held elsewhere keeps the whole group loaded. All are
        // checked before the first is released, so a group is not left half freed by this test.
        for (SoundInfo const& sound : sounds) {
            if (heldByOthers(sound.mResource)) {
                return;
            }
        }
    }
    Logger::printf(kTag, 1, "SoundManager::freeGroup() ==> removing group [%d] from memory...\n", group);
    for (size_t i = 0; i < sounds.size(); ++i) {
        Logger::printf(kTag, 1, "  -> sound index [%d] removed\n", static_cast<int>(i));
        // Drops only the list's reference. After a forced free, an instance that still holds the
        // resource keeps the data alive.
        sounds[i].mResource.reset();
    }
}

void SoundManager::optimize(bool force) {
    // The ids are collected first, so the walk does not depend on the map staying the same during
    // the freeGroup() calls.
    std::vector<unsigned int> ids;
    for (std::map<unsigned int, SoundGroup>::const_iterator it = mSoundGroups.begin();
         it != mSoundGroups.end(); ++it) {
        ids.push_back(it->first);
    }
    for (unsigned int id : ids) {
        freeGroup(static_cast<int>(id), force);
    }
    for (SoundInfo& sound : mDirectSounds) {
        // force does not reach the files read by path: one that is still held elsewhere stays
        // loaded either way. Freed entries stay in the list without data and are filled again when
        // the same file is next read.
        if (sound.mResource && !heldByOthers(sound.mResource)) {
            sound.mResource.reset();
        }
    }
}

void SoundManager::removeGroup(int group) {
    // Unlike freeGroup(), this drops the entries as well, both playable and missing. A read still
    // under way finds no group when it is answered, and its requests get silent instances.
    mSoundGroups.erase(static_cast<unsigned int>(group));
    mAlwaysInMemoryGroups.erase(static_cast<unsigned int>(group));
}

void SoundManager::unloadAllSounds() {
    // Music groups, language folders and waiting requests are left as they are.
    mSoundGroups.clear();
    mAlwaysInMemoryGroups.clear();
    mDirectSounds.clear();
}

void SoundManager::setLocalizedFolderMapping(Language language, std::string const& folder) {
    // Takes effect from the next read on; sounds already loaded keep the data they have. An
    // earlier folder for the language is replaced.
    mLanguageFolders[language] = folder;
}

// ---- volumes, pausing ----

void SoundManager::setSoundVolume(float volume) {
    // The value works as a gate: SoundEffectInstance::play() returns while it is 0. Sounds already
    // playing are not touched here.
    mSoundVolume = clampVolume(volume);
}

void SoundManager::setVoiceVolume(float volume) {
    mVoiceVolume = clampVolume(volume);
}

void SoundManager::setMusicVolume(float volume) {
    // Only the step to 0 acts at once; raising the volume again does not resume the music here.
    mMusicVolume = clampVolume(volume);
    // Muted music stops being heard now, not at the next update.
    if (mMusicVolume == 0.0f) {
        pauseMusic();
    }
}

void SoundManager::pushVolumeSettings() {
    // The stored values are already clamped, so they come out unchanged. What this repeats is the
    // effect of the setters, such as pausing the music when its volume is 0.
    setMusicVolume(mMusicVolume);
    setSoundVolume(mSoundVolume);
    setVoiceVolume(mVoiceVolume);
}

void SoundManager::setSoundsPaused(bool paused) {
    // A call to resume while the sound volume is 0 pauses the channels instead, so muted sounds do
    // not come back by way of unpausing.
    if (paused || mSoundVolume == 0.0f) {
        s3eSoundPauseAllChannels();
    } else {
        s3eSoundResumeAllChannels();
    }
}

void SoundManager::stopAllSoundChannels() {
    s3eSoundStopAllChannels();
}

void SoundManager::setAllPaused(bool paused) {
    setSoundsPaused(paused);
    setVoicesPaused(paused);
    setMusicPaused(paused);
}

bool SoundManager::canPlaySound() {
    // Looks only at effect channels, from TVKIT_CHANNEL_FIRST_EFFECT up to the last. Nothing is
    // reserved, so a true answer holds only until the next sound takes the channel.
    for (TVKIT_CHANNEL ch = TVKIT_CHANNEL_FIRST_EFFECT; ch < TVKIT_CHANNEL_COUNT; ++ch) {
        if (_getChannelStatus(ch) == ChannelState_Free) {
            return true;
        }
    }
    return false;
}

// ---- subtitles ----

void SoundManager::initDefaultSubtitleText() {
    // Has to run after the sounds are registered and the texts are available. It covers only the
    // playable lists, so a voice that refreshSound() moves over later needs another call.
    // Instances copy the key when they are made, so those made earlier do not get it.
    for (std::map<unsigned int, SoundGroup>::iterator it = mSoundGroups.begin(); it != mSoundGroups.end();
         ++it) {
        for (SoundInfo& sound : it->second.mSounds) {
            if (!sound.mVoice) {
                continue;
            }
            std::string key = subtitleKeyFor(sound.mFilename);
            if (TextManager::subtitleExists(key)) {
                sound.mSubtitleKey = key;
            }
            Logger::printf(kTag, 1, "Subtitle found for [%s] --> '%s'\n", key.c_str(),
                           TextManager::getString(key).c_str());
        }
    }
}

void SoundManager::setSubtitleDisplayCallback(SharedPtr<Callback> callback) {
    mSubtitleDisplayCallback = callback;
}

void SoundManager::subtitlePlayed(std::string const& key, float seconds) {
    // Without a callback, subtitles are silently dropped. Setting a null callback is thus the way
    // to switch the display off.
    if (!mSubtitleDisplayCallback) {
        return;
    }
    // Valid only during the call, so a callback that shows the text later must copy the key.
    SubtitleDisplayParameters record{key, seconds};
    mSubtitleDisplayCallback->invoke(&record);
}

// ---- downloaded content ----

void SoundManager::refreshSound(std::string const& path, bool loadNow, int group) {
    if (!_isLocalPath(path)) {
        Logger::printf(kTag, 4, "refreshSound - '%s' refused: not a local file\n", path.c_str());
        return;
    }
    // True when the group held the path.
    auto refreshIn = [&](unsigned int id) -> bool {
        // The index operator would create a group that is not there, so both callers below check
        // that the id exists first.
        SoundGroup& entry = mSoundGroups[id];
        for (size_t i = 0; i < entry.mSounds.size(); ++i) {
            if (entry.mSounds[i].mFilename == path) {
                // A sound already in the playable list is always read again, whatever loadNow
                // says; loadNow matters only for one that was missing until now.
                _loadSound(static_cast<int>(id), static_cast<int>(i), SharedPtr<Callback>(), PropertyList());
                return true;
            }
        }
        for (size_t i = 0; i < entry.mMissingSounds.size(); ++i) {
            if (entry.mMissingSounds[i].mFilename != path) {
                continue;
            }
            // Appended at the end, so the indices of the sounds already there do not change. With
            // 4 sounds present, the new one gets index 4.
            entry.mSounds.push_back(entry.mMissingSounds[i]);
            entry.mMissingSounds.erase(entry.mMissingSounds.begin() + static_cast<long>(i));
            int index = static_cast<int>(entry.mSounds.size()) - 1;
            if (loadNow) {
                _loadSound(static_cast<int>(id), index, SharedPtr<Callback>(), PropertyList());
            }
            // The erase has shifted the missing list, and a load may have run callbacks that
            // changed the groups, so entry and i must not be used after this point.
            return true;
        }
        return false;
    };
    if (group == -1) {
        std::vector<unsigned int> ids;
        for (std::map<unsigned int, SoundGroup>::const_iterator it = mSoundGroups.begin();
             it != mSoundGroups.end(); ++it) {
            ids.push_back(it->first);
        }
        for (unsigned int id : ids) {
            // The search ends at the first group, in ascending id order, that held the path; a
            // file listed in several groups is refreshed in that one only. Existence is tested
            // again because the ids are a copy taken earlier.
            if (mSoundGroups.count(id) != 0 && refreshIn(id)) {
                return;
            }
        }
        return;
    }
    // An unknown group is ignored, not created.
    if (mSoundGroups.count(static_cast<unsigned int>(group)) != 0) {
        refreshIn(static_cast<unsigned int>(group));
    }
}

// ---- no effect on this platform ----

void SoundManager::setVoicesPaused(bool /*paused*/) {}
void SoundManager::stopVoices() {}
void SoundManager::updateMusicMuteStatus() {}
void SoundManager::modifyMusicFilePath(std::string const& /*from*/, std::string const& /*to*/) {}
void SoundManager::addUnderWaterMusicFilter() {}
void SoundManager::removeUnderWaterMusicFilter() {}
void SoundManager::debugLogMemory() {}

} // namespace Vostrel
