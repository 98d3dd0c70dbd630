// The content the start-up loading steps bring in, as built: the sound list and every
// sound it names, the game's curve collections and the picture glyphs the fonts take in
// (the fonts themselves: FontDrawContentTest).
#include "ContentTestHelpers.h"
#include "Vostrel/animation/Curve.h"
#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/XML.h"
#include "Vostrel/sound/SoundManager.h"
#include "platform/tvkit/Decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Vostrel;
using ContentTest::contentPath;

// ---- Sounds ------------------------------------------------------------------------------

// Decodes a whole sound file as the platform plays it; its length in seconds, or -1 when
// it cannot be opened or decoded to the end.
double decodedSeconds(const std::string& path, int& rate) {
    std::string why;
    std::unique_ptr<tvkit::Decoder> decoder = tvkit::openDecoder(path, why);
    if (!decoder) {
        ADD_FAILURE() << path << ": " << why;
        return -1.0;
    }
    long frames = 0;
    std::vector<float> buffer;
    for (;;) {
        buffer.clear();
        const long got = decoder->read(buffer, 4096, rate);
        if (got < 0) {
            return -1.0;
        }
        if (got == 0) {
            break;
        }
        frames += got;
    }
    return rate > 0 ? double(frames) / rate : -1.0;
}

// A WAV effect is 16-bit mono PCM at 8000 samples a second: the 16000 bytes a second the
// game divides a file's size by.
void expectEffectFormat(const std::string& path) {
    std::string bytes;
    ASSERT_TRUE(ContentTest::readFile(path, bytes)) << path;
    ASSERT_GE(bytes.size(), 44u) << path;
    auto le16 = [&](size_t at) { return unsigned(uint8_t(bytes[at])) | unsigned(uint8_t(bytes[at + 1])) << 8; };
    auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
    EXPECT_EQ(0u, bytes.compare(0, 4, "RIFF")) << path;
    EXPECT_EQ(0u, bytes.compare(8, 4, "WAVE")) << path;
    EXPECT_EQ(1u, le16(20)) << path << ": PCM";
    EXPECT_EQ(1u, le16(22)) << path << ": mono";
    EXPECT_EQ(8000u, le32(24)) << path;
    EXPECT_EQ(16000u, le32(28)) << path;
    EXPECT_EQ(16u, le16(34)) << path;
}

class SoundList : public ::testing::Test {
protected:
    void SetUp() override {
        ContentTest::mountContentFolder();
        SoundManager::teardown();
    }
    void TearDown() override { SoundManager::teardown(); }
};

// The loading step's sound list: every group the screens play and both music groups
// register with all their files present, and every file decodes.
TEST_F(SoundList, RegistersEveryGroupWithFilesThatDecode) {
    SoundManager* sm = SoundManager::getInstancePtr();
    ASSERT_TRUE(sm->init("/Tumbel/Audio/sounds.xml", 16000));

    std::set<unsigned> expected = {140, 141};
    for (unsigned id = 200; id <= 207; ++id) {
        expected.insert(id);
    }
    // The level world's groups; the ones it holds and pauses loop.
    const std::set<unsigned> worldLoops = {1, 52, 71, 110, 113, 121, 122, 605};
    for (unsigned id : {0u, 10u, 11u, 12u, 13u, 14u, 15u, 50u, 80u, 81u, 82u, 83u, 84u, 90u, 91u, 100u, 101u, 102u,
                        112u, 120u, 123u, 350u, 604u, 606u, 607u}) {
        expected.insert(id);
    }
    expected.insert(worldLoops.begin(), worldLoops.end());
    const auto& groups = sm->getSoundGroups();
    for (unsigned id : expected) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(groups.count(id));
        const SoundManager::SoundGroup& group = groups.at(id);
        EXPECT_FALSE(group.mSounds.empty());
        EXPECT_TRUE(group.mMissingSounds.empty());
        for (const SoundManager::SoundInfo& sound : group.mSounds) {
            SCOPED_TRACE(sound.mFilename);
            EXPECT_EQ(worldLoops.count(id) == 1, sound.mLoop);
            expectEffectFormat(contentPath(sound.mFilename));
            int rate = 0;
            const double seconds = decodedSeconds(contentPath(sound.mFilename), rate);
            EXPECT_EQ(8000, rate);
            EXPECT_GT(seconds, 0.03);
            EXPECT_LT(seconds, 2.0); // effects are short
        }
    }
    // The focus sounds play on every button press: kept loaded from the start.
    EXPECT_TRUE(groups.at(140).mSounds.front().isLoaded());
    EXPECT_TRUE(groups.at(141).mSounds.front().isLoaded());

    // Music groups and their track counts: the menu, the levels of both storylines (the
    // gameplay screen rotates through their tracks), timed bonus levels, the collection.
    const auto& music = sm->getMusicGroups();
    const std::pair<unsigned, size_t> musicGroups[] = {{0u, 1u}, {4u, 3u}, {5u, 2u}, {6u, 1u}, {7u, 1u}};
    for (const auto& [id, tracks] : musicGroups) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(music.count(id));
        ASSERT_EQ(tracks, music.at(id).mTracks.size());
        EXPECT_TRUE(music.at(id).mMissingTracks.empty());
        for (const std::string& track : music.at(id).mTracks) {
            std::string head;
            ASSERT_TRUE(ContentTest::readFile(track, head)) << track;
            EXPECT_EQ(0u, head.compare(0, 4, "OggS")) << track;
            int rate = 0;
            // A loop of whole bars: exactly the length its score sets.
            EXPECT_NEAR(16.0, decodedSeconds(track, rate), 0.01) << track;
            EXPECT_EQ(8000, rate);
        }
    }
}

// ---- Curves ------------------------------------------------------------------------------

// The curve as its own file describes it, read straight from the source folder.
SharedPtr<Curve> curveFromSource(const std::string& logicalName) {
    std::string text;
    EXPECT_TRUE(ContentTest::readFile(contentPath(logicalName), text)) << logicalName;
    xmlDocPtr doc = nullptr;
    xmlNode* root = XML::loadDocMemory(text.data(), unsigned(text.size()), doc);
    SharedPtr<Curve> curve(Curve::loadFromXml(root, 0.0f));
    if (doc) {
        XML::cleanupDoc(doc);
    }
    return curve;
}

TEST(CurveCollections, HoldTheGameCurvesUnderTheirFileNames) {
    ContentTest::mountContentFolder();
    struct Expected {
        const char* collection;
        const char* curve;
        float start, end, highest; // values at 0 and at the end; the highest value on the way
    };
    const Expected curves[] = {
        {"/Tumbel/Curves/GameCurves.bin", "/Tumbel/Curves/zero_to_one_with_bounce.xml", 0.0f, 1.0f, 1.15f},
        {"/Tumbel/Curves/GameCurves.bin", "/Tumbel/Curves/ease_in_out.xml", 0.0f, 1.0f, 1.0f},
        {"/Tumbel/Curves/quivvan.bin", "/Tumbel/Curves/one_to_one_bounce_fade.xml", 1.0f, 1.0f, 1.6f},
        {"/Tumbel/Curves/quivvan.bin", "/Tumbel/Curves/brick_bounce.xml", 0.0f, 1.0f, 1.0f},
    };
    CurveManager* manager = CurveManager::getManager();
    for (const char* collection : {"/Tumbel/Curves/GameCurves.bin", "/Tumbel/Curves/quivvan.bin"}) {
        manager->loadCurveCollection(collection);
    }
    for (const Expected& e : curves) {
        SCOPED_TRACE(e.curve);
        const auto& table = manager->getCurveTable();
        ASSERT_TRUE(table.count(e.curve));
        const CurveManager::CurveMapEntry& entry = table.at(e.curve);
        // Registered by its collection, not read from the loose file.
        ASSERT_NE(-1, entry.mCollectionIndex);
        bool fromThisCollection = false;
        for (const CurveManager::CurveCollection& c : manager->getCollections()) {
            fromThisCollection |= c.mId == entry.mCollectionIndex && c.mName == e.collection && c.mLoaded;
        }
        EXPECT_TRUE(fromThisCollection);

        const SharedPtr<Curve> packed = entry.mCurve;
        const SharedPtr<Curve> source = curveFromSource(e.curve);
        ASSERT_TRUE(packed && source);
        const float length = source->getLastTime();
        ASSERT_GT(length, 0.0f);
        EXPECT_NEAR(e.start, packed->evaluate(0.0f), 1e-4f);
        EXPECT_NEAR(e.end, packed->evaluate(length), 1e-4f);
        float highest = -1e9f;
        for (int i = 0; i <= 100; ++i) {
            const float t = length * float(i) / 100.0f;
            EXPECT_NEAR(source->evaluate(t), packed->evaluate(t), 1e-4f) << t;
            highest = std::max(highest, packed->evaluate(t));
        }
        EXPECT_NEAR(e.highest, highest, 0.02f);
    }
    for (const char* collection : {"/Tumbel/Curves/GameCurves.bin", "/Tumbel/Curves/quivvan.bin"}) {
        manager->unloadCurveCollection(collection);
    }
}

// ---- Fonts -------------------------------------------------------------------------------

// The picture glyphs the fonts take in are cut from these images by a source rectangle:
// each image holds at least its rectangle.
TEST(GlyphImages, HoldTheirSourceRectangles) {
    struct Image {
        const char* name;
        int width, height;
    };
    const Image images[] = {
        {"star_char.png", 29, 42},        {"evil_gnome_char.png", 29, 40},
        {"file_char.png", 38, 40},        {"minion_char.png", 29, 40},
        {"facebook_char.png", 32, 32},    {"language.png", 32, 32},
        {"fizzle.png", 32, 32},           {"circle-c.png", 29, 28},
        {"twitter_char_white.png", 50, 36}, {"twitter_char_white_outlined.png", 50, 36},
        {"twitter_char_white-22.png", 40, 29}, {"twitter_char_white_outlined-22.png", 40, 29},
        {"currency_dollar-34.png", 18, 26}, {"currency_euro-34.png", 22, 27},
        {"currency_yen-34.png", 22, 27},  {"currency_pound-34.png", 19, 27},
        {"currency_dollar-22.png", 14, 20}, {"currency_euro-22.png", 19, 22},
        {"currency_yen-22.png", 16, 20},  {"currency_pound-22.png", 14, 20},
    };
    for (const Image& image : images) {
        SCOPED_TRACE(image.name);
        std::string png;
        ASSERT_TRUE(ContentTest::readFile(contentPath(std::string("/Tumbel/Fonts/") + image.name), png));
        int width = 0, height = 0;
        ASSERT_TRUE(ContentTest::pngSize(png, width, height));
        EXPECT_GE(width, image.width);
        EXPECT_GE(height, image.height);
    }
}

} // namespace
