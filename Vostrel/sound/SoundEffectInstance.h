#pragma once

#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/sound/SoundResource.h"

#include <cstdio>
#include <string>

namespace Vostrel {

// One playable use of a sound resource, made by the sound manager and held by callers as
// SharedPtr<SoundEffectInstance>. It takes an effect channel when it plays and gives it
// back when it stops. The platform's channels have no volume, pitch or position control,
// so those operations do nothing.
//
// An instance owns one start of one channel: it remembers the channel and the start
// number the channel table gave it. Once the channel has been started again by anyone
// else, the instance reads as stopped and its stop, pause and resume leave that channel
// alone.
class SoundEffectInstance {
public:
    enum ChannelGroupType { CGT_Music = 0, CGT_Sound = 1, CGT_Voice = 2 };
    enum EffectState { ES_Playing = 0, ES_Paused = 1, ES_Stopped = 2 };

    // stopOnDestroy makes an owned loop (mode 2): destroying the instance stops its
    // channel, and play(0) does not stop it.
    SoundEffectInstance(SharedPtr<SoundResource> resource, ChannelGroupType group, float baseVolume,
                        std::string const& subtitleKey, bool stopOnDestroy);
    virtual ~SoundEffectInstance();

    // Starts the sound unless it already plays; a volume of 0 stops it instead (mode 1).
    // Any other volume plays at full volume. Nothing happens while the sound manager's
    // sound volume is 0, or when there is no data to play.
    void play(float volume);
    void pause();
    // Continues a paused sound, or plays a stopped one from the start.
    void resume();
    void stop();
    EffectState getState() const;
    // Seconds: the resource's size (header included) over the sound manager's bytes per
    // second (16000 when that is 0); 0 without a resource.
    float getDuration() const;

    // No effect on this platform.
    void setVolume(float volume);
    void setPitch(float pitch);
    void setPosition(Vector2 const& position);
    void setPosition(float x, float y, float z);
    void setPlaybackPosition(float seconds);
    void setPlaybackPosition(unsigned int sample);
    void saveToWAV(std::string const& path, unsigned int start, long length);
    void _writeWavHeader(std::FILE* file, int length);
    float getPlaybackPosition() const { return 0.0f; }
    unsigned int getLength() const { return 0; }
    unsigned int getData(unsigned int start, unsigned int count, unsigned char* out) const;
    // The sound list's base volume (not applied).
    float getVolume() const { return mBaseVolume; }

    SharedPtr<SoundResource> const& getResource() const { return mResource; }
    int getPlayMode() const { return mPlayMode; }
    int getChannel() const { return mChannel; }
    ChannelGroupType getChannelGroup() const { return mChannelGroup; }
    float getBaseVolume() const { return mBaseVolume; }
    std::string const& getSubtitleKey() const { return mSubtitleKey; }

    void _initChannel();

    SharedPtr<SoundResource> mResource;
    // 1 ordinary, 2 owned loop.
    int mPlayMode;
    // The channel the instance last played on; -1 none.
    int mChannel;
    ChannelGroupType mChannelGroup;
    float mBaseVolume;
    std::string mSubtitleKey;
    // The channel table's start number of mChannel when this instance started it.
    uint32_t mChannelGeneration;

private:
    SoundEffectInstance(SoundEffectInstance const&) = delete;
    SoundEffectInstance& operator=(SoundEffectInstance const&) = delete;

    // True while mChannel still carries the start this instance made.
    bool _ownsChannel() const;
};

} // namespace Vostrel
