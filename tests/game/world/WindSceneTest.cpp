// The wind in a whole level, loaded through the level loader and driven by the world frame:
// a fan blows across a young plant at a slanted wall, the wind turns up the wall's face
// without entering it and dies in a decay zone over the top; water grows the plant, whose
// leaves swing in the wind.
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/SpriteAnimation.h"
#include "game/objects/Plant.h"
#include "game/objects/WindDecayZone.h"
#include "game/objects/WindGenerator.h"
#include "game/simulation/WindParticle.h"
#include "game/simulation/WindParticleSet.h"
#include "game/simulation/WindSimulation.h"
#include "tests/game/objects/SceneSupport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

using namespace Tumbel;
using Vostrel::Vector2;
namespace fs = std::filesystem;

namespace {

constexpr float kDt = 1.0f / 60.0f;

class WindSceneTest : public SceneSupport::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        // The plant's own sprites and the texture archive they (and the fan's band) draw from.
        fs::path const sprites = fs::path(std::getenv("TUMBEL_SOURCE_DIR")) / "content" / "Tumbel" / "Sprites";
        fs::create_directories("Tumbel/Sprites");
        for (auto const& entry : fs::directory_iterator(sprites)) {
            std::string const name = entry.path().filename().string();
            if (name.rfind("plant_", 0) == 0 || name.rfind("obj_plant_", 0) == 0) {
                fs::copy_file(entry.path(), fs::path("Tumbel/Sprites") / name, fs::copy_options::overwrite_existing);
            }
        }
        mArchive = WorldFrameSupport::mountTextureArchive(fs::path(std::getenv("TUMBEL_BINARY_DIR")) / "content");
    }
    void TearDown() override {
        SceneFixture::TearDown();
        if (mArchive) {
            Vostrel::FileManager::getInstancePtr()->removeFileHandler(mArchive);
            delete mArchive;
        }
    }

    // Loads the wind fixture level, without the named object if one is given.
    World& loadWindLevel(std::string const& without = std::string()) {
        LevelMake::LevelSource level;
        std::string error;
        fs::path const file = fs::path(std::getenv("TUMBEL_FIXTURES")) / "levels" / "wind.level";
        EXPECT_TRUE(LevelMake::readLevelFile(file.string(), level, error)) << error;
        std::string xml = level.xml;
        if (!without.empty()) {
            size_t const from = xml.find("  <Object name=\"" + without + "\">");
            EXPECT_NE(std::string::npos, from) << without;
            if (from != std::string::npos) {
                size_t const to = xml.find("</Object>", from) + std::string("</Object>\n").size();
                xml.erase(from, to - from);
            }
        }
        std::srand(5);
        writeLevelImage(level, xml);
        return loadWritten();
    }

    std::vector<WindParticle*> liveWind() const {
        std::vector<WindParticle*> out;
        WindParticleSet* set = mWorld->mWindSim->getParticleSet();
        for (int i = 0; i <= set->getHighestIndex(); ++i) {
            WindParticle& p = set->getParticle(i);
            if (p.mAlive) {
                out.push_back(&p);
            }
        }
        return out;
    }

    int statusAt(Vector2 p) const {
        GridCell const c = mWorld->mGrid->getCellForPos(p);
        return cell(c.x, c.y).collisionStatus;
    }

    Vostrel::FileManager::FH_ZipFileSystem* mArchive = nullptr;
};

// The face of the fixture's wall runs from cell (44, 46) up to (66, 12); the fan's wind meets its
// lower half past the plant, turns up it and blows into the decay zone over its top.
TEST_F(WindSceneTest, WindTurnsAlongTheWallAndDiesInTheZone) {
    World& world = loadWindLevel();
    ASSERT_NE(nullptr, named<WindGenerator>("fan"));
    WindDecayZone* zone = named<WindDecayZone>("zone");
    ASSERT_NE(nullptr, zone);
    ASSERT_TRUE(zone->mWindCollision);

    Vector2 const along = (at(66, 12) - at(44, 46)).normalisedCopy();
    Vector2 const faceFoot = at(44, 46);
    Vector2 const normal(-along.y, along.x);
    float const near = 3.0f * world.mCellSize;

    // Frames each particle has been inside the material in a row: a particle may overshoot
    // the surface cell in a step, but it is turned back out within a few frames.
    std::map<WindParticle*, int> insideFor;
    int stuck = 0;
    int nearWall = 0;
    int followingWall = 0;
    int entered = 0;
    float longestInZone = 0.0f;
    // Per pool slot: when its particle entered the zone and how far it had travelled then
    // (a shorter distance later means the slot holds a new particle).
    std::map<WindParticle*, std::pair<float, float>> inZone;
    float time = 0.0f;
    for (int f = 0; f < 600; ++f) {
        frame();
        time += kDt;
        for (WindParticle* p : liveWind()) {
            // Curling is the end of a particle's life, drawn where it stands: only the grid
            // pass's particles must keep out of the material.
            bool const filled = !p->mCurling && world.mWorldBounds.contains(p->mPosition) &&
                                statusAt(p->mPosition) == World::COLLISION_FILLED;
            if (filled && ++insideFor[p] > 4) {
                ++stuck;
            } else if (!filled) {
                insideFor.erase(p);
            }
            float const off = std::fabs((p->mPosition - faceFoot).dotProduct(normal));
            Vector2 const v = p->mPosition - p->mPrevPosition;
            float const speed = v.length();
            if (off < near && speed > 1e-3f && !zone->shapeContains(p->mPosition, 0) &&
                p->mPosition.y > faceFoot.y && p->mPosition.y < at(66, 12).y) {
                ++nearWall;
                followingWall += std::fabs(v.dotProduct(along)) > 0.5f * speed ? 1 : 0;
            }
            auto found = inZone.find(p);
            if (found != inZone.end() && p->mDistanceTravelled < found->second.second) {
                inZone.erase(found);
                found = inZone.end();
            }
            if (found == inZone.end() && zone->shapeContains(p->mPosition, 0)) {
                inZone[p] = {time, p->mDistanceTravelled};
                ++entered;
            } else if (found != inZone.end()) {
                longestInZone = std::max(longestInZone, time - found->second.first);
            }
        }
        // Slots whose particle has gone leave the book.
        for (auto it = inZone.begin(); it != inZone.end();) {
            it = it->first->mAlive ? std::next(it) : inZone.erase(it);
        }
    }
    EXPECT_EQ(0, stuck) << "no wind stays inside the wall";
    ASSERT_GT(nearWall, 100);
    EXPECT_GT(followingWall, nearWall * 3 / 4) << "wind near the face runs along it";
    ASSERT_GT(entered, 10) << "the wind reaches the zone";
    EXPECT_LT(longestInZone, 1.2f) << "wind in the zone is gone within about a second";
}

TEST_F(WindSceneTest, WaterGrowsThePlantAndItsLeavesSwingInTheWind) {
    // The largest swing of any leaf off its sway centre over four seconds, how far the plant
    // grew, and whether a leaf was in the wind (touched, or its wind animation playing).
    auto play = [&](bool windless, int& grownBy, bool& hit) {
        loadWindLevel(windless ? "fan" : "");
        Plant* plant = named<Plant>("plant");
        EXPECT_NE(nullptr, plant);
        if (!plant) {
            return 0.0f;
        }
        int const length = plant->mLength;
        float swing = 0.0f;
        hit = false;
        for (int f = 0; f < 240; ++f) {
            frame();
            for (LeafInfo const& leaf : plant->getLeaves()) {
                hit = hit || leaf.mWindHit || (leaf.mWindAnimation && leaf.mWindAnimation->mPlaying);
                if (leaf.mSprite && !leaf.mFalling) {
                    swing = std::max(swing, std::fabs(leaf.mSprite->getLocalAngleZ() - leaf.mSwayCentre));
                }
            }
        }
        grownBy = plant->mLength - length;
        return swing;
    };
    int grown = 0;
    bool hit = false;
    float const windy = play(false, grown, hit);
    EXPECT_GT(grown, 3) << "the water above it reaches the plant";
    EXPECT_TRUE(hit);
    int calmGrown = 0;
    bool calmHit = true;
    float const calm = play(true, calmGrown, calmHit);
    EXPECT_FALSE(calmHit);
    EXPECT_GT(windy, calm + 0.2f) << "calm " << calm << ", windy " << windy;
}

} // namespace
