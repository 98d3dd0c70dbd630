// A loaded world over the platform stand-in's fake media, for the frame and touch tests:
// levels written from map rows in a scratch folder, a sound list whose groups play WAVs
// of distinct lengths (so a played group is seen in the fake's calls), and the stepper.
#pragma once

#include "Vostrel/core/FileManager.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/sound/MediaChannelTable.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/settings/GameSettings.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/World.h"
#include "game/world/WorldStepper.h"
#include "platform/tvkit/TvkitTesting.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/ScratchFolder.h"
#include "tools/levelmake/LevelImage.h"
#include "tools/levelmake/LevelSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace WorldFrameSupport {

// The groups the world plays in these tests: tap dig, dig loop, tap rain, rain loop,
// tap without rain.
inline std::vector<int> const& soundGroups() {
    static std::vector<int> const groups = {0, 1, 604, 605, 606};
    return groups;
}

// A mono 16-bit PCM WAV of `frames` frames at 16 kHz.
inline std::string makeWav(uint32_t frames) {
    auto le = [](std::string& s, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
    };
    std::string s = "RIFF";
    le(s, 36 + frames * 2, 4);
    s += "WAVEfmt ";
    le(s, 16, 4);
    le(s, 1, 2);
    le(s, 1, 2);
    le(s, 16000, 4);
    le(s, 32000, 4);
    le(s, 2, 2);
    le(s, 16, 2);
    s += "data";
    le(s, frames * 2, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        le(s, 1000, 2);
    }
    return s;
}

inline std::string wavOfGroup(size_t index) { return makeWav(static_cast<uint32_t>(100 + 20 * index)); }

inline std::vector<std::string> blankRows(int width, int height) {
    return std::vector<std::string>(size_t(height), std::string(size_t(width), '.'));
}

// Fills the cells [x0, x1) x [y0, y1) with the map character.
inline void fillRect(std::vector<std::string>& rows, int x0, int y0, int x1, int y1, char c) {
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            rows[size_t(y)][size_t(x)] = c;
        }
    }
}

// Dirt from the row down to the bottom, in a rock frame on the sides and the bottom.
inline void dirtFromRow(std::vector<std::string>& rows, int top) {
    int const width = static_cast<int>(rows[0].size());
    int const height = static_cast<int>(rows.size());
    fillRect(rows, 0, top, width, height, '#');
    fillRect(rows, 0, top, 1, height, 'R');
    fillRect(rows, width - 1, top, width, height, 'R');
    fillRect(rows, 0, height - 1, width, height, 'R');
}

// A level source of map rows (row 0 at the top).
inline bool levelFromRows(std::vector<std::string> const& rows, std::string const& name, LevelMake::LevelSource& level,
                          std::string& error) {
    std::string source = "size " + std::to_string(rows[0].size()) + " " + std::to_string(rows.size()) + "\nmap\n";
    for (std::string const& row : rows) {
        source += row + "\n";
    }
    source += "end\n";
    return LevelMake::parseLevel(source, name, level, error);
}

// The level's image as the game reads it (rows bottom up) at path.
inline bool writeLevelPNG(std::string const& path, LevelMake::LevelSource const& level) {
    std::vector<uint8_t> const topDown = LevelMake::levelImagePixels(level);
    std::vector<uint8_t> bottomUp;
    size_t const rowBytes = size_t(level.width) * 4;
    for (int y = level.height - 1; y >= 0; --y) {
        bottomUp.insert(bottomUp.end(), topDown.begin() + long(size_t(y) * rowBytes),
                        topDown.begin() + long(size_t(y + 1) * rowBytes));
    }
    return TestSupport::writePNG(path, level.width, level.height, bottomUp);
}

// The shipped levels: the names of content/levels/<name>.level in the source tree, sorted;
// the played levels, or with sandboxes the packs' sandbox levels (named <pack>_sandbox,
// and <pack>_sandbox_resume for the resume view), which run with nothing to win.
inline std::vector<std::string> shippedLevelNames(bool sandboxes = false) {
    char const* source = std::getenv("TUMBEL_SOURCE_DIR");
    std::vector<std::string> names;
    std::filesystem::path const folder = std::filesystem::path(source ? source : ".") / "content" / "levels";
    std::error_code error;
    // A pack's sandbox, or the resume view's form of one.
    auto endsWith = [](std::string const& text, std::string const& tail) {
        return text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    for (auto const& entry : std::filesystem::directory_iterator(folder, error)) {
        std::string const stem = entry.path().stem().string();
        bool const isSandbox = endsWith(stem, "_sandbox") || endsWith(stem, "_sandbox_resume");
        if (entry.path().extension() == ".level" && isSandbox == sandboxes) {
            names.push_back(stem);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The built content folder's texture archive, mounted as the game mounts it; the caller
// removes and deletes the handler. The texture manager keeps a texture that failed to load
// as the error texture and never asks for its file again; earlier tests of the process ask
// for content names (outlines, rock, backgrounds) with no content mounted, so the cache is
// emptied here and every name loads from the archive, as in the game, which mounts it first.
inline Vostrel::FileManager::FH_ZipFileSystem* mountTextureArchive(std::filesystem::path const& content) {
    auto* archive = new Vostrel::FileManager::FH_ZipFileSystem((content / "Tumbel" / "vostex.bin").string(),
                                                               "/Tumbel/Textures/");
    Vostrel::FileManager::getInstancePtr()->addFileHandler(Vostrel::FileManager::DEFAULT_HANDLER_PRIORITY + 1, archive);
    Vostrel::TextureManager::getManager()->clearCache();
    return archive;
}

class WorldFixture : public TestSupport::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        std::srand(11);
        Vostrel::SoundManager::teardown();
        Vostrel::MediaChannelTable::reset();
        mFolder = std::make_unique<TestSupport::ScratchFolder>("world_frame");
        std::string list = "<?xml version=\"1.0\"?>\n<SoundList>\n";
        for (size_t i = 0; i < soundGroups().size(); ++i) {
            std::string const file = "/Tumbel/Audio/g" + std::to_string(soundGroups()[i]) + ".wav";
            TestSupport::writeFile(file.substr(1), wavOfGroup(i));
            bool const loop = soundGroups()[i] == 1 || soundGroups()[i] == 605;
            list += "  <Group id=\"" + std::to_string(soundGroups()[i]) + "\"" + (loop ? " loop=\"1\"" : "") +
                    "><Sound filename=\"" + file + "\"/></Group>\n";
        }
        list += "</SoundList>\n";
        TestSupport::writeFile("Tumbel/Audio/sounds.xml", list);
        ASSERT_TRUE(Vostrel::SoundManager::getInstancePtr()->init("/Tumbel/Audio/sounds.xml", 32000));
        Tumbel::GameSettings::currentLevelIsSandbox = false;
    }
    void TearDown() override {
        mStepper.reset();
        mWorld.reset();
        Vostrel::SoundManager::teardown();
        Vostrel::MediaChannelTable::reset();
        mFolder.reset();
    }

    // Writes the level from map rows (row 0 at the top) and loads it into a new world.
    Tumbel::World& load(std::vector<std::string> const& rows, std::string const& properties = std::string()) {
        LevelMake::LevelSource level;
        std::string error;
        EXPECT_TRUE(levelFromRows(rows, "test", level, error)) << error;
        writeLevelImage(level, "<Objects><Properties>" + properties + "</Properties></Objects>");
        return loadWritten();
    }

    void writeLevelImage(LevelMake::LevelSource const& level, std::string const& xml) {
        std::filesystem::create_directories("Tumbel/Levels");
        // A fresh name per level: the texture manager keeps images by name.
        static int levels = 0;
        mLevelName = "/Tumbel/Levels/test_" + std::to_string(++levels);
        EXPECT_TRUE(writeLevelPNG(mLevelName.substr(1) + ".png", level));
        TestSupport::writeFile(mLevelName.substr(1) + ".xml", xml);
    }

    Tumbel::World& loadWritten() {
        mStepper.reset();
        mWorld.reset();
        mWorld = std::make_unique<Tumbel::World>(0.8f, 80);
        mWorld->loadLevel(mLevelName + ".png", Vostrel::SharedPtr<Vostrel::Callback>());
        EXPECT_FALSE(mWorld->levelLoadFailed());
        mStepper = std::make_unique<Tumbel::WorldStepper>(*mWorld);
        mFake.clearCalls();
        return *mWorld;
    }

    // How many times the group started since the last clear.
    int plays(int group) {
        size_t index = 0;
        while (index < soundGroups().size() && soundGroups()[index] != group) {
            ++index;
        }
        std::string const suffix = " " + std::to_string(wavOfGroup(index).size()) + " bytes)";
        int n = 0;
        for (std::string const& call : mFake.callLog()) {
            if (call.rfind("TVKIT_MEDIA_PlayBuffer(", 0) == 0 && call.size() > suffix.size() &&
                call.compare(call.size() - suffix.size(), suffix.size(), suffix) == 0) {
                ++n;
            }
        }
        return n;
    }

    Tumbel::World::MaterialInfo const& cell(int x, int y) const {
        return mWorld->mMaterialGrid->cells[size_t(y * mWorld->mMaterialGrid->width + x)];
    }
    int material(int x, int y) const { return cell(x, y).material; }
    Vostrel::Vector2 at(int x, int y) const { return mWorld->mGrid->getCellPos(Tumbel::GridCell(x, y)); }

    int liveCount(int kind) const {
        return mWorld->mFluidSim->getParticlesForFluid(kind)->getNumLiveParticles();
    }

    int frame(float dt = 1.0f / 60.0f) { return mStepper->frame(dt); }

    tvkit::testing::FakePlatform mFake;
    std::unique_ptr<TestSupport::ScratchFolder> mFolder;
    std::unique_ptr<Tumbel::World> mWorld;
    std::unique_ptr<Tumbel::WorldStepper> mStepper;
    std::string mLevelName;
};

} // namespace WorldFrameSupport
