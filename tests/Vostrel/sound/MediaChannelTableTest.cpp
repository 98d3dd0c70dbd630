/*
 * Exercises the table that tracks the state and sound data of eight platform channels: 0 carries
 * music, 1 to 7 carry effects. Tests set channel states directly, call a table function or deliver
 * a media event, then compare the resulting states with the calls recorded by mFake. The table is
 * static, so the fixture resets it before each test. Forced failures from mFake show that a
 * channel's state, loop offset and retry count move only when the platform accepted the call.
 */
#include "SoundTestSupport.h"

#include "Vostrel/sound/MediaChannelTable.h"
#include "Vostrel/sound/SoundResource.h"

using namespace Vostrel;
using SoundTest::FakeSoundTest;

namespace {

SharedPtr<SoundResource> makeResource(uint32_t size, bool looped) {
    char* data = new char[size];
    for (uint32_t i = 0; i < size; ++i) {
        // The modulus 251 makes a chunk's first byte reveal its offset: 6144 % 251 is 120, while
        // offset 0 gives 0. With 256 both would give 0 and the chunk test could not tell them
        // apart.
        data[i] = static_cast<char>(i % 251);
    }
    return SharedPtr<SoundResource>(new SoundResource(data, size, looped));
}

class MediaChannelTableTest : public FakeSoundTest {
protected:
    void SetUp() override {
        FakeSoundTest::SetUp();
        MediaChannelTable::reset();
    }
    void setAll(ChannelState state) {
        // Starts at 1 because channel 0 belongs to the music and takes no part in the search for a
        // free effect channel.
        for (int ch = 1; ch < 8; ++ch) {
            _setChannelStatus(ch, state);
        }
    }
};

} // namespace

TEST_F(MediaChannelTableTest, FreeChannelSearchTakesTheFirstFreeOrPausedOneShot) {
    SharedPtr<SoundResource> loop = makeResource(100, true);
    struct Case {
        char const* what;
        ChannelState ch1;
        bool ch1Loops;
        ChannelState others;
        ChannelState ch5;
        int expected;
        int stops;
    } const cases[] = {
        {"all playing", ChannelState_Playing, false, ChannelState_Playing, ChannelState_Playing, -1, 0},
        {"paused one-shot wins over a later free channel", ChannelState_Paused, false, ChannelState_Playing,
         ChannelState_Free, 1, 1},
        {"paused loop is never taken", ChannelState_Paused, true, ChannelState_Playing, ChannelState_Playing,
         -1, 0},
        {"first free channel", ChannelState_Playing, false, ChannelState_Playing, ChannelState_Free, 5, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        MediaChannelTable::reset();
        mFake.clearCalls();
        // The order matters: the common state goes in first, then channels 1 and 5 are overwritten
        // with their own.
        setAll(c.others);
        _setChannelStatus(1, c.ch1);
        _setChannelStatus(5, c.ch5);
        // A channel counts as looping through the looped resource registered for it, so without
        // this step the paused channel 1 would be taken as a one-shot.
        if (c.ch1Loops) {
            _setChannelSoundResource(1, loop);
        }
        EXPECT_EQ(_getFreeChannel(), c.expected);
        // countCalls matches on the leading part of the recorded text, so the bare function name
        // covers every channel. Taking over a paused one-shot costs one stop, while a free channel
        // costs none.
        EXPECT_EQ(countCalls("TVKIT_MEDIA_Stop"), c.stops);
        if (c.stops) {
            EXPECT_EQ(calls().front(), "TVKIT_MEDIA_Stop(1)");
            EXPECT_EQ(_getChannelStatus(1), ChannelState_Free);
        }
    }
    // The search returns -1 when nothing is available, so the accessors must cope with it: they
    // report an invalid state, size 0 and a null buffer. The two calls that change state only have
    // to return.
    EXPECT_EQ(_getChannelStatus(-1), ChannelState_Invalid);
    EXPECT_EQ(_getChannelSoundBufferSize(-1), 0u);
    EXPECT_EQ(_getChannelSoundBuffer(-1), nullptr);
    _setChannelStatus(-1, ChannelState_Playing);
    _clearChannelSoundResource(-1);
}

TEST_F(MediaChannelTableTest, LoopIsFedInChunksThatWrapAtItsEnd) {
    SharedPtr<SoundResource> loop = makeResource(10000, true);
    _setChannelSoundResource(3, loop);
    ASSERT_EQ(playBufferOnChannel(3), 0);
    ASSERT_EQ(playBufferOnChannel(3), 0);
    // A failed send leaves the offset where it was.
    mFake.setResult("TVKIT_MEDIA_PlayBuffer", -1, 1);
    // The forced failure is limited to one call by the last argument of setResult, so the send
    // after this one succeeds again.
    EXPECT_EQ(playBufferOnChannel(3), -1);
    ASSERT_EQ(playBufferOnChannel(3), 0);
    ASSERT_EQ(playBufferOnChannel(3), 0);

    std::vector<tvkit::testing::Call> sent;
    for (tvkit::testing::Call const& c : mFake.calls()) {
        if (c.function == "TVKIT_MEDIA_PlayBuffer") {
            sent.push_back(c);
        }
    }
    ASSERT_EQ(sent.size(), 5u);
    // The 10000 bytes go out as 6144 and then 3856, after which the offset wraps to 0. The third
    // send is refused at offset 0, so the fourth repeats 6144 bytes from 0 and the fifth sends the
    // remaining 3856.
    size_t const sizes[] = {6144, 3856, 6144, 6144, 3856};
    size_t const offsets[] = {0, 6144, 0, 0, 6144};
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].args[0], 3);
        if (i == 2) {
            continue; // the refused send: only the call is recorded
        }
        ASSERT_EQ(sent[i].bytes.size(), sizes[i]);
        EXPECT_EQ(sent[i].bytes[0], static_cast<uint8_t>(offsets[i] % 251));
    }
    // Nothing registered: nothing sent.
    EXPECT_EQ(playBufferOnChannel(4), -1);
    EXPECT_EQ(playBufferOnChannel(-1), -1);
}

TEST_F(MediaChannelTableTest, PauseResumeAndStopAllTouchOnlyEffectChannelsAndKeepStateOnFailure) {
    _setChannelStatus(0, ChannelState_Playing);
    _setChannelStatus(1, ChannelState_Playing);
    _setChannelStatus(2, ChannelState_Playing);
    _setChannelStatus(4, ChannelState_Paused);

    mFake.setResult("TVKIT_MEDIA_Pause", -1, 1); // channel 1's pause fails
    s3eSoundPauseAllChannels();
    EXPECT_EQ(_getChannelStatus(1), ChannelState_Playing);
    EXPECT_EQ(_getChannelStatus(2), ChannelState_Paused);
    EXPECT_EQ(_getChannelStatus(0), ChannelState_Playing);
    // Two calls, for channels 1 and 2: channel 4 was already paused and channel 0 is left alone.
    // The single failure hits channel 1 because channels are visited in ascending order.
    EXPECT_EQ(countCalls("TVKIT_MEDIA_Pause"), 2);

    mFake.clearCalls();
    mFake.setResult("TVKIT_MEDIA_Resume", -1, 1); // channel 2's resume fails
    s3eSoundResumeAllChannels();
    EXPECT_EQ(_getChannelStatus(2), ChannelState_Paused);
    EXPECT_EQ(_getChannelStatus(4), ChannelState_Playing);
    // Channels 2 and 4 were the paused ones. The refused resume leaves 2 paused and does not keep
    // 4 from being resumed.
    EXPECT_EQ(countCalls("TVKIT_MEDIA_Resume"), 2);

    // Stop all: channel 1's stop fails and it keeps its state; the loop on 5 is forgotten,
    // so a late next-buffer event for it sends nothing.
    SharedPtr<SoundResource> loop = makeResource(8000, true);
    _setChannelStatus(5, ChannelState_Playing);
    _setChannelSoundResource(5, loop);
    mFake.clearCalls();
    mFake.setResult("TVKIT_MEDIA_Stop", -1, 1);
    s3eSoundStopAllChannels();
    // Stop goes to all seven effect channels whatever their state, so idle ones such as 3 count
    // too.
    EXPECT_EQ(countCalls("TVKIT_MEDIA_Stop"), 7);
    EXPECT_EQ(_getChannelStatus(1), ChannelState_Playing);
    for (int ch = 2; ch < 8; ++ch) {
        EXPECT_EQ(_getChannelStatus(ch), ChannelState_Free) << ch;
    }
    EXPECT_EQ(_getChannelStatus(0), ChannelState_Playing);
    EXPECT_EQ(_getChannelSoundBufferSize(5), 0u);
    EXPECT_EQ(_countChannelsHolding(loop.get()), 0);
    mFake.clearCalls();
    MediaChannelTable::onMediaEvent(5, TVKIT_CB_MSG_NEXT_BUFFER);
    EXPECT_TRUE(calls().empty());
}

TEST_F(MediaChannelTableTest, EventsFollowTheChannelRules) {
    SharedPtr<SoundResource> oneShot = makeResource(500, false);
    SharedPtr<SoundResource> loop = makeResource(9000, true);
    _setChannelStatus(2, ChannelState_Playing);
    _holdChannelSoundResource(2, oneShot);
    _setChannelStatus(3, ChannelState_Playing);
    _setChannelSoundResource(3, loop);
    _setChannelStatus(0, ChannelState_Playing);
    // One reference is the local pointer, the other is the channel's. Holding the data keeps it
    // alive while the platform plays from it.
    EXPECT_EQ(oneShot.getCount(), 2);

    MediaChannelTable::onMediaEvent(2, TVKIT_CB_MSG_ENDED);
    EXPECT_EQ(_getChannelStatus(2), ChannelState_Free);
    EXPECT_EQ(oneShot.getCount(), 1); // the channel let go of the data
    MediaChannelTable::onMediaEvent(6, TVKIT_CB_MSG_ENDED);
    EXPECT_EQ(_getChannelStatus(6), ChannelState_Free);
    // The end of the music does not free channel 0; this event leaves its state as it was.
    MediaChannelTable::onMediaEvent(0, TVKIT_CB_MSG_ENDED);
    EXPECT_EQ(_getChannelStatus(0), ChannelState_Playing);
    EXPECT_TRUE(calls().empty());

    // A playing loop that ran dry gets its next chunk and plays on; a paused one waits.
    MediaChannelTable::onMediaEvent(3, TVKIT_CB_MSG_ENDED);
    EXPECT_EQ(_getChannelStatus(3), ChannelState_Playing);
    EXPECT_EQ(calls(), std::vector<std::string>{"TVKIT_MEDIA_PlayBuffer(3, 6144 bytes)"});
    _setChannelStatus(3, ChannelState_Paused);
    MediaChannelTable::onMediaEvent(3, TVKIT_CB_MSG_ENDED);
    EXPECT_EQ(_getChannelStatus(3), ChannelState_Paused);
    _setChannelStatus(3, ChannelState_Playing);
    mFake.clearCalls();

    MediaChannelTable::onMediaEvent(3, TVKIT_CB_MSG_NEXT_BUFFER);
    MediaChannelTable::onMediaEvent(2, TVKIT_CB_MSG_NEXT_BUFFER);
    MediaChannelTable::onMediaEvent(0, TVKIT_CB_MSG_NEXT_BUFFER);
    MediaChannelTable::onMediaEvent(3, TVKIT_CB_MSG_STARTED);
    MediaChannelTable::onMediaEvent(3, 77);
    // Of the five events only the first sends data. The size 2856 is 9000 - 6144, the rest of the
    // loop after one chunk, which also shows that the ENDED event during the pause sent nothing
    // and left the offset alone.
    EXPECT_EQ(calls(), std::vector<std::string>{"TVKIT_MEDIA_PlayBuffer(3, 2856 bytes)"});

    // Channel numbers from outside are checked, never used as an index.
    mFake.clearCalls();
    // Valid channels are 0 to 7, so 8 is the first number past the end.
    for (int bad : {-1, 8, 1000, -77}) {
        MediaChannelTable::onMediaEvent(bad, TVKIT_CB_MSG_ENDED);
        MediaChannelTable::onMediaEvent(bad, TVKIT_CB_MSG_NEXT_BUFFER);
        MediaChannelTable::onMediaEvent(bad, TVKIT_CB_MSG_ERROR);
    }
    EXPECT_TRUE(calls().empty());
}

TEST_F(MediaChannelTableTest, MusicErrorsAreRetriedThreeTimesBetweenStarts) {
    // No music started: nothing to retry.
    MediaChannelTable::onMediaEvent(0, TVKIT_CB_MSG_ERROR);
    EXPECT_EQ(countCalls("TVKIT_MEDIA_PlayFile"), 0);

    _setCurrentMusicTrack("Tumbel/Audio/m.wav");
    for (int i = 0; i < 4; ++i) {
        MediaChannelTable::onMediaEvent(0, TVKIT_CB_MSG_ERROR);
    }
    // Each error first stops channel 0: once for the error before a track was set and four times
    // in the loop. Only three restarts follow, so the fourth error in the loop ends with the stop.
    EXPECT_EQ(countCalls("TVKIT_MEDIA_Stop(0)"), 5);
    EXPECT_EQ(countCalls("TVKIT_MEDIA_PlayFile(0, \"Tumbel/Audio/m.wav\", 0)"), 3);
    EXPECT_EQ(MediaChannelTable::musicRetryCount(), 3);

    // A successful start clears the count, so a later run of errors gets three retries again.
    MediaChannelTable::onMediaEvent(0, TVKIT_CB_MSG_STARTED);
    EXPECT_EQ(MediaChannelTable::musicRetryCount(), 0);

    // A stop that fails: no restart, the count stays.
    mFake.clearCalls();
    mFake.setResult("TVKIT_MEDIA_Stop", -1, 1);
    MediaChannelTable::onMediaEvent(0, TVKIT_CB_MSG_ERROR);
    EXPECT_EQ(countCalls("TVKIT_MEDIA_PlayFile"), 0);
    EXPECT_EQ(MediaChannelTable::musicRetryCount(), 0);
    // A restart the platform refuses does not count.
    mFake.setResult("TVKIT_MEDIA_PlayFile", -1, 1);
    MediaChannelTable::onMediaEvent(0, TVKIT_CB_MSG_ERROR);
    EXPECT_EQ(MediaChannelTable::musicRetryCount(), 0);
    // Errors on effect channels change nothing.
    mFake.clearCalls();
    MediaChannelTable::onMediaEvent(4, TVKIT_CB_MSG_ERROR);
    EXPECT_TRUE(calls().empty());
}

TEST_F(MediaChannelTableTest, EveryStartTellsTheHookBeforeThePlatformIsAsked) {
    std::vector<std::string> seen;
    MediaChannelTable::hooks().channelStarting = [&](TVKIT_CHANNEL channel) {
        // The text records how many platform calls existed when the hook ran. A hook called after
        // the send would give "1 after 1 calls".
        seen.push_back(std::to_string(channel) + " after " + std::to_string(calls().size()) + " calls");
    };
    SharedPtr<SoundResource> oneShot = makeResource(500, false);
    SharedPtr<SoundEffectInstance> effect(
        new SoundEffectInstance(oneShot, SoundEffectInstance::CGT_Sound, 1.0f, "", false));
    effect->play(1.0f);
    EXPECT_EQ(calls(), std::vector<std::string>{"TVKIT_MEDIA_PlayBuffer(1, 500 bytes)"});
    _beginChannelStart(-1); // no channel: nobody is told
    // The lambda refers to the local vector, so it is removed before the test ends. The single
    // entry in seen also shows that channel -1 was not reported.
    MediaChannelTable::hooks() = MediaChannelTable::Hooks();
    EXPECT_EQ(seen, std::vector<std::string>{"1 after 0 calls"});
    effect->stop();
}
