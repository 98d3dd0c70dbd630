/*
 * Plays one sound on one platform channel and keeps the shared channel table in step with the
 * platform. play() drops the cases with nothing to do, then _initChannel() lets go of the channel
 * still held, finds a free one, marks it playing, records its start number and hands over the
 * data. stop, pause and resume go through getState(), which reads the table only while that start
 * number is still current. Table entries are written before the platform call and changed back
 * when it answers with a non-zero result.
 */
#include "Vostrel/sound/SoundEffectInstance.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/sound/MediaChannelTable.h"
#include "Vostrel/sound/SoundManager.h"

namespace Vostrel {

namespace {
constexpr float kDefaultBytesPerSecond = 16000.0f;
}

SoundEffectInstance::SoundEffectInstance(SharedPtr<SoundResource> resource, ChannelGroupType group,
                                         float baseVolume, std::string const& subtitleKey, bool stopOnDestroy)
    : mResource(resource), mPlayMode(stopOnDestroy ? 2 : 1), mChannel(-1), mChannelGroup(group),
      mBaseVolume(baseVolume), mSubtitleKey(subtitleKey), mChannelGeneration(0) {}

SoundEffectInstance::~SoundEffectInstance() {
    // Only mode 2 stops its channel here; an ordinary sound plays on after its instance has gone,
    // which a one-shot play relies on.
    if (mChannel != -1 && mPlayMode == 2) {
        mPlayMode = 1;
        stop();
    }
}

bool SoundEffectInstance::_ownsChannel() const {
    // 0 is the value set by the constructor, before any start, so it is ruled out first and cannot
    // match a table entry that also reads 0.
    return mChannel != -1 && mChannelGeneration != 0 && _getChannelGeneration(mChannel) == mChannelGeneration;
}

SoundEffectInstance::EffectState SoundEffectInstance::getState() const {
    if (mChannel == -1 || !_ownsChannel()) {
        return ES_Stopped;
    }
    switch (_getChannelStatus(mChannel)) {
    case ChannelState_Playing:
        return ES_Playing;
    case ChannelState_Paused:
        return ES_Paused;
    default:
        return ES_Stopped;
    }
}

void SoundEffectInstance::play(float volume) {
    if (SoundManager::getInstancePtr()->getSoundVolume() == 0.0f) {
        return;
    }
    if (!mResource || !mResource->hasData()) {
        return;
    }
    if (volume == 0.0f && mPlayMode != 2) {
        stop();
        return;
    }
    // A paused sound passes this test: _initChannel() stops it and starts it again from the
    // beginning, while resume() continues it.
    if (getState() == ES_Playing) {
        return;
    }
    _initChannel();
}

void SoundEffectInstance::_initChannel() {
    if (!mResource || !mResource->hasData()) {
        return;
    }
    // stop() clears mChannel only when it succeeds. A sound that ended by itself, or a refused
    // stop, leaves mChannel set, and the channel is then used again if its start number is still
    // ours.
    if (mChannel != -1) {
        stop();
    }
    // A channel started again by someone else since is not ours to reuse.
    if (mChannel != -1 && !_ownsChannel()) {
        mChannel = -1;
    }
    if (mChannel == -1) {
        mChannel = _getFreeChannel();
        if (mChannel == -1) {
            return;
        }
    }
    TVKIT_CHANNEL channel = mChannel;
    _clearChannelSoundResource(channel);
    _setChannelStatus(channel, ChannelState_Playing);
    // The new start number makes an earlier instance that used this channel read as stopped from
    // here on.
    mChannelGeneration = _beginChannelStart(channel);

    if (mResource->isLooped()) {
        // playBufferOnChannel() is given only the channel, so the resource has to be in the table
        // before the call.
        _setChannelSoundResource(channel, mResource);
        if (playBufferOnChannel(channel) != 0) {
            Logger::printf("Vostrel-Sound", 4, "the platform refused the looping sound on channel %d\n",
                           channel);
            _setChannelStatus(channel, ChannelState_Free);
            _clearChannelSoundResource(channel);
            mChannel = -1;
        }
        return;
    }
    _holdChannelSoundResource(channel, mResource);
    if (TVKIT_MEDIA_PlayBuffer(channel, mResource->getData(), mResource->getSize()) != 0) {
        Logger::printf("Vostrel-Sound", 4, "the platform refused the sound on channel %d\n", channel);
        _setChannelStatus(channel, ChannelState_Free);
        _clearChannelSoundResource(channel);
        mChannel = -1;
    }
}

void SoundEffectInstance::stop() {
    if (mChannel == -1) {
        return;
    }
    if (getState() == ES_Stopped) {
        return;
    }
    ChannelState previous = _getChannelStatus(mChannel);
    _setChannelStatus(mChannel, ChannelState_Free);
    if (TVKIT_MEDIA_Stop(mChannel) != 0) {
        // The old state returns and mChannel is kept, so a later stop() can try again.
        _setChannelStatus(mChannel, previous);
        return;
    }
    _clearChannelSoundResource(mChannel);
    mChannel = -1;
}

void SoundEffectInstance::pause() {
    if (mChannel == -1 || getState() != ES_Playing) {
        return;
    }
    _setChannelStatus(mChannel, ChannelState_Paused);
    if (TVKIT_MEDIA_Pause(mChannel) != 0) {
        _setChannelStatus(mChannel, ChannelState_Playing);
    }
}

void SoundEffectInstance::resume() {
    if (mChannel != -1 && getState() == ES_Paused) {
        _setChannelStatus(mChannel, ChannelState_Playing);
        if (TVKIT_MEDIA_Resume(mChannel) != 0) {
            _setChannelStatus(mChannel, ChannelState_Paused);
        }
        return;
    }
    play(1.0f);
}

float SoundEffectInstance::getDuration() const {
    float bytesPerSecond = static_cast<float>(SoundManager::getInstancePtr()->getBytesPerSecond());
    if (bytesPerSecond == 0.0f) {
        bytesPerSecond = kDefaultBytesPerSecond;
    }
    if (!mResource) {
        return 0.0f;
    }
    // At 16000 bytes per second, a resource of 40000 bytes gives 2.5 seconds.
    return static_cast<float>(static_cast<int32_t>(mResource->getSize())) / bytesPerSecond;
}

void SoundEffectInstance::setVolume(float /*volume*/) {}
void SoundEffectInstance::setPitch(float /*pitch*/) {}
void SoundEffectInstance::setPosition(Vector2 const& /*position*/) {}
void SoundEffectInstance::setPosition(float /*x*/, float /*y*/, float /*z*/) {}
void SoundEffectInstance::setPlaybackPosition(float /*seconds*/) {}
void SoundEffectInstance::setPlaybackPosition(unsigned int /*sample*/) {}
void SoundEffectInstance::saveToWAV(std::string const& /*path*/, unsigned int /*start*/, long /*length*/) {}
void SoundEffectInstance::_writeWavHeader(std::FILE* /*file*/, int /*length*/) {}

unsigned int SoundEffectInstance::getData(unsigned int /*start*/, unsigned int /*count*/,
                                          unsigned char* /*out*/) const {
    return 0;
}

} // namespace Vostrel
