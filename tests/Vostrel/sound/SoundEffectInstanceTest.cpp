/*
 * Checks how a single sound instance drives its channel, against a recording fake of the media
 * layer on which nothing ends by itself. Instances are built directly around zero-filled buffers,
 * bypassing the sound list, and end or next-buffer events are fed to the channel table by hand. An
 * instance's state follows from the channel it started on, so the tests compare three things: the
 * instance, the table and the recorded platform calls. The call record is cleared before a step
 * whose calls are to be compared as a whole.
 */
#include "SoundTestSupport.h"

#include "Vostrel/sound/SoundEffectInstance.h"

using namespace Vostrel;
using SoundTest::FakeSoundTest;

namespace {

typedef SharedPtr<SoundEffectInstance> InstancePtr;

// The content is all zeros, since the tests look only at sizes. The array is handed to the
// resource and must not be deleted here.
SharedPtr<SoundResource> makeResource(uint32_t size, bool looped = false) {
    char* data = new char[size]();
    return SharedPtr<SoundResource>(new SoundResource(data, size, looped));
}

// ownedLoop ties the sound to the instance: volume 0 does not stop it, and destroying the instance
// does. It is independent of the resource's own looped flag, so tests can combine the two freely.
InstancePtr makeInstance(SharedPtr<SoundResource> const& resource, bool ownedLoop = false) {
    return InstancePtr(
        new SoundEffectInstance(resource, SoundEffectInstance::CGT_Sound, 1.0f, std::string(), ownedLoop));
}

class SoundEffectInstanceTest : public FakeSoundTest {
protected:
    void SetUp() override {
        FakeSoundTest::SetUp();
        sm(); // a fresh manager resets the channel table
    }
};

} // namespace

TEST_F(SoundEffectInstanceTest, PlayPauseResumeStopFollowTheChannel) {
    InstancePtr a = makeInstance(makeResource(1000));
    EXPECT_EQ(a->getState(), SoundEffectInstance::ES_Stopped);

    a->play(1.0f);
    // Sounds are given channels from 1 upwards, and data that does not loop goes out in one piece.
    EXPECT_EQ(calls(), std::vector<std::string>{"TVKIT_MEDIA_PlayBuffer(1, 1000 bytes)"});
    EXPECT_EQ(a->getState(), SoundEffectInstance::ES_Playing);
    a->play(0.3f); // already playing: not restarted
    EXPECT_EQ(countCalls("TVKIT_MEDIA_PlayBuffer"), 1);

    a->pause();
    a->pause();
    EXPECT_EQ(a->getState(), SoundEffectInstance::ES_Paused);
    a->resume();
    EXPECT_EQ(a->getState(), SoundEffectInstance::ES_Playing);
    // Two pause() calls made one platform call: pausing what is already paused does nothing
    // further.
    EXPECT_EQ(countCalls("TVKIT_MEDIA_Pause(1)"), 1);
    EXPECT_EQ(countCalls("TVKIT_MEDIA_Resume(1)"), 1);

    // A failed platform pause leaves it playing.
    mFake.setResult("TVKIT_MEDIA_Pause", -1, 1);
    a->pause();
    EXPECT_EQ(a->getState(), SoundEffectInstance::ES_Playing);

    a->play(0.0f); // volume 0 stops an ordinary instance
    EXPECT_EQ(a->getState(), SoundEffectInstance::ES_Stopped);
    EXPECT_EQ(a->getChannel(), -1);
    EXPECT_EQ(_getChannelStatus(1), ChannelState_Free);
    mFake.clearCalls();
    // On a stopped instance, muted play, pause and stop all end before the platform is reached.
    a->play(0.0f);
    a->pause();
    a->stop();
    EXPECT_TRUE(calls().empty());

    a->resume(); // a stopped instance starts from the beginning
    EXPECT_EQ(calls(), std::vector<std::string>{"TVKIT_MEDIA_PlayBuffer(1, 1000 bytes)"});

    // While the sound volume is 0 nothing starts.
    a->stop();
    mFake.clearCalls();
    // The manager's volume blocks a start even though the instance itself asks for 1.0. This holds
    // for resume() too, as that would start a stopped instance afresh.
    sm()->setSoundVolume(0.0f);
    a->play(1.0f);
    a->resume();
    EXPECT_EQ(countCalls("TVKIT_MEDIA_PlayBuffer"), 0);
}

TEST_F(SoundEffectInstanceTest, WithoutDataNoChannelIsEverTaken) {
    InstancePtr none = makeInstance(SharedPtr<SoundResource>());
    InstancePtr empty = makeInstance(SharedPtr<SoundResource>(new SoundResource(nullptr, 0, true)));
    // Covers both forms of having nothing to play: no resource at all, and a resource without
    // bytes. The second is marked as looping, so the chunk feeding must cope with size 0 as well.
    for (InstancePtr const& i : {none, empty}) {
        i->play(1.0f);
        i->resume();
        i->pause();
        i->stop();
        EXPECT_EQ(i->getState(), SoundEffectInstance::ES_Stopped);
        EXPECT_EQ(i->getChannel(), -1);
    }
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(none->getDuration(), 0.0f);
    EXPECT_EQ(empty->getDuration(), 0.0f);
}

TEST_F(SoundEffectInstanceTest, DurationIsSizeOverBytesPerSecond) {
    struct Case {
        uint32_t size;
        unsigned int bytesPerSecond;
        float seconds;
    } const cases[] = {{32000, 16000, 2.0f}, {32000, 0, 2.0f}, {8000, 16000, 0.5f}, {44100, 44100, 1.0f}};
    // A rate of 0 falls back to 16000, so 32000 bytes last 2 s in both of the first two cases
    // instead of dividing by zero.
    for (Case const& c : cases) {
        SoundManager::teardown();
        // init() cannot read this list, yet the rate passed to it is kept, which is all the
        // duration needs.
        sm()->init("/no/such/list.xml", c.bytesPerSecond);
        EXPECT_FLOAT_EQ(makeInstance(makeResource(c.size))->getDuration(), c.seconds) << c.size;
    }
}

TEST_F(SoundEffectInstanceTest, AnOldInstanceNeverControlsANewerSoundOnItsFormerChannel) {
    InstancePtr a = makeInstance(makeResource(100), true);
    InstancePtr b = makeInstance(makeResource(200));
    a->play(1.0f);
    ASSERT_EQ(a->getChannel(), 1);
    // Plays the part of the platform callback: the table frees channel 1, while the instance is
    // not told directly.
    MediaChannelTable::onMediaEvent(1, TVKIT_CB_MSG_ENDED);
    EXPECT_EQ(a->getState(), SoundEffectInstance::ES_Stopped);

    b->play(1.0f);
    ASSERT_EQ(b->getChannel(), 1);
    mFake.clearCalls();
    // Channel 1 is playing again, but for b. The channel number alone is not enough for an
    // instance to decide that a sound is its own.
    EXPECT_EQ(a->getState(), SoundEffectInstance::ES_Stopped);
    a->stop();
    a->pause();
    a.reset(); // an owned loop's destruction stops only its own start
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(b->getState(), SoundEffectInstance::ES_Playing);
}

TEST_F(SoundEffectInstanceTest, AnEndedOneShotPlaysAgainOnItsOwnChannel) {
    InstancePtr first = makeInstance(makeResource(100));
    InstancePtr second = makeInstance(makeResource(100));
    InstancePtr third = makeInstance(makeResource(100));
    first->play(1.0f);
    second->play(1.0f);
    third->play(1.0f);
    // The three sounds hold channels 1, 2 and 3, so a replay that simply took the lowest free
    // channel would land on 1.
    ASSERT_EQ(third->getChannel(), 3);
    MediaChannelTable::onMediaEvent(3, TVKIT_CB_MSG_ENDED);
    first->stop(); // channel 1 is free now, but third keeps its own
    mFake.clearCalls();
    third->play(1.0f);
    EXPECT_EQ(calls(), std::vector<std::string>{"TVKIT_MEDIA_PlayBuffer(3, 100 bytes)"});
}

TEST_F(SoundEffectInstanceTest, LoopsAreFedAndOwnedLoopsStopWhenReleased) {
    InstancePtr loop = makeInstance(makeResource(10000, true), true);
    loop->play(0.0f); // an owned loop ignores volume 0
    EXPECT_EQ(calls(), std::vector<std::string>{"TVKIT_MEDIA_PlayBuffer(1, 6144 bytes)"});
    // The table records the whole sound, not the 6144-byte chunk, since it has to cut the
    // following chunks from it.
    EXPECT_EQ(_getChannelSoundBufferSize(1), 10000u);
    MediaChannelTable::onMediaEvent(1, TVKIT_CB_MSG_NEXT_BUFFER);
    // The rest of the first round: 10000 - 6144 = 3856 bytes.
    EXPECT_EQ(calls().back(), "TVKIT_MEDIA_PlayBuffer(1, 3856 bytes)");

    InstancePtr plain = makeInstance(makeResource(300));
    plain->play(1.0f);
    mFake.clearCalls();
    plain.reset(); // an ordinary instance leaves its sound playing
    EXPECT_TRUE(calls().empty());
    // The plain sound got channel 2 because the loop still holds 1.
    EXPECT_EQ(_getChannelStatus(2), ChannelState_Playing);

    loop.reset();
    EXPECT_EQ(calls(), std::vector<std::string>{"TVKIT_MEDIA_Stop(1)"});
    EXPECT_EQ(_getChannelStatus(1), ChannelState_Free);
    EXPECT_EQ(_getChannelSoundBufferSize(1), 0u);

    // A first chunk the platform refuses gives the channel back.
    InstancePtr refused = makeInstance(makeResource(7000, true), true);
    mFake.setResult("TVKIT_MEDIA_PlayBuffer", -1, 1);
    refused->play(1.0f);
    // The channel is taken before the platform is asked, so a refusal has to undo both the
    // instance's channel and the table's buffer entry.
    EXPECT_EQ(refused->getChannel(), -1);
    EXPECT_EQ(_getChannelStatus(1), ChannelState_Free);
    EXPECT_EQ(_getChannelSoundBufferSize(1), 0u);
}

TEST_F(SoundEffectInstanceTest, AFullTableLeavesTheInstanceWithoutChannel) {
    std::vector<InstancePtr> playing;
    // Seven sounds fill channels 1 to 7; channel 0 is the music's and is not lent to a sound.
    for (int i = 0; i < 7; ++i) {
        playing.push_back(makeInstance(makeResource(50)));
        playing.back()->play(1.0f);
    }
    InstancePtr late = makeInstance(makeResource(50));
    late->play(1.0f);
    EXPECT_EQ(late->getChannel(), -1);
    EXPECT_EQ(late->getState(), SoundEffectInstance::ES_Stopped);
    EXPECT_FALSE(SoundManager::canPlaySound());
    // A paused one-shot is given up for a new sound.
    playing[1]->pause();
    late->play(1.0f);
    // Channels were handed out in order, so playing[1] had channel 2. It now reports itself
    // stopped although that channel plays, because the sound there belongs to late.
    EXPECT_EQ(late->getChannel(), 2);
    EXPECT_EQ(playing[1]->getState(), SoundEffectInstance::ES_Stopped);
}
