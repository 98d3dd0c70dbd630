// The voice-over controller over a voice-line table built here, with voice files in a
// scratch folder and the stand-in's fake platform under the sound manager.
#include "game/settings/VoiceController.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/settings/GameSettings.h"
#include "tests/Vostrel/core/DatabaseTestSupport.h"
#include "tests/Vostrel/sound/SoundTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

using Tumbel::GameSettings;
using Tumbel::VoiceController;
using Vostrel::SharedPtr;
using Vostrel::SoundEffectInstance;

namespace {

// One row of the VoiceInfo table. The pointers marked below as nullable become SQL NULL through
// quoted(). Animation has no field here, so each inserted row takes that column's default.
struct Line {
    int id;
    char const* filename;
    char const* character;
    char const* lineType;
    char const* location; // null: NULL
    char const* nextLine; // null: NULL
    int isReply;
    int appearFromPack;
    float nextLineDelay;
};

// Several rows exist for one case in the tests. Rows 8, 9 and 10 carry a path where a plain file
// name belongs, row 11 is in the table but gets no file in SetUp, row 7 needs level pack 5, and
// row 6 is a reply, reached through the NextLine of row 5. The ID also sets the length of the
// voice file, so IDs must stay distinct.
Line const kLines[] = {
    {1, "intro_a", "Tumbel", "LevelIntro", nullptr, nullptr, 0, 0, 0.0f},
    {2, "intro_b", "Bramp", "LevelIntro", nullptr, nullptr, 0, 0, 0.0f},
    {3, "intro_lemons", "Tumbel", "LevelIntro", "LEVEL_LEMONS_01", nullptr, 0, 0, 0.0f},
    {4, "fail_a", "Bramp", "LevelFail", nullptr, nullptr, 0, 0, 0.0f},
    {5, "win_a", "Tumbel", "LevelWin", nullptr, "win_reply", 0, 0, 0.3f},
    {6, "win_reply", "Bramp", "LevelWin", nullptr, nullptr, 1, 0, 0.0f},
    {7, "win_late", "Tumbel", "LevelWin", nullptr, nullptr, 0, 5, 0.0f},
    {8, "../Data/tobbs", "Tumbel", "IdleBark", "DOTS", nullptr, 0, 0, 0.0f},
    {9, "a/b", "Tumbel", "IdleBark", "SLASH", nullptr, 0, 0, 0.0f},
    {10, "idle_a", "Tumbel", "IdleBark", "BAD_REPLY", "../Data/tobbs", 0, 0, 0.0f},
    {11, "missing_line", "Tumbel", "IdleBark", "MISSING", nullptr, 0, 0, 0.0f},
    {12, "idle_b", "Bramp", "IdleBark", nullptr, nullptr, 0, 0, 0.0f},
};
const int kEventLines = 17; // LevelEvent lines "event_1".."event_17", IDs 101..117

// Adds the quotes but escapes nothing, so a text in kLines that contains a single quote would
// break the SQL.
std::string quoted(char const* text) {
    return text ? "'" + std::string(text) + "'" : "NULL";
}

// Builds the script without a transaction of its own; SetUp puts BEGIN and COMMIT around it.
std::string fixtureSql() {
    std::string sql = "CREATE TABLE VoiceInfo (ID INTEGER PRIMARY KEY, Filename TEXT NOT NULL, "
                      "Character TEXT NOT NULL DEFAULT '', LineType TEXT NOT NULL DEFAULT '', Location TEXT, "
                      "Animation TEXT NOT NULL DEFAULT 'TalkZelkLoop', NextLine TEXT, "
                      "IsReply INTEGER NOT NULL DEFAULT 0, AppearFromPack INTEGER NOT NULL DEFAULT 0, "
                      "NextLineDelay REAL NOT NULL DEFAULT 0);\n";
    for (Line const& l : kLines) {
        sql += "INSERT INTO VoiceInfo (ID, Filename, Character, LineType, Location, NextLine, IsReply, "
               "AppearFromPack, NextLineDelay) VALUES (" +
               std::to_string(l.id) + ", " + quoted(l.filename) + ", " + quoted(l.character) + ", " +
               quoted(l.lineType) + ", " + quoted(l.location) + ", " + quoted(l.nextLine) + ", " +
               std::to_string(l.isReply) + ", " + std::to_string(l.appearFromPack) + ", " +
               std::to_string(l.nextLineDelay) + ");\n";
    }
    // These rows leave Location and NextLine NULL and IsReply and AppearFromPack at 0, so they are
    // generic lines without a reply, open to pack 0. That leaves the choice among them to the draw
    // and the history alone.
    for (int i = 1; i <= kEventLines; ++i) {
        sql += "INSERT INTO VoiceInfo (ID, Filename, Character, LineType) VALUES (" +
               std::to_string(100 + i) + ", 'event_" + std::to_string(i) + "', 'Tumbel', 'LevelEvent');\n";
    }
    return sql;
}

// Every voice file has its own length, so the loaded instance tells which line it is.
uint32_t framesOf(int id) {
    return 800 + 8 * static_cast<uint32_t>(id);
}

class VoiceTest : public SoundTest::FakeSoundTest {
protected:
    void SetUp() override {
        SoundTest::FakeSoundTest::SetUp();
        // The controller is shared by the whole process. Dropping it here makes each test begin
        // with fresh thresholds and history, on the database opened below.
        VoiceController::teardown();
        DbTest::makeDatabase(mFolder.path() + "/voice.db", "BEGIN;\n" + fixtureSql() + "COMMIT;\n");
        ASSERT_TRUE(Vostrel::DatabaseManager::openDatabase(mFolder.path() + "/voice.db"));
        for (Line const& l : kLines) {
            // Path names are skipped because they must not resolve to a file made here, and
            // missing_line is skipped so that its row points at nothing.
            if (VoiceController::isPlainName(l.filename) && std::string(l.filename) != "missing_line") {
                addFile(l.filename, l.id);
            }
        }
        for (int i = 1; i <= kEventLines; ++i) {
            addFile("event_" + std::to_string(i), 100 + i);
        }
        // A readable file where an escaping name would land.
        SoundTest::writeFile("Tumbel/Data/tobbs.raw", SoundTest::makeWav(8000, 800));
        // Pack 0 admits the rows with AppearFromPack 0 and keeps win_late, which needs 5, out
        // until a test raises the index.
        GameSettings::currentStoryline = TumbelConstants::STORYLINE_TUMBEL;
        GameSettings::currentLevelPackIndex = 0;
    }
    void TearDown() override {
        // The controller goes before the database is closed, and the hooks are reset because they
        // are static and may hold a lambda over a finished test's local variables.
        VoiceController::teardown();
        VoiceController::hooks() = Tumbel::VoiceControllerHooks();
        Vostrel::DatabaseManager::closeDatabase();
        GameSettings::currentStoryline = TumbelConstants::STORYLINE_TUMBEL;
        GameSettings::currentLevelPackIndex = -1;
        SoundTest::FakeSoundTest::TearDown();
    }

    // Records the size of the whole file, header included, since that is what voiceLine() gets
    // back from the loaded resource.
    void addFile(std::string const& name, int id) {
        std::string wav = SoundTest::makeWav(8000, framesOf(id));
        mLineBySize[static_cast<uint32_t>(wav.size())] = name;
        SoundTest::writeFile("Tumbel/Audio/VO/" + name + ".raw", wav);
    }

    VoiceController* vc() { return VoiceController::getInstancePtr(); }

    // The file name of the line the controller holds, or "" without one.
    std::string voiceLine() {
        SharedPtr<SoundEffectInstance> const& voice = vc()->getVoice();
        if (!voice || !voice->getResource()) {
            return "";
        }
        // A size that was not recorded gives an empty string, because operator[] adds an empty
        // entry for it. An unexpected file therefore reads as no line and fails the comparison in
        // the test.
        return mLineBySize[voice->getResource()->getSize()];
    }

    // Forces an attempt and answers which line it loaded ("" for none).
    std::string speak(int location, std::string const& level = "", bool fallBack = false) {
        // The third argument forces the attempt past the event threshold. A refused event must
        // answer "" at once: the controller may still hold an earlier line, and voiceLine() would
        // report that one.
        if (!vc()->notifyEvent(location, level, true, fallBack, 0.0f)) {
            return "";
        }
        return voiceLine();
    }

    std::map<uint32_t, std::string> mLineBySize;
};

TEST_F(VoiceTest, ThresholdsSpaceOutTheLinesOfALocation) {
    vc()->setEventThresholdRange(0, 3, 6);
    // Holds the event numbers, counted from 1, at which a line was spoken.
    std::vector<int> spokenAt;
    // With gaps of 3 to 6 events, 200 events give at least 33 gaps, enough for each of the four
    // lengths to turn up.
    for (int event = 1; event <= 200; ++event) {
        if (vc()->notifyEvent(0, "", false, false, 0.0f)) {
            spokenAt.push_back(event);
            // By now the threshold for the next line has been drawn, so it must already lie in the
            // range set above.
            int k = vc()->getEventThreshold(0);
            EXPECT_GE(k, 3);
            EXPECT_LE(k, 6);
        }
    }
    ASSERT_FALSE(spokenAt.empty());
    EXPECT_EQ(spokenAt[0], 1); // the first threshold is 1
    std::set<int> gaps;
    for (size_t i = 1; i < spokenAt.size(); ++i) {
        // Lines at events 1 and 5, for example, give a gap of 4. The gaps should cover the same
        // values as the thresholds, both ends included.
        gaps.insert(spokenAt[i] - spokenAt[i - 1]);
    }
    EXPECT_EQ(gaps, (std::set<int>{3, 4, 5, 6}));

    // A range given upside down is taken as its minimum.
    DbTest::LogCapture log;
    vc()->setEventThresholdRange(3, 5, 2);
    EXPECT_TRUE(log.contains("threshold range"));
    // The first event still speaks, so setting a range does not replace the first threshold of 1.
    // The new range shows in the threshold drawn afterwards, which can only be 5.
    EXPECT_TRUE(vc()->notifyEvent(3, "", false, false, 0.0f));
    EXPECT_EQ(vc()->getEventThreshold(3), 5);
}

TEST_F(VoiceTest, LocationsOutsideTheTableAreRefused) {
    DbTest::LogCapture log;
    // Force and fallback are both on, so neither the threshold nor a missing level name can be the
    // reason for the refusal. Both forms of notifyEvent and the range setter have to check the
    // index.
    for (int location : {-1, 19, 1000}) {
        EXPECT_FALSE(vc()->notifyEvent(location, "", true, true, 0.0f));
        EXPECT_FALSE(vc()->notifyEvent(location, std::vector<std::string>{"x"}, true, true, 0.0f));
        vc()->setEventThresholdRange(location, 1, 2);
    }
    EXPECT_TRUE(log.contains("not a voice location"));
    EXPECT_FALSE(vc()->getVoice());
}

TEST_F(VoiceTest, WhichLinesAnEventMayChoose) {
    // A fail event of a level with only generic lines finds them.
    EXPECT_EQ(speak(2, "LEVEL_GARDEN_01"), "fail_a");
    // An intro of that level finds nothing of its own; with the fallback, a generic one.
    EXPECT_FALSE(vc()->notifyEvent(0, "LEVEL_GARDEN_01", true, false, 0.0f));
    // Two generic intros exist and the pick is random, so either one is right.
    std::string generic = speak(0, "LEVEL_GARDEN_01", true);
    EXPECT_TRUE(generic == "intro_a" || generic == "intro_b") << generic;
    // The level has a line of its own, and that line is taken in preference to the generic ones.
    EXPECT_EQ(speak(0, "LEVEL_LEMONS_01"), "intro_lemons");
    // The list form tries each name, then the generic lines.
    EXPECT_TRUE(vc()->notifyEvent(0, std::vector<std::string>{"NOPE", "LEVEL_LEMONS_01"}, true, false, 0.0f));
    EXPECT_EQ(voiceLine(), "intro_lemons");
    // No name matches and the fallback is off, so there is no line. The next call differs in
    // allowing the fallback and succeeds.
    EXPECT_FALSE(vc()->notifyEvent(0, std::vector<std::string>{"NOPE", "ALSO_NOPE"}, true, false, 0.0f));
    EXPECT_TRUE(vc()->notifyEvent(0, std::vector<std::string>{"NOPE"}, true, true, 0.0f));
    EXPECT_FALSE(vc()->notifyEvent(4, std::vector<std::string>{}, true, true, 0.0f));

    // Both generic intros are reachable.
    std::set<std::string> intros;
    // The set drops repeats. Forty attempts make it practically certain that both of the two lines
    // come up.
    for (int i = 0; i < 40; ++i) {
        intros.insert(speak(0));
    }
    EXPECT_EQ(intros, (std::set<std::string>{"intro_a", "intro_b"}));

    // Replies and lines of later packs are never chosen by an event.
    std::set<std::string> wins;
    // win_reply is barred by IsReply and win_late by pack 0, which leaves win_a. Stopping after
    // each attempt also cancels the reply that win_a would queue.
    for (int i = 0; i < 40; ++i) {
        wins.insert(speak(1));
        vc()->stopVoices();
    }
    EXPECT_EQ(wins, (std::set<std::string>{"win_a"}));
    // Index 5 just meets the AppearFromPack of win_late. The set still holds win_a from the loop
    // before, so the new facts proved here are that win_late appears and win_reply still does not.
    GameSettings::currentLevelPackIndex = 5;
    for (int i = 0; i < 40; ++i) {
        wins.insert(speak(1));
        vc()->stopVoices();
    }
    EXPECT_EQ(wins, (std::set<std::string>{"win_a", "win_late"}));
}

// With 17 lines and 16 remembered, each attempt draws up to ten times for a line not
// spoken lately and takes the tenth draw otherwise. The expected choices come from the
// same rand() stream, so the check holds for any C library.
TEST_F(VoiceTest, RecentLinesAreAvoidedForTenDraws) {
    const unsigned kSeed = 11;
    // Long enough for both rare cases counted below. When the 16 remembered lines are all
    // different, ten draws miss the single fresh one with a chance of (16/17)^10, about 55 %.
    const int kAttempts = 300;
    std::srand(kSeed);
    std::vector<std::string> chosen;
    for (int i = 0; i < kAttempts; ++i) {
        chosen.push_back(speak(TumbelConstants::VOICE_LEVEL_EVENT));
    }

    // The same seed replays the stream the controller used. The model below must therefore call
    // rand() as often and in the same order as the controller; one call more or less would shift
    // the later choices.
    std::srand(kSeed);
    std::vector<int> history;
    int recentTaken = 0;
    int seventeenthLastTaken = 0;
    for (int i = 0; i < kAttempts; ++i) {
        (void)std::rand(); // the next threshold
        // Looks through the last 16 entries, or the whole history while it is shorter. With 20
        // entries the search starts at index 4.
        auto recent = [&](int line) {
            size_t from = history.size() > 16 ? history.size() - 16 : 0;
            return std::find(history.begin() + from, history.end(), line) != history.end();
        };
        int line = 0;
        // Ends at the first line not in the window. If ten draws find none, line keeps the tenth,
        // recent or not.
        for (int draw = 0; draw < 10; ++draw) {
            line = std::rand() % kEventLines;
            if (!recent(line)) {
                break;
            }
        }
        // Both counts are taken before the push, while the history still ends with the attempt
        // before this one.
        recentTaken += recent(line) ? 1 : 0;
        // The 17th last entry has just left the window; with 20 entries it is index 3. Seeing it
        // chosen tells a memory of 16 from a longer one.
        seventeenthLastTaken += history.size() >= 17 && history[history.size() - 17] == line ? 1 : 0;
        history.push_back(line);
        // The draw is 0 to 16 and the names run from event_1 to event_17, hence the 1 added. This
        // relies on the controller listing the lines in ID order.
        ASSERT_EQ(chosen[i], "event_" + std::to_string(line + 1)) << "attempt " << i;
    }
    // Without these two checks the comparison could pass with a seed that never reached the tenth
    // draw or the edge of the window.
    EXPECT_GT(recentTaken, 0);
    EXPECT_GT(seventeenthLastTaken, 0);
}

TEST_F(VoiceTest, TheReplyFollowsAfterTheLineAndItsDelay) {
    int hidden = 0;
    // Counts how often a subtitle is hidden, which shows below whether a stop acted on a line that
    // was still playing.
    VoiceController::hooks().hideSubtitle = [&hidden] { ++hidden; };
    ASSERT_EQ(speak(1), "win_a");
    EXPECT_TRUE(vc()->voiceIsPlaying());
    EXPECT_EQ(vc()->getCurrentCharacter(), "Tumbel");
    float const duration = vc()->getVoice()->getDuration();
    // The length counts the header as sound: 44 + 2 * 840 = 1724 bytes at 16000 bytes a second,
    // 0.10775 s.
    EXPECT_FLOAT_EQ(duration, (44.0f + 2.0f * framesOf(5)) / 16000.0f);
    // The timer covers the line itself and then the 0.3 s of its row, so it starts at 0.40775 s
    // and not at 0.3 s.
    EXPECT_NEAR(vc()->getNextLineTimer(), duration + 0.3f, 1e-5f);

    float const dt = 0.01f;
    float elapsed = 0.0f;
    // The limit of 5 s ends the loop if the reply never comes. Otherwise the line changes on about
    // the 41st step.
    while (voiceLine() == "win_a" && elapsed < 5.0f) {
        vc()->update(dt);
        elapsed += dt;
    }
    EXPECT_EQ(voiceLine(), "win_reply");
    // The change can only happen on a step, so it may come up to one dt late; the rest allows for
    // rounding in the sum.
    EXPECT_NEAR(elapsed, duration + 0.3f, dt + 1e-4f);
    EXPECT_EQ(vc()->getCurrentCharacter(), "Bramp");
    EXPECT_TRUE(vc()->voiceIsPlaying());
    EXPECT_EQ(hidden, 1); // the line still playing on the fake was stopped for the reply
    // win_reply has no NextLine, which ends the chain after it.
    EXPECT_EQ(vc()->getNextLine(), "");

    // Stopping cancels a pending reply; with nothing playing it hides nothing.
    ASSERT_EQ(speak(1), "win_a");
    vc()->stopVoices();
    EXPECT_EQ(vc()->getNextLineTimer(), 0.0f);
    EXPECT_FALSE(vc()->voiceIsPlaying());
    int const hiddenNow = hidden;
    vc()->stopVoices();
    EXPECT_EQ(hidden, hiddenNow);
    // Two seconds of updates, well past the 0.41 s at which the cancelled reply would have
    // started.
    for (int i = 0; i < 200; ++i) {
        vc()->update(dt);
    }
    // Stopping keeps the loaded line; it ends the sound and the wait for the reply.
    EXPECT_EQ(voiceLine(), "win_a");
}

TEST_F(VoiceTest, PauseOnlyForTheCurrentLocationOrAll) {
    ASSERT_EQ(speak(1), "win_a");
    // The line belongs to location 1, so a pause for location 3 must leave it playing, while -1
    // pauses whatever location is current.
    vc()->pauseVoices(3);
    EXPECT_TRUE(vc()->voiceIsPlaying());
    vc()->pauseVoices(-1);
    EXPECT_TRUE(vc()->voicesArePaused());
    // A paused line holds its reply back.
    float const timer = vc()->getNextLineTimer();
    // This single step is longer than the whole timer of about 0.41 s. If time ran on during the
    // pause, the reply would start here.
    vc()->update(1.0f);
    EXPECT_EQ(vc()->getNextLineTimer(), timer);
    vc()->resumeVoices();
    EXPECT_TRUE(vc()->voiceIsPlaying());
    // Naming the line's own location pauses it just as -1 did.
    vc()->pauseVoices(1);
    EXPECT_TRUE(vc()->voicesArePaused());
}

// Listens to both controller callbacks. They hand over an untyped pointer, so each method has to
// cast to the parameter struct of the callback it is registered for.
struct CallbackLog {
    std::vector<int> states;
    std::vector<std::string> animations;
    float delayToAsk = 0.0f;
    int willPlay = 0;

    void status(void* data) {
        auto* p = static_cast<VoiceController::VoiceStatusCallbackParameters*>(data);
        // The state is read during the call, because the same instance will have moved on to
        // another state by the time the test looks.
        states.push_back(p->voice->getState());
        animations.push_back(p->animation);
    }
    void willPlayLine(void* data) {
        auto* p = static_cast<VoiceController::VoiceWillPlayCallbackParameters*>(data);
        // The controller passes in the delay of the event, 0 here because speak() asks for none,
        // and reads the field back after the call. Writing to it is how a listener holds the line
        // back.
        EXPECT_EQ(p->delay, 0.0f);
        EXPECT_EQ(p->locationType, 1);
        p->delay = delayToAsk;
        ++willPlay;
    }
};

TEST_F(VoiceTest, CallbacksDelayTheStartAndHearEveryStateChange) {
    // The delay of the event holds the line back by itself.
    ASSERT_TRUE(vc()->notifyEvent(3, "", true, false, 0.2f));
    EXPECT_FALSE(vc()->voiceIsPlaying());
    // 0.15 s of the 0.2 s delay pass here. The ten steps after the check bring it to 0.25 s, past
    // the start.
    for (int i = 0; i < 15; ++i) {
        vc()->update(0.01f);
    }
    EXPECT_FALSE(vc()->voiceIsPlaying());
    for (int i = 0; i < 10; ++i) {
        vc()->update(0.01f);
    }
    EXPECT_TRUE(vc()->voiceIsPlaying());
    vc()->stopVoices();
    // Lets the controller settle the stop before the callbacks are attached, so that the log
    // begins with the next line.
    vc()->update(0.01f);

    CallbackLog log;
    vc()->setVoiceStatusCallback(Vostrel::CreateMemberCallbackPtr(log, &CallbackLog::status));
    vc()->setVoiceWillPlayCallback(Vostrel::CreateMemberCallbackPtr(log, &CallbackLog::willPlayLine));
    log.delayToAsk = 0.25f;
    GameSettings::currentStoryline = TumbelConstants::STORYLINE_ZELK;

    ASSERT_EQ(speak(1), "win_a");
    EXPECT_EQ(log.willPlay, 1);
    EXPECT_FALSE(vc()->voiceIsPlaying());
    // The callback asked for 0.25 s: these steps reach 0.20 s, and the ten after the check reach
    // 0.30 s.
    for (int i = 0; i < 20; ++i) {
        vc()->update(0.01f);
    }
    EXPECT_FALSE(vc()->voiceIsPlaying());
    for (int i = 0; i < 10; ++i) {
        vc()->update(0.01f);
    }
    EXPECT_TRUE(vc()->voiceIsPlaying());
    // One entry means that neither loading the line nor waiting out the delay is reported as a
    // state change.
    EXPECT_EQ(log.states, (std::vector<int>{SoundEffectInstance::ES_Playing}));
    // The name is the default of the Animation column, as the row of win_a sets none.
    EXPECT_EQ(log.animations.back(), "TalkZelkLoop");

    // The platform reports the end: the next update tells the owner.
    Vostrel::MediaChannelTable::onMediaEvent(vc()->getVoice()->getChannel(), TVKIT_CB_MSG_ENDED);
    vc()->update(0.01f);
    EXPECT_EQ(log.states,
              (std::vector<int>{SoundEffectInstance::ES_Playing, SoundEffectInstance::ES_Stopped}));
}

TEST_F(VoiceTest, FileNamesThatAreNotPlainReadNothing) {
    SoundTest::RecordingHandler reads;
    DbTest::LogCapture log;
    EXPECT_FALSE(vc()->notifyEvent(3, "DOTS", true, false, 0.0f));
    EXPECT_FALSE(vc()->notifyEvent(3, "SLASH", true, false, 0.0f));
    // A file does exist where the name with dots leads, so an empty list of reads shows that the
    // name itself was refused and not that the file was absent.
    EXPECT_TRUE(reads.mReads.empty());
    EXPECT_FALSE(vc()->getVoice());
    EXPECT_TRUE(log.contains("not a plain file name"));

    // A missing file leaves the controller as it was: the line before it is not started
    // again when the new line's delay runs out.
    ASSERT_EQ(speak(3), "idle_b");
    // idle_b is ended first, so any later start of it would count as one more PlayBuffer call.
    Vostrel::MediaChannelTable::onMediaEvent(vc()->getVoice()->getChannel(), TVKIT_CB_MSG_ENDED);
    // The event reports success although the file cannot be loaded. The result alone therefore
    // does not prove that a new line is held.
    EXPECT_TRUE(vc()->notifyEvent(3, "MISSING", true, false, 0.5f));
    EXPECT_EQ(voiceLine(), "idle_b");
    int const started = countCalls("TVKIT_MEDIA_PlayBuffer");
    // One second of updates, twice the delay that was asked for.
    for (int i = 0; i < 20; ++i) {
        vc()->update(0.05f);
    }
    EXPECT_EQ(countCalls("TVKIT_MEDIA_PlayBuffer"), started);
    EXPECT_FALSE(vc()->voiceIsPlaying());

    // A reply named by a path ends the chain without a read.
    ASSERT_EQ(speak(3, "BAD_REPLY"), "idle_a");
    // Forgets the read of idle_a itself, so that a read found later could only come from its
    // reply.
    reads.mReads.clear();
    for (int i = 0; i < 100; ++i) {
        vc()->update(0.05f);
    }
    EXPECT_TRUE(reads.mReads.empty());
    EXPECT_EQ(voiceLine(), "idle_a");

    for (char const* name : {"ok_Name-1.v2", "a", "x.raw"}) {
        EXPECT_TRUE(VoiceController::isPlainName(name)) << name;
    }
    // The embedded zero needs the explicit length of 3; without it the string would end after "a"
    // and be a valid name. The 65 letters are one more than the longest name accepted below.
    std::vector<std::string> const refused = {
        "",           ".hidden", "..", "a/b", "a\\b", "/abs", std::string(65, 'a'), std::string("a\0b", 3),
        "caf\xC3\xA9"};
    for (std::string const& name : refused) {
        EXPECT_FALSE(VoiceController::isPlainName(name)) << name;
    }
    EXPECT_TRUE(VoiceController::isPlainName(std::string(64, 'a')));
}

} // namespace

// What the sound manager's subtitle display received.
struct SubtitleLog {
    // Subtitle key and display time of each call, in order.
    std::vector<std::pair<std::string, float>> shown;
    void show(void* data) {
        auto* p = static_cast<Vostrel::SoundManager::SubtitleDisplayParameters*>(data);
        shown.emplace_back(p->mSubtitleKey, p->mSeconds);
    }
};

TEST_F(VoiceTest, ALineWithASubtitleShowsItWhenItStartsAtOnceOrDelayed) {
    // intro_lemons and win_a have subtitle rows, fail_a has none.
    auto& subtitles = Vostrel::TextManager::mSubtitles[Vostrel::TextManager::mCurrentLanguage];
    // Subtitles are found by the file name of the voice line, within the table of the current
    // language.
    subtitles["intro_lemons"] = Vostrel::TextManager::SubtitleInfo("Lemons first.", "Major Pardek");
    subtitles["win_a"] = Vostrel::TextManager::SubtitleInfo("Well done.", "Jorr");
    SubtitleLog log;
    Vostrel::SoundManager::getInstancePtr()->setSubtitleDisplayCallback(
        Vostrel::CreateMemberCallbackPtr(log, &SubtitleLog::show));

    ASSERT_EQ(speak(TumbelConstants::VOICE_LEVEL_FAIL), "fail_a");
    EXPECT_TRUE(vc()->voiceIsPlaying());
    EXPECT_TRUE(log.shown.empty()) << "no subtitle row, no subtitle";

    // At once: the key and the line's own length.
    ASSERT_EQ(speak(TumbelConstants::VOICE_LEVEL_INTRO, "LEVEL_LEMONS_01"), "intro_lemons");
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].first, "intro_lemons");
    EXPECT_FLOAT_EQ(log.shown[0].second, vc()->getVoice()->getDuration());
    EXPECT_GT(log.shown[0].second, 0.0f);
    vc()->stopVoices();

    // Delayed: nothing until the line starts, then once.
    ASSERT_TRUE(vc()->notifyEvent(TumbelConstants::VOICE_LEVEL_WIN, "", true, false, 0.2f));
    // The line is loaded when the event arrives and merely starts later, so it is already held
    // here while its subtitle is still to come.
    ASSERT_EQ(voiceLine(), "win_a");
    EXPECT_EQ(log.shown.size(), 1u);
    // 0.25 s of updates, past the delay of 0.2 s. The count of 2 afterwards shows that waiting did
    // not repeat the subtitle.
    for (int i = 0; i < 25; ++i) {
        vc()->update(0.01f);
    }
    EXPECT_TRUE(vc()->voiceIsPlaying());
    ASSERT_EQ(log.shown.size(), 2u);
    EXPECT_EQ(log.shown[1].first, "win_a");
    // The sound manager outlives this test and its callback points at the local log, so it is
    // taken off before the log goes. The subtitle rows are static as well and would reach later
    // tests.
    Vostrel::SoundManager::getInstancePtr()->setSubtitleDisplayCallback(Vostrel::SharedPtr<Vostrel::Callback>());
    Vostrel::TextManager::clearAllSubtitleStrings();
}
