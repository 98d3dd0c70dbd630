// The voice lines as built: each VoiceInfo row has its file in the voice format, its
// reply row and its subtitle; and a line chosen by the voice-over controller plays on
// the stand-in's media layer for as long as the game believes it lasts.
#include "ContentTestHelpers.h"
#include "Vostrel/core/DatabaseManager.h"
#include "Vostrel/core/TextManager.h"
#include "Vostrel/sound/MediaChannelTable.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/settings/GameSettings.h"
#include "game/settings/TumbelConstantsHeader.h"
#include "game/settings/VoiceController.h"
#include "platform/tvkit/TvkitTesting.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using ContentTest::contentPath;
using Tumbel::VoiceController;

struct VoiceRow {
    int id;
    std::string filename;
    std::string character;
    std::string lineType;
    bool hasNextLine;
    std::string nextLine;
    int isReply;
};

std::vector<VoiceRow> voiceRows() {
    std::vector<VoiceRow> rows;
    sqlite3* db = nullptr;
    const std::string path = contentPath("/Tumbel/Data/tobbs.db");
    EXPECT_EQ(SQLITE_OK, sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr)) << path;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_prepare_v2(db,
                                            "SELECT ID, Filename, Character, LineType, NextLine, IsReply "
                                            "FROM VoiceInfo ORDER BY ID",
                                            -1, &st, nullptr));
    auto text = [&](int column) {
        const unsigned char* t = sqlite3_column_text(st, column);
        return std::string(t ? reinterpret_cast<const char*>(t) : "");
    };
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        rows.push_back({sqlite3_column_int(st, 0), text(1), text(2), text(3),
                        sqlite3_column_type(st, 4) != SQLITE_NULL && !text(4).empty(), text(4),
                        sqlite3_column_int(st, 5)});
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// The format fields of a WAV file's "fmt " chunk and the size of its "data" chunk;
// false when the bytes are not a RIFF WAVE file with both chunks.
struct WavFormat {
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0, byteRate = 0, dataBytes = 0;
};
bool readWav(const std::string& bytes, WavFormat& out) {
    auto le = [&](size_t at, int n) {
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) {
            v = v << 8 | uint8_t(bytes[at + i]);
        }
        return v;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        return false;
    }
    bool fmt = false, data = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = le(at + 4, 4);
        if (id == "fmt " && size >= 16 && at + 8 + 16 <= bytes.size()) {
            out.format = uint16_t(le(at + 8, 2));
            out.channels = uint16_t(le(at + 10, 2));
            out.rate = le(at + 12, 4);
            out.byteRate = le(at + 16, 4);
            out.bits = uint16_t(le(at + 22, 2));
            fmt = true;
        } else if (id == "data") {
            out.dataBytes = size;
            data = at + 8 + size <= bytes.size();
        }
        at += 8 + size + (size & 1);
    }
    return fmt && data;
}

TEST(VoiceContent, EveryLineHasItsVoiceFileReplyAndSubtitle) {
    const std::vector<VoiceRow> rows = voiceRows();
    ASSERT_GE(rows.size(), 7u);

    std::string bytes;
    ASSERT_TRUE(ContentTest::readFile(contentPath("/Tumbel/Script/VO.txt"), bytes));
    const ContentTest::TextTable subtitles = ContentTest::parseTextTable(bytes);
    std::map<std::string, std::vector<std::string>> subtitleByKey;
    for (const auto& row : subtitles.rows) {
        subtitleByKey[row[0]] = row;
    }

    std::map<std::string, const VoiceRow*> byFilename;
    for (const VoiceRow& row : rows) {
        byFilename[row.filename] = &row;
    }
    const std::string* const typesEnd = std::end(TumbelConstants::VoiceInfo_LocationTypeNames);
    std::set<std::string> speakers;
    // The subtitle's speaker name picks its colour, so a character is named one way.
    std::map<std::string, std::set<std::string>> subtitleNames;
    for (const VoiceRow& row : rows) {
        SCOPED_TRACE(row.filename);
        EXPECT_TRUE(VoiceController::isPlainName(row.filename));
        EXPECT_NE(std::find(TumbelConstants::VoiceInfo_LocationTypeNames, typesEnd, row.lineType), typesEnd);
        speakers.insert(row.character);

        std::string wav;
        ASSERT_TRUE(ContentTest::readFile(contentPath("/Tumbel/Audio/VO/" + row.filename + ".raw"), wav));
        WavFormat format;
        ASSERT_TRUE(readWav(wav, format));
        EXPECT_EQ(format.format, 1); // PCM
        EXPECT_EQ(format.channels, 1);
        EXPECT_EQ(format.rate, 8000u);
        EXPECT_EQ(format.bits, 16);
        EXPECT_EQ(format.byteRate, 16000u);
        EXPECT_GT(format.dataBytes, 8000u); // at least half a second of speech

        if (row.hasNextLine) {
            auto reply = byFilename.find(row.nextLine);
            ASSERT_NE(reply, byFilename.end()) << row.nextLine;
            EXPECT_EQ(reply->second->isReply, 1) << row.nextLine;
        }

        auto subtitle = subtitleByKey.find(row.filename);
        ASSERT_NE(subtitle, subtitleByKey.end());
        ASSERT_EQ(subtitle->second.size(), 4u);
        // The subtitle names the speaker as the player sees it: the character, or the
        // character with a title before it ("Major Pardek"), which picks its colour.
        std::string const& speaker = subtitle->second[1];
        subtitleNames[row.character].insert(speaker);
        EXPECT_TRUE(speaker == row.character ||
                    (speaker.size() > row.character.size() &&
                     speaker.compare(speaker.size() - row.character.size() - 1, std::string::npos,
                                     " " + row.character) == 0))
            << speaker << " / " << row.character;
        EXPECT_FALSE(subtitle->second[2].empty());
        EXPECT_FALSE(subtitle->second[3].empty());
    }
    EXPECT_GE(speakers.size(), 2u);
    for (auto const& names : subtitleNames) {
        EXPECT_EQ(names.second.size(), 1u)
            << names.first << " is named " << testing::PrintToString(names.second);
    }

    // No voice file without its row.
    for (const auto& entry : std::filesystem::directory_iterator(contentPath("/Tumbel/Audio/VO"))) {
        EXPECT_EQ(byFilename.count(entry.path().stem().string()), 1u) << entry.path();
    }
}

std::mutex gEventsLock;
std::condition_variable gEventsChanged;
std::vector<std::pair<int, unsigned>> gEvents;

void onMediaEvent(TVKIT_CHANNEL channel, TVKIT_CB_MSG event) {
    std::lock_guard<std::mutex> guard(gEventsLock);
    gEvents.emplace_back(channel, event);
    gEventsChanged.notify_all();
}

// A built line on the stand-in's real media layer (always its null sink here), chosen by
// the controller from a copy of the template database.
class VoicePlayback : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(contentPath("/Tumbel/Data/tobbs.db"), mFolder.path() + "/tobbs.db");
        ASSERT_TRUE(Vostrel::DatabaseManager::openDatabase(mFolder.path() + "/tobbs.db"));
        ContentTest::mountContentFolder();
        {
            std::lock_guard<std::mutex> guard(gEventsLock);
            gEvents.clear();
        }
        const TVKIT_MEDIA_CONFIG_T config{0, 0, 0, 20};
        ASSERT_EQ(TVKIT_MEDIA_Initialize(&onMediaEvent, &config), 0);
        tvkit::testing::takeMediaEventLog();
        Tumbel::GameSettings::currentLevelPackIndex = 0;
        Vostrel::TextManager::loadSubtitlesFromTSV("/Tumbel/Script/VO.txt", {Vostrel::ENGLISH_NTSC});
    }
    void TearDown() override {
        VoiceController::teardown();
        Vostrel::SoundManager::teardown();
        TVKIT_MEDIA_Finalize();
        Vostrel::MediaChannelTable::reset();
        Vostrel::DatabaseManager::closeDatabase();
        Tumbel::GameSettings::currentLevelPackIndex = -1;
        Vostrel::TextManager::clearAllSubtitleStrings();
    }

    TestSupport::ScratchFolder mFolder{"voice_content"};
};

TEST_F(VoicePlayback, AChosenLinePlaysForItsDurationOnTheMediaClock) {
    VoiceController* voices = VoiceController::getInstancePtr();
    // The one fail line is generic: a level's fail event finds it.
    ASSERT_TRUE(voices->notifyEvent(TumbelConstants::VOICE_LEVEL_FAIL, "LEVEL_LEMONS_01", true, false, 0.0f));
    ASSERT_TRUE(voices->voiceIsPlaying());
    const Vostrel::SharedPtr<Vostrel::SoundEffectInstance> voice = voices->getVoice();
    const int channel = voice->getChannel();
    const float duration = voice->getDuration();
    // The sound manager's subtitle key is the file's name: the VO.txt row of the line.
    EXPECT_EQ(voice->getSubtitleKey(), "VO_FAIL_GENERIC_01");

    {
        std::unique_lock<std::mutex> lock(gEventsLock);
        const bool ended = gEventsChanged.wait_for(lock, std::chrono::seconds(20), [&] {
            return std::find(gEvents.begin(), gEvents.end(),
                             std::make_pair(channel, unsigned(TVKIT_CB_MSG_ENDED))) != gEvents.end();
        });
        ASSERT_TRUE(ended);
        for (const auto& e : gEvents) {
            Vostrel::MediaChannelTable::onMediaEvent(e.first, static_cast<TVKIT_CB_MSG>(e.second));
        }
    }
    voices->update(0.0f);
    EXPECT_FALSE(voices->voiceIsPlaying());

    std::vector<tvkit::testing::MediaEventRecord> log;
    for (const auto& r : tvkit::testing::takeMediaEventLog()) {
        if (r.channel == channel && r.event != TVKIT_CB_MSG_NEXT_BUFFER) {
            log.push_back(r);
        }
    }
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].event, unsigned(TVKIT_CB_MSG_STARTED));
    EXPECT_EQ(log[1].event, unsigned(TVKIT_CB_MSG_ENDED));
    // The 44-byte header counts in the duration (2.75 ms); the clock runs in 10 ms blocks.
    EXPECT_NEAR(log[1].clockMs - log[0].clockMs, duration * 1000.0, 20.0);
    EXPECT_GT(duration, 1.0f);
}

} // namespace
