#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Language.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/sound/SoundEffectInstance.h"
#include "Vostrel/sound/SoundResource.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vostrel {

// The one object through which the game plays sound (main thread only). It keeps the
// numbered sound groups of the sound list, loads a sound's file the first time it is
// needed and shares the bytes, hands out SoundEffectInstance objects through callbacks,
// plays one-shot sounds, reads loose sound files by path (voice lines), keeps the three
// volumes, pauses and stops effects, frees group data when screens change, applies the
// language folders and subtitle keys, takes in downloaded replacements, and drives the
// music on channel 0 (see update and the music functions).
//
// Every request is answered through a callback whose record lives only during the call;
// the file manager reads inside the request, so the callback usually runs before the
// request returns.
class SoundManager {
public:
    // One sound of a group, or one sound file read by path.
    struct SoundInfo {
        std::string mFilename;
        // Empty until the file has been read; may hold no data when the read failed.
        SharedPtr<SoundResource> mResource;
        float mBaseVolume = 1.0f;
        bool mLoop = false;
        bool mMusic = false;
        bool mVoice = false;
        std::string mSubtitleKey;

        bool isLoaded() const { return !mResource.isNull(); }
    };

    struct SoundGroup {
        // The sounds whose files exist, indexed from 0.
        std::vector<SoundInfo> mSounds;
        // Listed sounds whose files did not exist (downloaded content may add them later).
        std::vector<SoundInfo> mMissingSounds;
    };

    struct MusicGroup {
        // Resolved paths of the tracks that exist; track numbers are positions here.
        std::vector<std::string> mTracks;
        std::vector<std::string> mMissingTracks;
        // The track last started in this group; -1 until one was.
        int mCurrentTrack = -1;
    };

    // One request waiting for a read.
    struct GotSoundCallbackData {
        PropertyList mUserData;
        SharedPtr<Callback> mCallback;
    };

    // What the callback of a group sound request receives (valid only during the call).
    struct SoundEffectInstanceLoadedParameters {
        int mGroup;
        int mSoundIndex;
        SharedPtr<SoundEffectInstance> mInstance;
        PropertyList mUserData;
    };

    // What the callback of a sound file request receives (valid only during the call).
    struct SoundFileInstanceLoadedParameters {
        int mResult; // always 1
        std::string mPath;
        // Without a resource when the file could not be read.
        SharedPtr<SoundEffectInstance> mInstance;
        PropertyList mUserData;
    };

    // What the subtitle display callback receives.
    struct SubtitleDisplayParameters {
        std::string mSubtitleKey;
        float mSeconds;
    };

    static SoundManager* getInstancePtr();
    // True once getInstancePtr has made the manager (and until teardown).
    static bool hasInstance() { return mInstancePtr != nullptr; }
    // Destroys the manager: stops the music and every effect channel and forgets all
    // sounds. Instances that callers still hold keep their resources.
    static void teardown();

    // Reads the sound list (root "SoundList") through the file manager and registers its
    // groups, music groups and language folders. False when the list could not be read or
    // is not a sound list (nothing is registered then). A second init adds to the first.
    // Also connects the screen stack and the content installer to this manager.
    bool init(std::string const& path, unsigned int bytesPerSecond);
    // Registers one sound of a group; the entry takes an index only when its file exists.
    void addSound(unsigned int group, std::string const& filename, bool loop, float baseVolume, bool loadNow,
                  bool isMusic, bool isVoice);

    // Group sounds. The callback receives a SoundEffectInstanceLoadedParameters.
    void newSoundSpecific(int group, int index, SharedPtr<Callback> callback, PropertyList const& userData);
    // A random sound of the group; its index, or -1 for an unregistered or empty group.
    // A registered group without any existing file answers the callback with an instance
    // that has no data (it reads as stopped), so a caller waiting for it goes on.
    int newSoundFromGroup(int group, SharedPtr<Callback> callback, PropertyList const& userData);
    void playSoundSpecific(int group, int index, float volume, float pitch);
    void playSoundSpecific(int group, int index, float volume);
    int playSoundFromGroup(int group, float volume, float pitch);
    // Sees every playSoundFromGroup before it plays (tests follow timed sequences by it);
    // empty: nothing.
    static std::function<void(int group)> groupPlayObserver;
    void preloadSoundGroup(int group);

    // Sound files by path (voice lines). The callback receives a
    // SoundFileInstanceLoadedParameters.
    void getSoundFile(std::string const& path, SharedPtr<Callback> callback, PropertyList const& userData,
                      bool isVoice);
    void playSoundFile(std::string const& path, float volume, float pitch, bool isVoice);

    int soundCountForGroup(int group) const;
    // "<index> - <file name>", or empty when there is no such sound.
    std::string getFilenameForSoundInGroup(int group, int index) const;

    // Releases a group's data unless it is always in memory or a sound of it is still in
    // use (held by an instance or a playing channel); force releases it anyway.
    void freeGroup(int group, bool force);
    // freeGroup for every group, then the data of sound files nobody else holds.
    void optimize(bool force);
    void removeGroup(int group);
    void unloadAllSounds();

    void setLocalizedFolderMapping(Language language, std::string const& folder);
    std::map<Language, std::string> const& getLanguageFolders() const { return mLanguageFolders; }

    // Volumes are limited to 0..1. The channels have no volume control: a sound volume of
    // 0 keeps effects from starting and pauses them (at every update), a music volume of 0
    // pauses the music at once and keeps it paused; raising it again does not resume it.
    void setSoundVolume(float volume);
    void setVoiceVolume(float volume);
    void setMusicVolume(float volume);
    float getSoundVolume() const { return mSoundVolume; }
    float getVoiceVolume() const { return mVoiceVolume; }
    float getMusicVolume() const { return mMusicVolume; }
    void pushVolumeSettings();
    void setSoundsPaused(bool paused);
    void stopAllSoundChannels();
    void setAllPaused(bool paused);
    // True when one of the effect channels is free.
    static bool canPlaySound();

    void initDefaultSubtitleText();
    void setSubtitleDisplayCallback(SharedPtr<Callback> callback);
    void subtitlePlayed(std::string const& key, float seconds);

    // Downloaded content replaced or added the sound file at path (group -1: any group).
    void refreshSound(std::string const& path, bool loadNow, int group);

    unsigned int getBytesPerSecond() const { return mBytesPerSecond; }
    void setMusicBasePath(std::string const& path) { mMusicBasePath = path; }
    bool systemMusicIsPlaying() const { return false; }
    // No effect on this platform.
    void setVoicesPaused(bool paused);
    void stopVoices();
    void updateMusicMuteStatus();
    void modifyMusicFilePath(std::string const& from, std::string const& to);
    void addUnderWaterMusicFilter();
    void removeUnderWaterMusicFilter();
    void debugLogMemory();

    // ---- music (channel 0) ----
    // Once per frame: starts or changes the music to match mRequestedMusicGroup and
    // mRequestedMusicTrack, keeps it paused at music volume 0, and keeps effects paused
    // at sound volume 0. dt is not used. A request whose music the platform refused three
    // times in a row is not tried again (logged once) until the request changes or
    // refreshStreamedTrack brings a track.
    void update(float dt);
    bool playMusicFromGroup(int group, bool force);
    bool playSpecificMusicFromGroup(int group, int track);
    bool playCurrentTrackInGroup(int group);
    bool playNextTrackInGroup(int group);
    bool playHubMusicFromGroup(int group, float unused);
    bool switchThemeMusicTo(int group);
    void stopMusic();
    void pauseMusic();
    // Does nothing while the music volume is 0: muted music is never heard.
    void resumeMusic();
    void setMusicPaused(bool paused);
    bool isMusicPlaying() const { return mMusicPlaying; }
    bool isMusicPaused() const { return mMusicPlaying && mMusicPaused; }
    bool isHubMusicPlaying() const { return isMusicPlaying(); }
    void clearHubMusicChannels();
    int getCurrentMusicGroup() const { return mCurrentMusicGroup; }
    int getCurrentMusicTrack() const;
    // Downloaded content replaced or added a music file (group -1: any music group). The
    // path must be a local file under the content folder or the download store.
    void refreshStreamedTrack(std::string const& path, int group);

    // The game writes these directly; update follows them.
    int mRequestedMusicGroup;
    int mRequestedMusicTrack;

    // Read access for tools and tests.
    std::map<unsigned int, SoundGroup> const& getSoundGroups() const { return mSoundGroups; }
    std::map<unsigned int, MusicGroup> const& getMusicGroups() const { return mMusicGroups; }
    std::set<unsigned int> const& getAlwaysInMemoryGroups() const { return mAlwaysInMemoryGroups; }
    std::vector<SoundInfo> const& getDirectSounds() const { return mDirectSounds; }
    size_t pendingGroupLoadCount() const { return mPendingGroupLoads.size(); }
    size_t pendingFileLoadCount() const { return mPendingFileLoads.size(); }

    // Completion callbacks (file manager records).
    void _initConfigFileRead(void* data);
    void _loadSoundFileExists(void* data);
    void _loadSoundFileRead(void* data);
    void _loadSoundFileDirectRead(void* data);
    static void _oneShotCallback(void* data);
    static void _oneShotCallbackDirectFile(void* data);

    // Registers what a sound list document holds; false when it does not parse or its
    // root is not "SoundList". Does not take over the bytes.
    bool _parseSoundList(char const* data, unsigned int length, std::string const& path);
    void _loadSound(int group, int index, SharedPtr<Callback> callback, PropertyList const& userData);
    bool _streamMusicAtPath(std::string const& path, int group, int track);
    bool _checkMusicPlayability() const;

    // True for a name or path that can only mean a local file: no "scheme://", no ".."
    // component, no NUL byte.
    static bool _isLocalPath(std::string const& path);

private:
    SoundManager();
    ~SoundManager();
    SoundManager(SoundManager const&) = delete;
    SoundManager& operator=(SoundManager const&) = delete;

    // The path to read first: with the current language's folder put before the file name
    // (and "is_loc_test" set in readData, so a miss falls back to the plain path), or the
    // path itself when the current language has no folder.
    std::string _firstReadPath(std::string const& path, PropertyList& readData) const;
    SharedPtr<SoundEffectInstance> _makeInstance(SoundInfo const& info, bool stopOnDestroy) const;
    // Answers every request waiting for (group, index) with an instance of the resource
    // (none: an instance without data).
    void _answerGroupRequests(int group, int index, SoundInfo const* info);

    static SoundManager* mInstancePtr;

    std::map<Language, std::string> mLanguageFolders;
    std::map<unsigned int, SoundGroup> mSoundGroups;
    std::set<unsigned int> mAlwaysInMemoryGroups;
    std::vector<SoundInfo> mDirectSounds;
    std::map<unsigned int, MusicGroup> mMusicGroups;
    bool mSoundsEnabled;
    bool mVoicesEnabled;
    float mSoundVolume;
    float mVoiceVolume;
    float mMusicVolume;
    bool mMusicPlaying;
    bool mMusicPaused;
    std::string mMusicBasePath;
    int mCurrentMusicGroup;
    unsigned int mBytesPerSecond;
    std::multimap<std::pair<unsigned int, int>, GotSoundCallbackData> mPendingGroupLoads;
    std::multimap<std::string, GotSoundCallbackData> mPendingFileLoads;
    SharedPtr<Callback> mSubtitleDisplayCallback;
    // Set by the sound list's read callback for init's answer.
    bool mSoundListRead;
    // Music starts the platform refused in a row, and the request (group, track) they were
    // made for. After kMaxMusicRetries of them update stops asking until the request
    // changes or a track is refreshed.
    int mRefusedMusicStarts;
    int mRefusedMusicGroup;
    int mRefusedMusicTrack;
};

} // namespace Vostrel
