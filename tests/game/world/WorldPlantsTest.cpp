// Plants and wind decay zones through the level loader: plants are numbered and entered
// in the loop maps, take the level's plant values when made before the level properties,
// and the world's wind dies in a decay zone through the world's object pass.
#include "game/world/World.h"

#include "game/objects/Plant.h"
#include "game/objects/WindDecayZone.h"
#include "game/simulation/WindParticle.h"
#include "game/simulation/WindSimulation.h"
#include "tests/game/world/WorldFrameSupport.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Tumbel;
using Vostrel::Vector2;
namespace fs = std::filesystem;
using SEI = Vostrel::SoundEffectInstance;

namespace {

// Runs a small level through the real loader from a scratch directory and checks the objects that
// result. Setup makes that directory current and copies in the two object files, so the test can
// write its level under a relative path and load it with a leading slash. The test then drives the
// wind simulation by hand until a particle dies.
class WorldPlantsTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Read before the directory changes; GoogleTest runs TearDown even after a fatal failure
        // in SetUp, so the old directory comes back then too.
        mPrevious = fs::current_path();
        fs::path const dir = fs::path(TestSupport::artefactDir()) / "world-plants";
        fs::create_directories(dir / "Tumbel" / "Levels");
        fs::create_directories(dir / "Tumbel" / "Objects");
        fs::current_path(dir);
        // A relative value would resolve against the scratch directory, which is already current
        // here.
        char const* source = std::getenv("TUMBEL_SOURCE_DIR");
        ASSERT_NE(nullptr, source);
        for (char const* file : {"plant.hs", "winddecayzone.hs"}) {
            // Without overwriting, a copy left by an earlier run would make copy_file throw.
            fs::copy_file(fs::path(source) / "content" / "Tumbel" / "Objects" / file,
                          fs::path("Tumbel/Objects") / file, fs::copy_options::overwrite_existing);
        }
        std::srand(5);
    }
    void TearDown() override { fs::current_path(mPrevious); }

    // The arguments go into the XML unescaped, so they must hold no quotes or markup; cell is
    // "column,row" text such as "10,30".
    static std::string object(char const* name, char const* type, char const* file, char const* cell) {
        return std::string("  <Object name=\"") + name + "\"><GridLocation value=\"" + cell +
               "\"/><Properties><Property name=\"Type\" value=\"" + type +
               "\"/><Property name=\"Filename\" value=\"" + file + "\"/></Properties></Object>\n";
    }

    fs::path mPrevious;
};

TEST_F(WorldPlantsTest, LoaderMakesNumberedPlantsAndDecayZonesThatEndTheWorldsWind) {
    LevelMake::LevelSource level;
    std::string error;
    ASSERT_TRUE(WorldFrameSupport::levelFromRows(WorldFrameSupport::blankRows(40, 40), "plants", level, error))
        << error;
    ASSERT_TRUE(WorldFrameSupport::writeLevelPNG("Tumbel/Levels/plants.png", level));
    // The level properties sit between the two plants because their place in the file decides
    // which plant takes them. The temporary stream closes at the end of this statement, so the
    // file is complete before loading.
    std::ofstream("Tumbel/Levels/plants.xml")
        << "<Objects>\n" + object("early", "plant", "/Tumbel/Objects/plant.hs", "10,30") +
               "  <Properties><Property name=\"PlantMaxWidth\" value=\"7\"/>"
               "<Property name=\"PlantSegmentGrowthTime\" value=\"0.2\"/>"
               "<Property name=\"PlantSegmentLength\" value=\"4\"/></Properties>\n" +
               object("late", "plant", "/Tumbel/Objects/plant.hs", "20,30") +
               object("calm", "winddecayzone", "/Tumbel/Objects/winddecayzone.hs", "20,10") + "</Objects>";
    World world(0.8f, 80);
    world.loadLevel("/Tumbel/Levels/plants.png", Vostrel::SharedPtr<Vostrel::Callback>());
    auto* early = dynamic_cast<Plant*>(world.mLoading.mObjectsByName["early"]);
    auto* late = dynamic_cast<Plant*>(world.mLoading.mObjectsByName["late"]);
    auto* zone = dynamic_cast<WindDecayZone*>(world.mLoading.mObjectsByName["calm"]);
    // The casts give null for an object of another type, so this catches wrong types as well.
    ASSERT_TRUE(early && late && zone);

    EXPECT_EQ(early->mPlantIdentity, 1);
    EXPECT_EQ(late->mPlantIdentity, 2);
    for (int identity : {1, 2}) {
        // at() throws for an absent key, so a plant that was never entered cannot pass as stopped.
        EXPECT_EQ(world.mSounds.mGrowSoundStates.at(identity), SEI::ES_Stopped);
        EXPECT_EQ(world.mSounds.mShrinkSoundStates.at(identity), SEI::ES_Stopped);
    }
    EXPECT_EQ(early->mMaxWidth, 7.0f) << "made before the level values: takes them";
    EXPECT_EQ(early->mGrowthTime, 0.2f);
    EXPECT_EQ(early->mSegmentLength, 1.5f) << "its own segment length stays";
    EXPECT_EQ(late->mMaxWidth, 5.85f) << "made after them: keeps its own";
    EXPECT_EQ(early->getLocalScale2D(), Vector2(1, 1));
    EXPECT_TRUE(zone->mWindCollision);

    ASSERT_NE(world.mWindSim, nullptr);
    Vector2 const centre = zone->getWorldPosition2D();
    Vector2 from = centre - Vector2(8.0f, 0.0f);
    // The previous position lies 0.3 to the left, which sends the particle right; at a steady 0.3
    // per update, the 8 units take about 27 updates, or 0.45 s.
    Vector2 previous = from - Vector2(0.3f, 0.0f);
    WindParticle* p = world.mWindSim->addParticle(1.0f, from, previous, 200.0f);
    ASSERT_NE(p, nullptr);
    float t = 0.0f;
    // The time limit ends the loop after about 180 updates if the particle never dies.
    while (p->mAlive && t < 3.0f) {
        world.mWindSim->update(1.0f / 60.0f);
        t += 1.0f / 60.0f;
    }
    EXPECT_FALSE(p->mAlive) << "ended in the zone";
    EXPECT_LT(t, 1.8f);
}

} // namespace
