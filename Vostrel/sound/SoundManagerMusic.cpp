// Music: one track at a time streamed from disk on media channel 0, chosen from the music
// groups of the sound list. The game writes mRequestedMusicGroup / mRequestedMusicTrack and
// update() brings the channel in line with them.
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/sound/MediaChannelTable.h"
#include "Vostrel/sound/SoundManager.h"

#include <cstdlib>

namespace Vostrel {

namespace {

// Turns the requested group and track into calls on the platform's media channel. The playing
// methods pick a path from a group's track list and hand it to _streamMusicAtPath, which clears
// the channel, asks for the file and records the outcome. The channel status changes only after
// the platform call has succeeded. Because update compares the request with the recorded group and
// track, a refused start is asked for again on later calls until the retry limit.
// refreshStreamedTrack edits the track lists without touching the channel.
char const* const kTag = "Vostrel-Sound";

// Downloaded music must lie in the content folder (a relative path) or in the download
// store.
bool underContentOrStore(std::string const& path) {
    // An empty path reads as a NUL character here and so counts as relative. The test is purely
    // textual, which is why the caller rules out ".." components with _isLocalPath first.
    if (path[0] != '/') {
        return true;
    }
    std::string const& store = FileManager::mUserStoreBasePath;
    if (store.empty() || store[0] != '/') {
        return false;
    }
    // The closing slash makes the match end at a folder boundary: with the store "/data/store",
    // the path "/data/store2/a.ogg" does not match.
    std::string prefix = store.back() == '/' ? store : store + "/";
    return path.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

void SoundManager::update(float /*dt*/) {
    // The count belongs to one pair of group and track, so writing a different value to either
    // request field makes this false and lets starts through again.
    bool const givenUp = mRefusedMusicStarts >= kMaxMusicRetries && mRefusedMusicGroup == mRequestedMusicGroup &&
                         mRefusedMusicTrack == mRequestedMusicTrack;
    if (givenUp) {
        // The platform refused this request's music too often: wait for a new request.
    } else if (mMusicVolume == 0.0f && mMusicPlaying) {
        // Tested before the request checks, so a request changed during muted playback waits until
        // the volume is raised.
        pauseMusic();
    } else if (mRequestedMusicTrack != -1 && mRequestedMusicTrack != getCurrentMusicTrack() &&
               mRequestedMusicGroup == mCurrentMusicGroup) {
        playSpecificMusicFromGroup(mRequestedMusicGroup, mRequestedMusicTrack);
    } else if (mRequestedMusicGroup != mCurrentMusicGroup) {
        // Picks a random track. With group 1 current and group 2, track 3 requested, this call
        // starts some track of group 2; once that group is current, the branch above switches to
        // track 3 on the next update.
        playMusicFromGroup(mRequestedMusicGroup, true);
    } else if (!(mMusicPlaying && mMusicPaused)) {
        // Returns at once while music plays and picks a new random track when none does. Paused
        // music never gets here, so a pause is not undone by the next frame.
        playMusicFromGroup(mRequestedMusicGroup, false);
    }
    if (mSoundVolume == 0.0f) {
        setSoundsPaused(true);
    }
}

bool SoundManager::_checkMusicPlayability() const {
    return !mMusicGroups.empty() && !systemMusicIsPlaying();
}

bool SoundManager::playMusicFromGroup(int group, bool force) {
    if (mMusicPlaying && group == mCurrentMusicGroup && !force) {
        return _checkMusicPlayability();
    }
    // Also keeps -1 from becoming the key 4294967295 in the cast below. The channel is still
    // untouched at this point, so requesting a negative group leaves playing music running.
    if (group < 0) {
        return false;
    }
    std::map<unsigned int, MusicGroup>::iterator it = mMusicGroups.find(static_cast<unsigned int>(group));
    if (it == mMusicGroups.end() || it->second.mTracks.empty()) {
        return false;
    }
    // The remainder keeps the index inside the list: a random value of 7 with 3 tracks gives 1.
    // The same track may come up twice in a row.
    int index = static_cast<int>(static_cast<unsigned int>(std::rand()) % it->second.mTracks.size());
    it->second.mCurrentTrack = index;
    std::string path = it->second.mTracks[static_cast<size_t>(index)];
    bool started = _streamMusicAtPath(path, group, index);
    // After a start this lifts the pause of the start itself, unless the music is muted
    // (resumeMusic leaves muted music paused).
    setMusicPaused(!started);
    return started;
}

bool SoundManager::playSpecificMusicFromGroup(int group, int track) {
    if (!_checkMusicPlayability()) {
        return false;
    }
    std::map<unsigned int, MusicGroup>::iterator it = mMusicGroups.find(static_cast<unsigned int>(group));
    if (group < 0 || it == mMusicGroups.end()) {
        Logger::printf(kTag, 2, "Muisc group does not exist group: %i\n", group);
        return false;
    }
    // One comparison rejects both ends of the range, since a negative track becomes a huge
    // unsigned number.
    if (static_cast<unsigned int>(track) >= it->second.mTracks.size()) {
        Logger::printf(kTag, 2, "not in live music group: %i  track id: %i\n", group, track);
        return false;
    }
    std::string path = it->second.mTracks[static_cast<size_t>(track)];
    Logger::printf(kTag, 2, "music track: %s\n", path.c_str());
    return _streamMusicAtPath(path, group, track);
}

bool SoundManager::playCurrentTrackInGroup(int group) {
    if (!_checkMusicPlayability() || group < 0) {
        return false;
    }
    std::map<unsigned int, MusicGroup>::iterator it = mMusicGroups.find(static_cast<unsigned int>(group));
    if (it == mMusicGroups.end() || it->second.mTracks.empty()) {
        return false;
    }
    int current = it->second.mCurrentTrack;
    // A group that never played has no current track to play again.
    if (current < 0 || current >= static_cast<int>(it->second.mTracks.size())) {
        return false;
    }
    std::string path = it->second.mTracks[static_cast<size_t>(current)];
    return _streamMusicAtPath(path, group, current);
}

bool SoundManager::playNextTrackInGroup(int group) {
    if (!_checkMusicPlayability() || group < 0) {
        return false;
    }
    std::map<unsigned int, MusicGroup>::iterator it = mMusicGroups.find(static_cast<unsigned int>(group));
    if (it == mMusicGroups.end() || it->second.mTracks.empty()) {
        return false;
    }
    unsigned int count = static_cast<unsigned int>(it->second.mTracks.size());
    // Unsigned wraparound covers a group that never played: -1 plus 1 becomes 0, the first track.
    // With 3 tracks, 2 is followed by 3 % 3 = 0.
    int next = static_cast<int>((static_cast<unsigned int>(it->second.mCurrentTrack) + 1u) % count);
    // Stored before the start is attempted, so after a refusal the next call moves on to the
    // following track.
    it->second.mCurrentTrack = next;
    std::string path = it->second.mTracks[static_cast<size_t>(next)];
    return _streamMusicAtPath(path, group, next);
}

bool SoundManager::playHubMusicFromGroup(int group, float /*unused*/) {
    return playMusicFromGroup(group, true);
}

bool SoundManager::switchThemeMusicTo(int group) {
    return playMusicFromGroup(group, false);
}

bool SoundManager::_streamMusicAtPath(std::string const& path, int group, int track) {
    if (mMusicPlaying) {
        stopMusic();
    }
    // Still not free when the stop above failed, or when nothing was marked as playing but the
    // channel was left in use; the platform is then asked to stop it once more.
    if (_getChannelStatus(TVKIT_CHANNEL_MUSIC) != ChannelState_Free) {
        if (TVKIT_MEDIA_Stop(TVKIT_CHANNEL_MUSIC) == 0) {
            _setChannelStatus(TVKIT_CHANNEL_MUSIC, ChannelState_Free);
        }
    }
    // Told before the platform is asked, so that events of the track before never count
    // for this one.
    _beginChannelStart(TVKIT_CHANNEL_MUSIC);
    if (TVKIT_MEDIA_PlayFile(TVKIT_CHANNEL_MUSIC, path.c_str(), 0) != 0) {
        // Refusals are counted per request, not per file: different random tracks tried for the
        // same request add up to one count.
        if (mRefusedMusicGroup != mRequestedMusicGroup || mRefusedMusicTrack != mRequestedMusicTrack) {
            mRefusedMusicStarts = 0;
            mRefusedMusicGroup = mRequestedMusicGroup;
            mRefusedMusicTrack = mRequestedMusicTrack;
        }
        // Equality, not "at least", so that further refusals from direct calls do not log again.
        if (++mRefusedMusicStarts == kMaxMusicRetries) {
            Logger::printf(kTag, 4,
                           "music track %s could not be started (%d tries); no more tries until the music "
                           "request changes\n",
                           path.c_str(), kMaxMusicRetries);
        }
        return false;
    }
    mRefusedMusicStarts = 0;
    mMusicPlaying = true;
    mMusicPaused = false;
    // Set only after a successful start. A refused change of group leaves the old number here,
    // which is how update notices that the request is still unmet.
    mCurrentMusicGroup = group;
    std::map<unsigned int, MusicGroup>::iterator it = mMusicGroups.find(static_cast<unsigned int>(group));
    if (it != mMusicGroups.end()) {
        it->second.mCurrentTrack = track;
    }
    _setChannelStatus(TVKIT_CHANNEL_MUSIC, ChannelState_Playing);
    _setCurrentMusicTrack(path);
    // Paused in the same call that started it: muted music is never heard.
    if (mMusicVolume == 0.0f) {
        // Needs the playing and paused flags set above; with the old values pauseMusic could
        // return without pausing.
        pauseMusic();
    }
    return true;
}

void SoundManager::stopMusic() {
    if (!mMusicPlaying) {
        return;
    }
    if (TVKIT_MEDIA_Stop(TVKIT_CHANNEL_MUSIC) == 0) {
        _setChannelStatus(TVKIT_CHANNEL_MUSIC, ChannelState_Free);
    }
    // Cleared even when the platform refuses the stop. The current group is kept, so update starts
    // music again if the request still names that group.
    mMusicPlaying = false;
}

void SoundManager::pauseMusic() {
    if (!mMusicPlaying || mMusicPaused) {
        return;
    }
    if (TVKIT_MEDIA_Pause(TVKIT_CHANNEL_MUSIC) == 0) {
        // The flag follows the platform's answer, so after a failed pause update tries again while
        // the music is muted.
        mMusicPaused = true;
        _setChannelStatus(TVKIT_CHANNEL_MUSIC, ChannelState_Paused);
    }
}

void SoundManager::resumeMusic() {
    if (mMusicVolume == 0.0f || !mMusicPlaying || !mMusicPaused) {
        return;
    }
    if (TVKIT_MEDIA_Resume(TVKIT_CHANNEL_MUSIC) == 0) {
        mMusicPaused = false;
        _setChannelStatus(TVKIT_CHANNEL_MUSIC, ChannelState_Playing);
    }
}

void SoundManager::setMusicPaused(bool paused) {
    if (paused) {
        pauseMusic();
    } else {
        resumeMusic();
    }
}

void SoundManager::clearHubMusicChannels() {
    stopMusic();
    // Forgetting the group makes update treat a request for the same group as a change and start
    // it anew.
    mCurrentMusicGroup = -1;
}

int SoundManager::getCurrentMusicTrack() const {
    if (mCurrentMusicGroup == -1) {
        return -1;
    }
    std::map<unsigned int, MusicGroup>::const_iterator it =
        mMusicGroups.find(static_cast<unsigned int>(mCurrentMusicGroup));
    // The number outlives stopMusic, so a stopped track still counts as the current one.
    return it == mMusicGroups.end() ? -1 : it->second.mCurrentTrack;
}

void SoundManager::refreshStreamedTrack(std::string const& path, int group) {
    if (!_isLocalPath(path) || !underContentOrStore(path)) {
        Logger::printf(kTag, 4, "refreshStreamedTrack - '%s' refused: not a local content file\n",
                       path.c_str());
        return;
    }
    // A new track may be what the platform could not play: the music is tried again.
    mRefusedMusicStarts = 0;
    std::string name = StringHelper::removePath(path);
    // Whole file names are compared: "a.ogg" does not stand for "aa.ogg".
    auto matches = [&name](std::string const& entry) { return StringHelper::removePath(entry) == name; };
    auto refreshIn = [&](MusicGroup& music) -> bool {
        for (size_t i = 0; i < music.mMissingTracks.size(); ++i) {
            if (matches(music.mMissingTracks[i])) {
                // The lambda returns right after changing a list, so the index is not used again
                // once the erase has shifted the entries.
                music.mMissingTracks.erase(music.mMissingTracks.begin() + static_cast<long>(i));
                music.mTracks.push_back(path);
                return true;
            }
        }
        for (size_t i = 0; i < music.mTracks.size(); ++i) {
            if (matches(music.mTracks[i])) {
                // The refreshed track moves to the end: refreshing a in [a, b, c] gives [b, c, a],
                // so later tracks each move down one number.
                music.mTracks.erase(music.mTracks.begin() + static_cast<long>(i));
                music.mTracks.push_back(path);
                return true;
            }
        }
        return false;
    };
    if (group == -1) {
        for (std::map<unsigned int, MusicGroup>::iterator it = mMusicGroups.begin(); it != mMusicGroups.end();
             ++it) {
            // Groups are visited in ascending number and the search ends at the first match; the
            // same file name in a later group keeps its old entry.
            if (refreshIn(it->second)) {
                return;
            }
        }
        return;
    }
    std::map<unsigned int, MusicGroup>::iterator it = mMusicGroups.find(static_cast<unsigned int>(group));
    if (it != mMusicGroups.end()) {
        refreshIn(it->second);
    }
}

} // namespace Vostrel
