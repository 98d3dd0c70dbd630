/*
 * Keeps the books on the media channels in parallel arrays indexed by channel number and feeds
 * looping sounds to the platform chunk by chunk. A non-zero _channelSoundBufferSize is what marks
 * a loop; a one-shot has a held resource but size 0, and both onMediaEvent and _getFreeChannel
 * branch on that. After a start has been numbered by _beginChannelStart, onMediaEvent carries the
 * channel on: it sends further chunks, frees finished one-shots and restarts failing music.
 */
#include "Vostrel/sound/MediaChannelTable.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/sound/SoundResource.h"

namespace Vostrel {

namespace {

constexpr int kChannelCount = TVKIT_CHANNEL_COUNT;
constexpr TVKIT_CHANNEL kFirstEffectChannel = TVKIT_CHANNEL_FIRST_EFFECT;
char const* const kTag = "Vostrel-Sound";

ChannelState _channelStatus[kChannelCount];
TVKIT_CHANNEL _channels[kChannelCount] = {0, 1, 2, 3, 4, 5, 6, 7};
unsigned char const* _channelSoundBuffer[kChannelCount];
uint32_t _channelSoundBufferSize[kChannelCount];
uint32_t offsets[kChannelCount];
// What each channel plays, kept alive until the channel is stopped, taken over or ended.
SharedPtr<SoundResource> _channelHeldResource[kChannelCount];
// The start each channel is on (0: none since the last reset).
uint32_t _channelGeneration[kChannelCount];
// Handed out on every start; never reset, so an instance from before a reset never
// matches a later start.
uint32_t _nextGeneration = 1;

std::string _currentMusicTrackFile;
int _musicRetryCount = 0;

// Lets the -1 that _getFreeChannel may return pass through the accessors without indexing the
// arrays.
bool validChannel(TVKIT_CHANNEL channel) {
    return channel >= 0 && channel < kChannelCount;
}

} // namespace

ChannelState _getChannelStatus(TVKIT_CHANNEL channel) {
    return validChannel(channel) ? _channelStatus[channel] : ChannelState_Invalid;
}

void _setChannelStatus(TVKIT_CHANNEL channel, ChannelState state) {
    if (validChannel(channel)) {
        _channelStatus[channel] = state;
    }
}

unsigned char const* _getChannelSoundBuffer(TVKIT_CHANNEL channel) {
    return validChannel(channel) ? _channelSoundBuffer[channel] : nullptr;
}

uint32_t _getChannelSoundBufferSize(TVKIT_CHANNEL channel) {
    return validChannel(channel) ? _channelSoundBufferSize[channel] : 0;
}

void _clearChannelSoundResource(TVKIT_CHANNEL channel) {
    if (!validChannel(channel)) {
        return;
    }
    _channelSoundBuffer[channel] = nullptr;
    _channelSoundBufferSize[channel] = 0;
    offsets[channel] = 0;
    _channelHeldResource[channel].reset();
}

void _setChannelSoundResource(TVKIT_CHANNEL channel, SharedPtr<SoundResource> const& resource) {
    if (!validChannel(channel)) {
        return;
    }
    _channelHeldResource[channel] = resource;
    // A resource without data is still held but registered with size 0, which the rest of the
    // table reads as a one-shot.
    bool usable = resource && resource->hasData();
    _channelSoundBuffer[channel] = usable ? resource->getData() : nullptr;
    _channelSoundBufferSize[channel] = usable ? resource->getSize() : 0;
    offsets[channel] = 0;
}

// Leaves any looping registration in place. On a channel that last ran a loop,
// _clearChannelSoundResource has to be called first: the old size would still mark a loop, and the
// old data pointer could outlive its resource. Calling it afterwards would drop the new hold.
void _holdChannelSoundResource(TVKIT_CHANNEL channel, SharedPtr<SoundResource> const& resource) {
    if (validChannel(channel)) {
        _channelHeldResource[channel] = resource;
    }
}

int _countChannelsHolding(SoundResource const* resource) {
    // Without this check a null would match every channel that holds nothing.
    if (!resource) {
        return 0;
    }
    int count = 0;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (_channelHeldResource[ch].get() == resource) {
            ++count;
        }
    }
    return count;
}

uint32_t _beginChannelStart(TVKIT_CHANNEL channel) {
    if (!validChannel(channel)) {
        return 0;
    }
    uint32_t generation = _nextGeneration++;
    // After 0xFFFFFFFF the counter wraps to 0, the value for no start, so it moves on to 1.
    if (_nextGeneration == 0) {
        _nextGeneration = 1;
    }
    // Stored before the hook runs, so a hook that asks for the channel's generation gets the new
    // one.
    _channelGeneration[channel] = generation;
    if (MediaChannelTable::hooks().channelStarting) {
        MediaChannelTable::hooks().channelStarting(channel);
    }
    return generation;
}

uint32_t _getChannelGeneration(TVKIT_CHANNEL channel) {
    return validChannel(channel) ? _channelGeneration[channel] : 0;
}

void _setCurrentMusicTrack(std::string const& path) {
    _currentMusicTrackFile = path;
}

std::string const& _getCurrentMusicTrack() {
    return _currentMusicTrackFile;
}

// The lowest matching channel wins, so a paused one-shot on channel 2 is given up even when
// channel 5 is free. The result is not marked as taken: until the caller sets its status, another
// call can return the same channel.
TVKIT_CHANNEL _getFreeChannel() {
    for (TVKIT_CHANNEL ch = kFirstEffectChannel; ch < kChannelCount; ++ch) {
        ChannelState state = _channelStatus[ch];
        if (state == ChannelState_Free) {
            return ch;
        }
        if ((state == ChannelState_Paused || state == ChannelState_Invalid) &&
            _channelSoundBufferSize[ch] == 0) {
            // A paused one-shot: its sound is given up for the new one.
            TVKIT_MEDIA_Stop(_channels[ch]);
            _channelStatus[ch] = ChannelState_Free;
            _clearChannelSoundResource(ch);
            return ch;
        }
    }
    return -1;
}

int playBufferOnChannel(TVKIT_CHANNEL channel) {
    if (!validChannel(channel)) {
        return -1;
    }
    uint32_t size = _channelSoundBufferSize[channel];
    unsigned char const* data = _channelSoundBuffer[channel];
    if (size == 0 || !data) {
        return -1;
    }
    uint32_t offset = offsets[channel];
    if (offset >= size) {
        offset = 0;
    }
    // The last chunk is cut at the end of the data and does not wrap: 15000 bytes go out as 6144,
    // 6144 and 2712, and the offset then returns to 0.
    uint32_t chunk = size - offset < kSoundChunkBytes ? size - offset : kSoundChunkBytes;
    if (TVKIT_MEDIA_PlayBuffer(_channels[channel], data + offset, chunk) != 0) {
        return -1;
    }
    // The offset moves on only after the platform has accepted the chunk, so after a failure the
    // next call sends the same bytes.
    offset += chunk;
    offsets[channel] = offset >= size ? 0 : offset;
    return 0;
}

void s3eSoundPauseAllChannels() {
    for (TVKIT_CHANNEL ch = kFirstEffectChannel; ch < kChannelCount; ++ch) {
        if (_channelStatus[ch] != ChannelState_Playing) {
            continue;
        }
        _channelStatus[ch] = ChannelState_Paused;
        if (TVKIT_MEDIA_Pause(_channels[ch]) != 0) {
            _channelStatus[ch] = ChannelState_Playing;
        }
    }
}

void s3eSoundResumeAllChannels() {
    for (TVKIT_CHANNEL ch = kFirstEffectChannel; ch < kChannelCount; ++ch) {
        if (_channelStatus[ch] != ChannelState_Paused) {
            continue;
        }
        _channelStatus[ch] = ChannelState_Playing;
        if (TVKIT_MEDIA_Resume(_channels[ch]) != 0) {
            _channelStatus[ch] = ChannelState_Paused;
        }
    }
}

void s3eSoundStopAllChannels() {
    for (TVKIT_CHANNEL ch = kFirstEffectChannel; ch < kChannelCount; ++ch) {
        ChannelState previous = _channelStatus[ch];
        _channelStatus[ch] = ChannelState_Free;
        if (TVKIT_MEDIA_Stop(_channels[ch]) != 0) {
            // After a failed stop the platform may still be reading the sound, so its data and the
            // hold on it stay as well.
            _channelStatus[ch] = previous;
            continue;
        }
        _clearChannelSoundResource(ch);
    }
}

void sound_debug_print(char const* /*format*/, ...) {}

namespace MediaChannelTable {

// The function-local static is built on first use, so hooks can be installed even during the
// static initialisation of other units.
Hooks& hooks() {
    static Hooks sHooks;
    return sHooks;
}

// Changes the table alone and makes no platform call, so a channel that is still sounding would be
// listed as free afterwards. Installed hooks stay in place.
void reset() {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        _channelStatus[ch] = ChannelState_Free;
        _channels[ch] = ch;
        _channelGeneration[ch] = 0;
        _clearChannelSoundResource(ch);
    }
    _currentMusicTrackFile.clear();
    _musicRetryCount = 0;
}

void onMediaEvent(TVKIT_CHANNEL channel, TVKIT_CB_MSG event) {
    if (!validChannel(channel)) {
        Logger::printf(kTag, 4, "media event %u for channel %d ignored: no such channel\n", event, channel);
        return;
    }
    ChannelState state = _channelStatus[channel];
    uint32_t loopSize = _channelSoundBufferSize[channel];
    sound_debug_print("\n[%s], received message : %d, for channel : %d in state: %d and size: %u",
                      "onMediaEvent", event, channel, state, loopSize);
    bool effect = channel != TVKIT_CHANNEL_MUSIC;
    switch (event) {
    case TVKIT_CB_MSG_ENDED:
        if (effect && state != ChannelState_Free && loopSize == 0) {
            _channelStatus[channel] = ChannelState_Free;
            _clearChannelSoundResource(channel);
        } else if (effect && state == ChannelState_Playing && loopSize != 0) {
            // A loop whose next chunk came too late has drained; without a new chunk it
            // would stay silent while the table calls it playing.
            playBufferOnChannel(channel);
        }
        break;
    case TVKIT_CB_MSG_STARTED:
        if (!effect) {
            _musicRetryCount = 0;
        }
        break;
    case TVKIT_CB_MSG_NEXT_BUFFER:
        if (effect && loopSize != 0) {
            playBufferOnChannel(channel);
        }
        break;
    case TVKIT_CB_MSG_ERROR:
        if (effect) {
            break;
        }
        sound_debug_print("Error signal received for music\n");
        if (TVKIT_MEDIA_Stop(TVKIT_CHANNEL_MUSIC) != 0) {
            break;
        }
        // The stream is already stopped here, so leaving now means silence. After three accepted
        // retries with no started event between them, the fourth error finds the count at 3 and
        // ends here.
        if (_currentMusicTrackFile.empty() || _musicRetryCount >= kMaxMusicRetries) {
            break;
        }
        if (TVKIT_MEDIA_PlayFile(TVKIT_CHANNEL_MUSIC, _currentMusicTrackFile.c_str(), 0) == 0) {
            sound_debug_print("Retrying to play music file: %s\n", _currentMusicTrackFile.c_str());
            // A retry counts only when the platform accepted the file; after a refusal nothing
            // more is tried until another error event arrives.
            ++_musicRetryCount;
        }
        break;
    default:
        break;
    }
}

int musicRetryCount() {
    return _musicRetryCount;
}

} // namespace MediaChannelTable

} // namespace Vostrel
