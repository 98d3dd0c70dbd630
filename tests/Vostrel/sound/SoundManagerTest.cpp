/*
 * Exercises the sound manager from reading the XML list through loading, playing, freeing and
 * refreshing sounds, on real files in a scratch folder and a fake media layer. The list only
 * registers sounds; their data is read on request, except for groups kept in memory, and requests
 * are answered through callbacks with instances that share the loaded data. A recording handler
 * counts reads per path and can hold them back, which shows when data is reused and what happens
 * while a read is under way. Tests call init() themselves, so that they can put files or handlers
 * in place first.
 */
#include "SoundTestSupport.h"
#include "Vostrel/app/EngineHooks.h"

#include <cmath>

using namespace Vostrel;
using SoundTest::FakeSoundTest;
using SoundTest::InstanceCatcher;
using SoundTest::makeWav;
using SoundTest::RecordingHandler;
using SoundTest::writeFile;

namespace {

typedef SharedPtr<SoundEffectInstance> InstancePtr;

// Besides usable entries it holds a missing file, attributes with misleading values, refused
// paths, an unknown element with a group inside, and mappings of which one has an unknown
// language. The tests depend on the order too: the folder mappings stand after the groups on
// purpose.
char const* const kList = R"(<?xml version="1.0"?>
<SoundList>
  <Group id="140">
    <Sound filename="/Tumbel/Audio/a.wav"/>
    <Sound filename="/Tumbel/Audio/missing.wav"/>
    <Sound filename="/Tumbel/Audio/b.wav" volume="0.5"/>
  </Group>
  <Group id="7" loop="true"><Sound filename="/Tumbel/Audio/loop.wav"/></Group>
  <Group id="6" loop="no"><Sound filename="/Tumbel/Audio/a.wav"/></Group>
  <Group id="8" alwaysInMemory="false" isVO="no"><Sound filename="/Tumbel/Audio/VO/line.wav"/></Group>
  <Group id="9"><Sound filename="/Tumbel/Audio/none.wav"/></Group>
  <Group id="10"><Sound filename="http://x/y.wav"/><Sound filename="/Tumbel/../up.wav"/><Sound/></Group>
  <Group id="11" isVO=""><Sound filename="/Tumbel/Audio/VO/l2.wav"/><Sound filename="/Tumbel/Audio/VO/l3.wav"/></Group>
  <Junk><Group id="99"><Sound filename="/Tumbel/Audio/a.wav"/></Group></Junk>
  <Music>
    <Group id="0"><Track filename="/Tumbel/Audio/m0.wav"/><Track filename="/Tumbel/Audio/gone.ogg"/></Group>
  </Music>
  <FolderMappings>
    <Mapping language="GERMAN" folder="xx"/>
    <Mapping language="german" folder="de"/>
    <Mapping language="KLINGON" folder="kl"/>
  </FolderMappings>
</SoundList>
)";

// The sample counts all differ, so both a byte comparison and the size in a recorded call tell
// which file was used.
std::string const kA = makeWav(16000, 100, 1);
std::string const kB = makeWav(16000, 200, 2);
std::string const kLoop = makeWav(16000, 5000, 3);
std::string const kLine = makeWav(16000, 300, 4);
std::string const kL2 = makeWav(16000, 310, 5);
std::string const kL2de = makeWav(16000, 320, 6);
std::string const kL3 = makeWav(16000, 330, 7);

class SoundManagerTest : public FakeSoundTest {
protected:
    // missing.wav, none.wav and gone.ogg are named in the list but not written here. init() is
    // left to each test.
    void SetUp() override {
        FakeSoundTest::SetUp();
        writeFile("Tumbel/Audio/sounds.xml", kList);
        writeFile("Tumbel/Audio/a.wav", kA);
        writeFile("Tumbel/Audio/b.wav", kB);
        writeFile("Tumbel/Audio/loop.wav", kLoop);
        writeFile("Tumbel/Audio/VO/line.wav", kLine);
        writeFile("Tumbel/Audio/VO/l2.wav", kL2);
        writeFile("Tumbel/Audio/VO/de/l2.wav", kL2de);
        writeFile("Tumbel/Audio/VO/l3.wav", kL3);
        writeFile("Tumbel/Audio/m0.wav", kA);
    }

    bool init() { return sm()->init("/Tumbel/Audio/sounds.xml", 16000); }

    // at() throws for an unknown id, so a wrong id fails the test instead of passing as an empty
    // group.
    SoundManager::SoundGroup const& group(unsigned int id) { return sm()->getSoundGroups().at(id); }
    SoundManager::SoundInfo const& sound(unsigned int id, size_t index) {
        return group(id).mSounds.at(index);
    }
    // Gives an empty string for a null resource and for one without data alike. Tests that must
    // tell these apart look at the resource itself.
    std::string dataOf(SharedPtr<SoundResource> const& r) {
        return r && r->hasData() ? std::string(r->mData, r->mSize) : std::string();
    }
};

// A mark to find in the callback's user properties, showing which request an answer belongs to.
PropertyList tagged(char const* tag) {
    PropertyList list;
    list.setValueForKey("tag", Property(tag));
    return list;
}

} // namespace

TEST_F(SoundManagerTest, ReadsTheSoundList) {
    // Created before init(), so that reads made while the list is parsed are counted too.
    RecordingHandler reads;
    ASSERT_TRUE(init());

    // A missing file takes no index: the sounds after it move down.
    ASSERT_EQ(sm()->soundCountForGroup(140), 2);
    EXPECT_EQ(sound(140, 0).mFilename, "/Tumbel/Audio/a.wav");
    EXPECT_EQ(sound(140, 1).mFilename, "/Tumbel/Audio/b.wav");
    EXPECT_FLOAT_EQ(sound(140, 0).mBaseVolume, 1.0f);
    EXPECT_FLOAT_EQ(sound(140, 1).mBaseVolume, 0.5f);
    // Missing files are remembered apart from the playable ones, which lets refreshSound() take
    // them in once they have been downloaded.
    ASSERT_EQ(group(140).mMissingSounds.size(), 1u);
    EXPECT_EQ(group(140).mMissingSounds[0].mFilename, "/Tumbel/Audio/missing.wav");
    // Registered only: an ordinary sound's data is not read by init().
    EXPECT_FALSE(sound(140, 0).isLoaded());
    EXPECT_TRUE(sound(7, 0).mLoop);
    // Unlike alwaysInMemory and isVO, loop is judged by its value, so "no" does mean no loop.
    EXPECT_FALSE(sound(6, 0).mLoop);

    // Presence alone counts for alwaysInMemory and isVO; the group is loaded at once, from
    // the plain path because the folder mappings come later in the file.
    EXPECT_EQ(sm()->getAlwaysInMemoryGroups(), std::set<unsigned int>{8});
    EXPECT_TRUE(sound(8, 0).mVoice);
    EXPECT_EQ(dataOf(sound(8, 0).mResource), kLine);
    EXPECT_EQ(reads.readsOf("/Tumbel/Audio/VO/line.wav"), 1);
    EXPECT_EQ(reads.readsOf("/Tumbel/Audio/VO/de/line.wav"), 0);
    EXPECT_TRUE(sound(11, 0).mVoice);

    // Groups whose files are all missing or refused exist with no sounds; other elements,
    // and groups inside them, are skipped.
    EXPECT_EQ(sm()->soundCountForGroup(9), 0);
    // A web address, a path that leaves the content folder and an entry without file name are
    // dropped outright. They do not even count as missing, so no later refresh can bring them in.
    EXPECT_EQ(group(10).mSounds.size() + group(10).mMissingSounds.size(), 0u);
    EXPECT_EQ(sm()->getSoundGroups().count(99), 0u);
    EXPECT_EQ(sm()->soundCountForGroup(12345), 0);

    auto const& music = sm()->getMusicGroups().at(0);
    // Music paths are stored without the list's leading slash, while sound file names keep it.
    EXPECT_EQ(music.mTracks, std::vector<std::string>{"Tumbel/Audio/m0.wav"});
    EXPECT_EQ(music.mMissingTracks.size(), 1u);
    // -1 stands for no track chosen yet.
    EXPECT_EQ(music.mCurrentTrack, -1);

    // Of three mappings one entry is left: GERMAN leads to "de" and not to "xx", and the unknown
    // language adds nothing.
    std::map<Language, std::string> folders{{GERMAN, "de"}};
    EXPECT_EQ(sm()->getLanguageFolders(), folders);

    // A second init adds every sound and track again.
    ASSERT_TRUE(init());
    // Two sounds became four, so init() is not repeatable on the same manager; call teardown()
    // first for a clean reload.
    EXPECT_EQ(sm()->soundCountForGroup(140), 4);
    EXPECT_EQ(sm()->getMusicGroups().at(0).mTracks.size(), 2u);
}

TEST_F(SoundManagerTest, InitReportsAListItCannotUse) {
    // Well-formed XML with a valid group, but under the wrong root element, so it has to be
    // refused for its root alone.
    writeFile("Tumbel/Audio/other.xml",
              "<Sounds><Group id=\"1\"><Sound filename=\"/Tumbel/Audio/a.wav\"/></Group></Sounds>");
    writeFile("Tumbel/Audio/broken.xml", "<SoundList><Group id=\"1\">");
    writeFile("Tumbel/Audio/empty.xml", "");
    for (char const* path :
         {"/Tumbel/Audio/nothing.xml", "/Tumbel/Audio/other.xml", "/Tumbel/Audio/broken.xml",
          "/Tumbel/Audio/empty.xml", "/Tumbel/../sounds.xml"}) {
        SCOPED_TRACE(path);
        // Each path gets a new manager, so groups left by one case cannot hide or cause a failure
        // in the next.
        SoundManager::teardown();
        EXPECT_FALSE(sm()->init(path, 16000));
        EXPECT_TRUE(sm()->getSoundGroups().empty());
        // Two of these files do name a group 1. The -1 shows that nothing of a refused list is
        // kept, not even the part before the break.
        EXPECT_EQ(sm()->playSoundFromGroup(1, 1.0f, 1.0f), -1);
    }
}

TEST_F(SoundManagerTest, LanguageFolderIsTriedFirstWithFallbackToThePlainFile) {
    ASSERT_TRUE(init());
    // Set after init(): the language folder is chosen when a file is read, not when the list is.
    TextManager::mCurrentLanguage = GERMAN;
    RecordingHandler reads;
    InstanceCatcher got;
    sm()->newSoundSpecific(11, 0, got.callback(), PropertyList());
    sm()->newSoundSpecific(11, 1, got.callback(), PropertyList());
    // The last argument marks the file as voice, which is what makes the language folder apply to
    // a file requested by path.
    sm()->getSoundFile("/Tumbel/Audio/VO/l3.wav", got.fileCallback(), PropertyList(), true);
    ASSERT_EQ(got.instances.size(), 3u);
    EXPECT_EQ(dataOf(got.instances[0]->getResource()), kL2de);
    EXPECT_EQ(dataOf(got.instances[1]->getResource()), kL3);
    EXPECT_EQ(dataOf(got.instances[2]->getResource()), kL3);
    EXPECT_EQ(reads.readsOf("/Tumbel/Audio/VO/de/l2.wav"), 1);
    EXPECT_EQ(reads.readsOf("/Tumbel/Audio/VO/l2.wav"), 0);
    // Two reads of l3, one for the group's sound and one for the request by path: the two routes
    // keep their data separately. Both miss in "de" and then read the plain file.
    EXPECT_EQ(reads.readsOf("/Tumbel/Audio/VO/de/l3.wav"), 2);
    EXPECT_EQ(reads.readsOf("/Tumbel/Audio/VO/l3.wav"), 2);
    EXPECT_EQ(got.instances[0]->getChannelGroup(), SoundEffectInstance::CGT_Voice);

    // Without a folder for the current language only the plain path is read.
    TextManager::mCurrentLanguage = ITALIAN;
    // Forcing is needed because got still holds instances of this group. Without it the German
    // data would stay loaded and the next request would read nothing.
    sm()->freeGroup(11, true);
    reads.mReads.clear();
    sm()->newSoundSpecific(11, 0, got.callback(), PropertyList());
    EXPECT_EQ(dataOf(got.last()->getResource()), kL2);
    EXPECT_EQ(reads.readsOf("/Tumbel/Audio/VO/l2.wav"), 1);
    EXPECT_EQ(reads.readsOf("/Tumbel/Audio/VO/de/l2.wav"), 0);
}

TEST_F(SoundManagerTest, RequestsForOneUnloadedSoundShareOneRead) {
    ASSERT_TRUE(init());
    RecordingHandler reads;
    // Holds the reads open until release(), so the following requests all arrive while the first
    // is still under way.
    reads.mHold = true;
    InstanceCatcher got;
    sm()->newSoundSpecific(140, 1, got.callback(), tagged("first"));
    sm()->newSoundSpecific(140, 1, got.callback(), tagged("second"));
    // A request without callback is legal: it counts as pending and ends without an answer.
    sm()->newSoundSpecific(140, 1, SharedPtr<Callback>(), PropertyList());
    sm()->getSoundFile("/Tumbel/Audio/a.wav", got.fileCallback(), tagged("file1"), false);
    sm()->getSoundFile("/Tumbel/Audio/a.wav", got.fileCallback(), tagged("file2"), false);
    EXPECT_EQ(reads.readsOf("/Tumbel/Audio/b.wav"), 1);
    EXPECT_EQ(reads.readsOf("/Tumbel/Audio/a.wav"), 1);
    EXPECT_EQ(sm()->pendingGroupLoadCount(), 3u);
    EXPECT_EQ(sm()->pendingFileLoadCount(), 2u);
    EXPECT_TRUE(got.instances.empty());

    reads.release();
    // Five requests but four answers, as one had no callback. Those waiting on the same file are
    // answered in the order they were made.
    EXPECT_EQ(got.userTags, (std::vector<std::string>{"first", "second", "file1", "file2"}));
    ASSERT_EQ(got.instances.size(), 4u);
    // Each request gets an instance of its own, so callers can play and stop independently, while
    // the loaded bytes exist once.
    EXPECT_NE(got.instances[0].get(), got.instances[1].get());
    EXPECT_EQ(got.instances[0]->getResource().get(), got.instances[1]->getResource().get());
    EXPECT_EQ(dataOf(got.instances[0]->getResource()), kB);
    EXPECT_EQ(dataOf(got.instances[2]->getResource()), kA);
    EXPECT_EQ(sm()->pendingGroupLoadCount(), 0u);
    EXPECT_EQ(sm()->pendingFileLoadCount(), 0u);

    // Loaded now: no further read. A file read by path again keeps one entry.
    sm()->newSoundSpecific(140, 1, got.callback(), PropertyList());
    EXPECT_EQ(reads.readsOf("/Tumbel/Audio/b.wav"), 1);
    sm()->getSoundFile("/Tumbel/Audio/a.wav", got.fileCallback(), PropertyList(), false);
    EXPECT_EQ(sm()->getDirectSounds().size(), 1u);
}

TEST_F(SoundManagerTest, RequestsAreAnsweredEvenWithoutSoundData) {
    ASSERT_TRUE(init());
    InstanceCatcher got;

    // A read that completes after its group was removed still answers its requests.
    RecordingHandler reads;
    reads.mHold = true;
    sm()->newSoundSpecific(140, 0, got.callback(), tagged("waiting"));
    // The group's entry is gone by the time the read completes, so the completion must not rely on
    // it. The caller still gets an instance, only without a resource.
    sm()->removeGroup(140);
    reads.release();
    ASSERT_EQ(got.instances.size(), 1u);
    EXPECT_EQ(got.userTags[0], "waiting");
    EXPECT_TRUE(got.last()->getResource().isNull());
    EXPECT_EQ(got.last()->getState(), SoundEffectInstance::ES_Stopped);
    EXPECT_EQ(sm()->pendingGroupLoadCount(), 0u);

    // A declared group whose files are all missing answers with a silent instance.
    EXPECT_EQ(sm()->newSoundFromGroup(9, got.callback(), PropertyList()), -1);
    ASSERT_EQ(got.instances.size(), 2u);
    EXPECT_EQ(got.last()->getState(), SoundEffectInstance::ES_Stopped);
    // An instance without data accepts play() and stays stopped, so callers need no special case
    // for it.
    got.last()->play(1.0f);
    EXPECT_EQ(got.last()->getState(), SoundEffectInstance::ES_Stopped);
    EXPECT_EQ(sm()->playSoundFromGroup(9, 1.0f, 1.0f), -1);
    // An unregistered group answers nothing.
    EXPECT_EQ(sm()->newSoundFromGroup(4242, got.callback(), PropertyList()), -1);
    // The count is unchanged: for an unknown group the callback is never called, so a caller must
    // go by the returned -1.
    EXPECT_EQ(got.instances.size(), 2u);

    // A listed file that cannot be read gives data-less instances; a file by path that
    // cannot be read gives an instance without resource and no entry.
    std::filesystem::remove("Tumbel/Audio/loop.wav");
    sm()->newSoundSpecific(7, 0, got.callback(), PropertyList());
    // isLoaded() holds although the file was gone, so it does not promise playable data; hasData()
    // tells that.
    EXPECT_TRUE(sound(7, 0).isLoaded());
    EXPECT_FALSE(got.last()->getResource()->hasData());
    sm()->getSoundFile("/Tumbel/Audio/nope.wav", got.fileCallback(), PropertyList(), true);
    EXPECT_TRUE(got.last()->getResource().isNull());
    EXPECT_TRUE(sm()->getDirectSounds().empty());
    EXPECT_TRUE(calls().empty());
}

TEST_F(SoundManagerTest, OneShotsPlayAndLoopingGroupsBehaveAlike) {
    ASSERT_TRUE(init());
    int index = sm()->playSoundFromGroup(140, 1.0f, 1.0f);
    EXPECT_TRUE(index == 0 || index == 1);
    // The pick is random, so the expected size follows from the returned index: 244 bytes for
    // sound 0, 444 for sound 1.
    std::string const& expected = index == 0 ? kA : kB;
    EXPECT_EQ(calls(), std::vector<std::string>{"TVKIT_MEDIA_PlayBuffer(1, " +
                                                std::to_string(expected.size()) + " bytes)"});
    EXPECT_EQ(_getChannelStatus(1), ChannelState_Playing);
    sm()->playSoundSpecific(140, 1, 0.7f);
    EXPECT_EQ(_getChannelStatus(2), ChannelState_Playing);
    EXPECT_EQ(sm()->playSoundFromGroup(4242, 1.0f, 1.0f), -1);

    // A looping sound played as a one-shot would have no owner: it does not start, whether
    // its data had to be read first or not.
    mFake.clearCalls();
    // The chosen index comes back even though nothing starts, so a result of 0 or more does not
    // prove that a sound is playing.
    EXPECT_EQ(sm()->playSoundFromGroup(7, 1.0f, 1.0f), 0);
    EXPECT_TRUE(sound(7, 0).isLoaded());
    EXPECT_EQ(sm()->playSoundFromGroup(7, 1.0f, 1.0f), 0);
    EXPECT_TRUE(calls().empty());

    // Instances of a looping sound own their loop either way.
    InstanceCatcher got;
    // Unloads the sound so that the first request below has to read it and the second finds it
    // loaded.
    sm()->freeGroup(7, true);
    sm()->newSoundSpecific(7, 0, got.callback(), PropertyList());
    sm()->newSoundSpecific(7, 0, got.callback(), PropertyList());
    ASSERT_EQ(got.instances.size(), 2u);
    EXPECT_EQ(got.instances[0]->getPlayMode(), 2);
    EXPECT_EQ(got.instances[1]->getPlayMode(), 2);
    got.instances[1]->play(1.0f);
    EXPECT_EQ(got.instances[1]->getState(), SoundEffectInstance::ES_Playing);
    got.instances.clear();
    // Only the second instance was playing, so there is one stop. It is for channel 3, since the
    // two one-shots from above still occupy 1 and 2.
    EXPECT_EQ(calls().back(), "TVKIT_MEDIA_Stop(3)");

    // A sound volume of 0 keeps one-shots from starting.
    mFake.clearCalls();
    sm()->setSoundVolume(0.0f);
    sm()->playSoundSpecific(140, 0, 1.0f, 1.0f);
    EXPECT_TRUE(calls().empty());
}

TEST_F(SoundManagerTest, FreeingKeepsWhatIsInUse) {
    ASSERT_TRUE(init());
    InstanceCatcher got;
    sm()->newSoundSpecific(140, 0, got.callback(), PropertyList());
    sm()->newSoundSpecific(140, 1, got.callback(), PropertyList());
    // Leaves sound 1 unheld while sound 0 is still held. Freeing works on the whole group, so the
    // one held sound keeps both loaded.
    got.instances.pop_back();
    sm()->freeGroup(140, false); // sound 0 is still held: nothing is freed
    EXPECT_TRUE(sound(140, 0).isLoaded());
    EXPECT_TRUE(sound(140, 1).isLoaded());

    // A channel that plays the data keeps it alive, but does not keep the group loaded.
    got.instances[0]->play(1.0f);
    // A raw pointer on purpose: a shared one would count as another holder and keep the group
    // loaded. It serves only for comparison and is not dereferenced here.
    SoundResource const* playing = got.instances[0]->getResource().get();
    got.instances.clear();
    connectEngineHooks(); // as the game does at start
    ScreenManager::hooks().soundOptimize(false);
    EXPECT_FALSE(sound(140, 0).isLoaded());
    EXPECT_FALSE(sound(140, 1).isLoaded());
    // The group has let go of the data, and the channel still playing it keeps it valid until the
    // end event.
    EXPECT_EQ(_countChannelsHolding(playing), 1);
    MediaChannelTable::onMediaEvent(1, TVKIT_CB_MSG_ENDED);
    EXPECT_EQ(_countChannelsHolding(playing), 0);

    // Always-in-memory groups go only when forced.
    sm()->freeGroup(8, false);
    sm()->optimize(false);
    EXPECT_TRUE(sound(8, 0).isLoaded());
    sm()->freeGroup(8, true);
    EXPECT_FALSE(sound(8, 0).isLoaded());
    // An unknown group id is simply ignored.
    sm()->freeGroup(4242, false);

    // Files read by path: data nobody holds is released, the entries stay.
    sm()->getSoundFile("/Tumbel/Audio/a.wav", got.fileCallback(), PropertyList(), false);
    sm()->getSoundFile("/Tumbel/Audio/b.wav", got.fileCallback(), PropertyList(), false);
    // The list was emptied earlier, so the first instance is the one for a.wav. Only b.wav remains
    // held.
    got.instances.erase(got.instances.begin());
    sm()->optimize(false);
    // The entry for a.wav stays without its data, so the indices of the others do not move.
    ASSERT_EQ(sm()->getDirectSounds().size(), 2u);
    EXPECT_FALSE(sm()->getDirectSounds()[0].isLoaded());
    EXPECT_TRUE(sm()->getDirectSounds()[1].isLoaded());

    // Goes further than freeing: it removes the entries themselves, even though got still holds an
    // instance of b.wav.
    sm()->unloadAllSounds();
    EXPECT_TRUE(sm()->getSoundGroups().empty());
    EXPECT_TRUE(sm()->getAlwaysInMemoryGroups().empty());
    EXPECT_TRUE(sm()->getDirectSounds().empty());
}

TEST_F(SoundManagerTest, VolumesListingAndPausing) {
    struct Case {
        float in;
        float out;
    } const cases[] = {{1.7f, 1.0f}, {-2.0f, 0.0f}, {0.3f, 0.3f}, {std::nanf(""), 0.0f}};
    // Values outside 0 to 1 are clamped. NaN has its own case because it compares false with
    // everything, so a clamp made of plain comparisons could let it through.
    for (Case const& c : cases) {
        sm()->setSoundVolume(c.in);
        sm()->setMusicVolume(c.in);
        sm()->setVoiceVolume(c.in);
        EXPECT_FLOAT_EQ(sm()->getSoundVolume(), c.out);
        EXPECT_FLOAT_EQ(sm()->getMusicVolume(), c.out);
        EXPECT_FLOAT_EQ(sm()->getVoiceVolume(), c.out);
    }

    ASSERT_TRUE(init());
    // The text is the index in the group, a dash and the file name. An index that is negative or
    // past the end gives an empty string.
    EXPECT_EQ(sm()->getFilenameForSoundInGroup(140, 1), "1 - /Tumbel/Audio/b.wav");
    EXPECT_EQ(sm()->getFilenameForSoundInGroup(140, 5), "");
    EXPECT_EQ(sm()->getFilenameForSoundInGroup(140, -1), "");
    // Group 9 knows only a missing file, which has no index.
    EXPECT_EQ(sm()->getFilenameForSoundInGroup(9, 0), "");

    sm()->setSoundVolume(1.0f);
    sm()->playSoundSpecific(140, 0, 1.0f, 1.0f);
    sm()->setSoundsPaused(true);
    EXPECT_EQ(_getChannelStatus(1), ChannelState_Paused);
    sm()->setSoundsPaused(false);
    EXPECT_EQ(_getChannelStatus(1), ChannelState_Playing);
    sm()->setSoundVolume(0.0f);
    sm()->setSoundsPaused(false); // muted: pausing wins
    EXPECT_EQ(_getChannelStatus(1), ChannelState_Paused);
    sm()->setSoundVolume(1.0f);
    // Raising the volume is not relied on to resume anything; the unpause call after it sets the
    // channel playing again.
    sm()->setAllPaused(false);
    EXPECT_EQ(_getChannelStatus(1), ChannelState_Playing);
    sm()->stopAllSoundChannels();
    EXPECT_EQ(_getChannelStatus(1), ChannelState_Free);
}

TEST_F(SoundManagerTest, DownloadedSoundsAreTakenIn) {
    ASSERT_TRUE(init());
    // Written only after init(), so the list has already filed this sound as missing.
    writeFile("Tumbel/Audio/missing.wav", kB);
    RecordingHandler reads;
    connectEngineHooks(); // as the game does at start
    // With -1 for the group, the file name alone has to lead to group 140.
    ZipUtilities::mRefreshHooks.refreshSound("/Tumbel/Audio/missing.wav", true, -1);
    ASSERT_EQ(sm()->soundCountForGroup(140), 3);
    // Appended at the end instead of at its place in the list, so sounds 0 and 1 keep the indices
    // that callers may already use.
    EXPECT_EQ(sound(140, 2).mFilename, "/Tumbel/Audio/missing.wav");
    EXPECT_EQ(dataOf(sound(140, 2).mResource), kB);
    EXPECT_TRUE(group(140).mMissingSounds.empty());

    // A listed sound is read again; a file name no group lists, or one that leaves the
    // content folder, changes nothing.
    sm()->refreshSound("/Tumbel/Audio/b.wav", false, 140);
    EXPECT_EQ(reads.readsOf("/Tumbel/Audio/b.wav"), 1);
    // The file exists and group 140 lists it, but group 9 does not, so naming that group causes no
    // read.
    sm()->refreshSound("/Tumbel/Audio/b.wav", false, 9);
    sm()->refreshSound("/Tumbel/Audio/zzz.wav", true, -1);
    sm()->refreshSound("/Tumbel/Audio/../../b.wav", true, -1);
    EXPECT_EQ(reads.readsOf("/Tumbel/Audio/b.wav"), 1);
    EXPECT_EQ(sm()->soundCountForGroup(140), 3);
}

TEST_F(SoundManagerTest, VoiceLinesGetTheirSubtitleKeys) {
    TextManager::mSubtitles[ENGLISH_NTSC]["line"] = TextManager::SubtitleInfo("Hello", "Tobb");
    ASSERT_TRUE(init());
    sm()->initDefaultSubtitleText();
    // The key is the file name without folder and extension, and is set only for a voice sound
    // that has a subtitle under that name. The next two lack one or the other: l2 has no subtitle,
    // and a is no voice.
    EXPECT_EQ(sound(8, 0).mSubtitleKey, "line");
    EXPECT_EQ(sound(11, 0).mSubtitleKey, "");
    EXPECT_EQ(sound(140, 0).mSubtitleKey, "");

    InstanceCatcher got;
    sm()->newSoundSpecific(8, 0, got.callback(), PropertyList());
    EXPECT_EQ(got.last()->getSubtitleKey(), "line");
    sm()->getSoundFile("/Tumbel/Audio/VO/line.wav", got.fileCallback(), PropertyList(), true);
    // A file requested by path gets its key only when the request marks it as voice; the same file
    // without the mark has none.
    EXPECT_EQ(got.last()->getSubtitleKey(), "line");
    sm()->getSoundFile("/Tumbel/Audio/VO/line.wav", got.fileCallback(), PropertyList(), false);
    EXPECT_EQ(got.last()->getSubtitleKey(), "");

    std::vector<std::pair<std::string, float>> shown;
    // Copies the key and the time out during the call instead of keeping the pointer it is given.
    struct Display {
        std::vector<std::pair<std::string, float>>* out;
        void show(void* data) {
            auto* r = static_cast<SoundManager::SubtitleDisplayParameters*>(data);
            out->push_back({r->mSubtitleKey, r->mSeconds});
        }
    } display{&shown};
    // No display is set yet, so this call is dropped. It is not delivered later either, which is
    // why only the 2.5 s entry is expected.
    sm()->subtitlePlayed("line", 1.0f);
    sm()->setSubtitleDisplayCallback(CreateMemberCallbackPtr(display, &Display::show));
    sm()->subtitlePlayed("line", 2.5f);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "line");
    EXPECT_FLOAT_EQ(shown[0].second, 2.5f);
}
