#pragma once

// The sound layer's view of the platform's eight media channels: channel 0 streams music
// (and the port's videos), channels 1 to 7 play effects handed over as byte buffers. For
// each channel the table remembers what the sound layer believes it does (free, playing,
// paused), the looping data it feeds, and who started it last; it also keeps the path of
// the music file last started on channel 0.
//
// Threading: every function here runs on the main thread. The platform reports media
// events on its own thread; the port queues them and hands each one to
// MediaChannelTable::onMediaEvent from the main thread, so the table needs no lock.
//
// Lifetime of sound data: the table holds a shared reference to the resource that a
// channel plays (one-shot or loop) from the start until the channel is stopped, taken
// over, or reported ended, so the sound manager may free a group while its sound still
// plays. Looping data is never copied: chunks are views into the resource's bytes.

#include "Vostrel/core/SharedPtr.h"
#include "platform/tvkit/tvkit.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Vostrel {

class SoundResource;

// The state of one channel. 3 is the answer for the channel -1 (and any number outside
// 0..7); it is never stored.
enum ChannelState : int32_t {
    ChannelState_Free = 0,
    ChannelState_Playing = 1,
    ChannelState_Paused = 2,
    ChannelState_Invalid = 3,
};

// Looping data goes to the platform in chunks of at most this many bytes.
constexpr uint32_t kSoundChunkBytes = 6144;
// Restarts of a failing music stream allowed between two started events of channel 0.
constexpr int kMaxMusicRetries = 3;

// Accessors. The channel -1 (and any other number outside 0..7) reads as state 3, no data
// and size 0; setters and clearing ignore it.
ChannelState _getChannelStatus(TVKIT_CHANNEL channel);
void _setChannelStatus(TVKIT_CHANNEL channel, ChannelState state);
unsigned char const* _getChannelSoundBuffer(TVKIT_CHANNEL channel);
uint32_t _getChannelSoundBufferSize(TVKIT_CHANNEL channel);
// Drops the looping registration (data, size, offset) and the channel's hold on the
// resource it played.
void _clearChannelSoundResource(TVKIT_CHANNEL channel);
// Registers a looping resource for the channel (data, size, offset 0) and holds it.
void _setChannelSoundResource(TVKIT_CHANNEL channel, SharedPtr<SoundResource> const& resource);
// Holds a one-shot resource for as long as the channel plays it (no looping registration).
void _holdChannelSoundResource(TVKIT_CHANNEL channel, SharedPtr<SoundResource> const& resource);

// How many channels hold the resource right now (a playing sound's data stays alive
// while a channel plays it, but that does not make it "in use" for freeing a group).
int _countChannelsHolding(SoundResource const* resource);

// Every start of a channel gets a new number, so that whoever started it can tell later
// whether the channel still plays its sound or someone else's. 0 is never handed out.
// Called before the platform is asked to play; it also tells the channel-starting hook.
uint32_t _beginChannelStart(TVKIT_CHANNEL channel);
uint32_t _getChannelGeneration(TVKIT_CHANNEL channel);

void _setCurrentMusicTrack(std::string const& path);
// Empty when no music was started.
std::string const& _getCurrentMusicTrack();

// The first effect channel (1 to 7) that is free, or that holds a paused one-shot sound,
// which is stopped and taken over; -1 when none qualifies. A paused loop is never taken.
TVKIT_CHANNEL _getFreeChannel();

// Sends the channel's next chunk of looping data: 0 sent, -1 failed (offset unchanged).
int playBufferOnChannel(TVKIT_CHANNEL channel);

// Effect channels 1 to 7 only; the music functions drive channel 0. A failed platform call
// restores the channel's previous state.
void s3eSoundPauseAllChannels();
void s3eSoundResumeAllChannels();
// Also clears every looping registration, so a late next-buffer event for a stopped loop
// sends nothing.
void s3eSoundStopAllChannels();

// The trace hook of the channel layer; prints nothing.
void sound_debug_print(char const* format, ...);

namespace MediaChannelTable {

// What the table tells the layer above it (the port fills it in).
struct Hooks {
    // A new sound is about to start on the channel: whoever holds platform events that were
    // not handed to onMediaEvent yet drops those of this channel, as they belong to what
    // played there before (the platform's events carry no start number).
    std::function<void(TVKIT_CHANNEL)> channelStarting;
};
Hooks& hooks();

// Every channel free, no looping data, nothing held, music path and retry count cleared.
// The sound manager's constructor calls it.
void reset();

// Applies one platform media event (1 ended, 2 started, 3 next buffer, 0xF000 error) to the
// table. Main thread only: the port calls it for every event it queued on the platform's
// thread, except while a platform video plays on channel 0 (the port handles those events
// itself). Channel numbers outside 0..7 are logged and ignored.
//   ended on 1..7:        a one-shot channel that is not free becomes free; a playing loop
//                         that ran dry (its feed came too late) gets its next chunk, so it
//                         plays again; a paused loop stays as it is
//   started on 0:         the music retry count goes back to 0
//   next buffer on 1..7:  a looping channel gets its next chunk
//   error on 0:           TVKIT_MEDIA_Stop(0); when that succeeds, a music path is known and
//                         fewer than three retries were made, the path is played again
//   anything else:        nothing
void onMediaEvent(TVKIT_CHANNEL channel, TVKIT_CB_MSG event);

// Music restarts since channel 0 last reported started.
int musicRetryCount();

} // namespace MediaChannelTable

} // namespace Vostrel
