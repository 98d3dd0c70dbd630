// The collectible: ghosts from the database, exposure, the one report and the fade, and
// the world's reveal check and id query.
#include "game/objects/Collectible.h"

#include "Vostrel/core/DatabaseManager.h"
#include "game/simulation/FluidParticle.h"
#include "game/simulation/FluidSimulation.h"
#include "game/world/World.h"
#include "tests/Vostrel/core/DatabaseTestSupport.h"
#include "tests/game/objects/ObjectTestSupport.h"

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

using namespace ObjectTest;
using Tumbel::Collectible;
using Vostrel::Color;
using Vostrel::Vector2;
namespace TC = TumbelConstants;

namespace {

// One frame at 60 per second. The fade checks count in these steps: 30 of them are half a second.
constexpr float kDt = 1.0f / 60.0f;

// Records one entry per report, so the size of items is the number of reports and a duplicate
// shows up. The pointers are not owned. The callback is bound to this very object; as a fixture
// member it outlives the items local to a test body.
struct Collected {
    std::vector<Collectible*> items;
    void onCollected(void* data) { items.push_back(static_cast<Collectible::CollectedParameters*>(data)->mCollectible); }
    Vostrel::SharedPtr<Vostrel::Callback> callback() {
        return Vostrel::CreateMemberCallbackPtr(*this, &Collected::onCollected);
    }
};

class CollectibleTest : public ::testing::Test {
protected:
    // Runs before each test, so whatever draws from std::rand sees the same sequence on each run,
    // in any test order.
    void SetUp() override { std::srand(7); }
    // Builds an item with a square shape reaching 1 unit each way from its position. The order of
    // the two sprites matters to the tests: index 0 is the one checked for the spin and the fade,
    // index 1 the one checked for the wiggle. The shape and sprites are added before
    // _initFinished. The caller owns the result and must release it before giving it to a world,
    // which deletes its objects.
    std::unique_ptr<Collectible> make(Vector2 at = Vector2(0, 0)) {
        auto item = std::make_unique<Collectible>(at, 0.0f, Vector2(1, 1));
        item->addShape({{-1, -1}, {-1, 1}, {1, 1}, {1, -1}});
        item->addSprite(spriteWith({"IDLE"}), Vector2(0, 0), 0, Vector2(1, 1), false, 0);
        item->addSprite(spriteWith({"IDLE"}), Vector2(0, 0), 0, Vector2(2, 2), false, 0);
        item->_initFinished();
        item->setCollectedCallback(collected.callback());
        item->updateShapes();
        return item;
    }
    Collected collected;
};

// The second column decides: rows with Unlocked 1 make a ghost, a row with 0 or no matching row
// does not. The doubled quote in the SQL stores the plain text o'clock, which the third case looks
// up.
TEST_F(CollectibleTest, AnIdFoundBeforeMakesAGhostAndTheIdIsOnlyEverBound) {
    DbTest::ScratchFolder scratch;
    DbTest::makeDatabase("c.db", R"(
        CREATE TABLE CollectibleInfo (ID INTEGER PRIMARY KEY, Unlocked INTEGER, HasViewed INTEGER, BaseName TEXT);
        INSERT INTO CollectibleInfo VALUES (1, 1, 0, 'col_found'), (2, 0, 0, 'col_new'), (3, 1, 0, 'o''clock');)");
    ASSERT_TRUE(Vostrel::DatabaseManager::openDatabase("c.db"));
    struct Case {
        char const* id;
        bool ghost;
    } const cases[] = {
        {"col_found", true},
        {"col_new", false},
        {"o'clock", true},                    // a quote in the id is a value, not SQL
        {"x' OR '1'='1", false},              // nor does text from a level change the query
        {"col_new'; DROP TABLE CollectibleInfo; --", false},
        {"", false},
    };
    // A fresh item for each id, so that a ghost's colour and brightness cannot carry over into the
    // next case.
    for (Case const& c : cases) {
        auto item = make();
        item->setProperties(props({{"CollectibleID", c.id}}));
        EXPECT_EQ(c.id, item->getCollectibleID());
        EXPECT_EQ(c.ghost, item->isGhost()) << c.id;
        EXPECT_FLOAT_EQ(c.ghost ? 0.5f : 1.0f, item->mBrightness) << c.id;
        Color const expected = c.ghost ? Collectible::GHOST_COLOR : Collectible::NORMAL_COLOR;
        EXPECT_EQ(expected, item->mColor) << c.id;
        if (c.ghost) {
            EXPECT_EQ(Collectible::GHOST_COLOR, item->getBackgroundSprite(1)->getTint());
        }
    }
    // The count needs the table to be there still with its three rows, so it fails if the DROP in
    // one of the ids was run.
    EXPECT_EQ(3, DbTest::readInt("c.db", "SELECT COUNT(*) FROM CollectibleInfo"));
    Vostrel::DatabaseManager::closeDatabase();
    // Without a database there is nothing found, and no crash.
    auto item = make();
    // The same id made a ghost while the database was open, so the different answer comes from the
    // closed database alone.
    item->setProperties(props({{"CollectibleID", "col_found"}}));
    EXPECT_FALSE(item->isGhost());
}

TEST_F(CollectibleTest, FullyExposedItReportsOnceFadesAndGoes) {
    auto item = make();
    item->setExposed(Collectible::ES_PARTLY);
    item->update(kDt);
    item->update(kDt);
    // The angle is a sine of the state timer, 8 degrees at most, turned into radians. After two
    // steps the timer is 0.0333 s: sin(0.2667) is about 0.2635, times 8 gives 2.108 degrees, or
    // about 0.0368 radians.
    EXPECT_NEAR(std::sin(8.0f * 2 * kDt) * 8.0f * 0.017453292f, item->getBackgroundSprite(1)->getLocalAngleZ(), 1e-5f)
        << "wiggling";
    item->setExposed(Collectible::ES_PARTLY);
    EXPECT_FLOAT_EQ(2 * kDt, item->mStateTimer) << "the same state again keeps the timer";

    item->setExposed(Collectible::ES_EXPOSED);
    EXPECT_FLOAT_EQ(0.0f, item->mStateTimer);
    EXPECT_TRUE(collected.items.empty()) << "reported from the update, not the setter";
    item->update(kDt);
    EXPECT_EQ((std::vector<Collectible*>{item.get()}), collected.items);
    EXPECT_TRUE(item->isCollected());
    // Leaving state 2 and coming back during the fade reports nothing more.
    item->setExposed(Collectible::ES_PARTLY);
    // This second change to ES_EXPOSED would ask for another report if the item did not remember
    // that it was collected; the count after the loop must still be 1.
    item->setExposed(Collectible::ES_EXPOSED);
    // The update that reported left the fade at 0, so these 30 steps bring it to about 0.5 s.
    for (int i = 0; i < 30; ++i) {
        item->update(kDt);
    }
    EXPECT_EQ(1u, collected.items.size());
    EXPECT_FALSE(item->mDead);
    // The factor 1.0 is the brightness of an item that is no ghost. Halfway, the level is about
    // 0.5 and the tint about 127.5; the tolerance of 1 takes up the rounding to 8 bits.
    float const level = (1.0f - item->mCollectedFadeTime) * 1.0f;
    EXPECT_NEAR(level * 255.0f, item->getBackgroundSprite(0)->getTint().r, 1.0f);
    EXPECT_EQ(Color(0, 0, 0, 0), item->getBackgroundSprite(1)->getTint());
    // With the 30 steps before, this makes 61, or about 1.017 s. The one step beyond a full second
    // keeps rounding in the summed time from leaving the fade just short of its end.
    for (int i = 0; i < 31; ++i) {
        item->update(kDt);
    }
    EXPECT_TRUE(item->mFadeFinished);
    EXPECT_TRUE(item->mDead) << "marked for the world to remove";
    EXPECT_EQ(1u, collected.items.size());
}

// Exposing the item is a request that the next update carries out if the item is still exposed by
// then. Covering it partly in between cancels the request but not the item: exposed again, it
// reports as usual.
TEST_F(CollectibleTest, AReportAskedForIsDroppedWhenTheItemIsCoveredAgainFirst) {
    auto item = make();
    item->setExposed(Collectible::ES_EXPOSED);
    item->setExposed(Collectible::ES_PARTLY);
    item->update(kDt);
    EXPECT_TRUE(collected.items.empty());
    EXPECT_FALSE(item->isCollected());
    item->setExposed(Collectible::ES_EXPOSED);
    item->update(kDt);
    EXPECT_EQ(1u, collected.items.size());
}

TEST_F(CollectibleTest, AGhostFadesFromHalfBrightness) {
    auto item = make();
    item->turnToGhost();
    item->setExposed(Collectible::ES_EXPOSED);
    item->update(kDt); // reports; the fade starts at 0
    item->update(kDt);
    // One step into the fade, a ghost's level is 59/60 of its half brightness, about 0.492, so the
    // alpha is near 125. An ordinary item would be near 251 here.
    float const level = (1.0f - kDt) * 0.5f;
    EXPECT_NEAR(level * 255.0f, item->getBackgroundSprite(0)->getTint().a, 1.0f);
}

TEST_F(CollectibleTest, FluidPassesAndTheItemSpinsEveryUpdate) {
    auto item = make();
    Vostrel::AABB const box(Vector2(-40, -40), Vector2(40, 40));
    Tumbel::World world(1.0f, 10);
    world.mFluidSim = new Tumbel::FluidSimulation(64, box, box, &world);
    // The particle sits at 0.2, 0.2, well inside the item's square from -1 to 1, so an object that
    // blocks fluid would have to move it.
    Tumbel::FluidParticle* p = world.mFluidSim->addParticle(TC::FLUID_ACIDWATER, 1.0f, Vector2(0.2f, 0.2f),
                                                            Vector2(0.1f, 0.1f), 0.0f);
    // Starts as true so that the false expected below proves the handler wrote it.
    bool remove = true;
    item->particleHasCollided(*world.mFluidSim, *p, 0, remove);
    EXPECT_FALSE(remove);
    EXPECT_EQ(Vector2(0.2f, 0.2f), p->mPosition) << "not pushed out";
    // The sign is left out because the item may spin either way; the range applies to the size of
    // the speed.
    float const spin = std::fabs(item->mSpinSpeed);
    EXPECT_GE(spin, 0.01f);
    EXPECT_LE(spin, 0.015f);
    item->update(kDt);
    item->update(kDt);
    // The spin speed is an angle per update, not per second: two updates add it twice and kDt does
    // not enter. The range above thus gives 0.02 to 0.03 radians here.
    EXPECT_NEAR(2.0f * item->mSpinSpeed, item->getBackgroundSprite(0)->getLocalAngleZ(), 1e-6f);
    item->handleTouchDown(Vector2(1, 1));
    EXPECT_FLOAT_EQ(TC::COLLECTIBLE_TAP_DURATION, item->mTapTimer);
    EXPECT_TRUE(item->handleLostTouch());
}

// ---- the world's side --------------------------------------------------------------

TEST_F(CollectibleTest, TheWorldRevealsItByTheEmptyCellsUnderItsShape) {
    Tumbel::World world(1.0f, 10);
    world._createGrids(10, 10);
    auto fill = [&](int material) {
        for (int i = 0; i < world.mMaterialGrid->count; ++i) {
            world.mMaterialGrid->cells[i].material = static_cast<uint8_t>(material);
        }
    };
    // Cells are stored row by row, so the index is y times the width plus x.
    auto set = [&](int x, int y, int material) {
        world.mMaterialGrid->cells[y * world.mMaterialGrid->width + x].material = static_cast<uint8_t>(material);
    };
    // A 2 x 2 cell item (its shape covers the centres of cells 4..5 x 4..5).
    Collectible* item = make(world.mGrid->getCellPos(Tumbel::GridCell(4, 4)) + world.mGrid->halfCellSize).release();
    item->updateShapes();
    world.mObjects.push_back(item); // the world deletes it
    fill(TC::MATERIAL_DIRT);
    // The check is called directly, so each expected state follows from the cells as they are now,
    // without stepping the world.
    world._collectibleIsRevealedCheck(item);
    EXPECT_EQ(Collectible::ES_COVERED, item->getExposed());
    set(4, 4, TC::MATERIAL_EMPTY);
    set(3, 3, TC::MATERIAL_EMPTY); // outside the shape: not counted
    // One of the four cells under the shape is empty now, which is enough for ES_PARTLY;
    // ES_EXPOSED needs the other three as well.
    world._collectibleIsRevealedCheck(item);
    EXPECT_EQ(Collectible::ES_PARTLY, item->getExposed());
    set(5, 4, TC::MATERIAL_EMPTY);
    set(4, 5, TC::MATERIAL_EMPTY);
    set(5, 5, TC::MATERIAL_EMPTY);
    world._collectibleIsRevealedCheck(item);
    EXPECT_EQ(Collectible::ES_EXPOSED, item->getExposed());

    // A shape that covers no cell centre counts as fully uncovered.
    auto* tiny = new Collectible(world.mGrid->getCellPos(Tumbel::GridCell(1, 1)) + world.mGrid->halfCellSize * 0.5f,
                                 0.0f, Vector2(1, 1));
    // The square reaches 0.1 each way and sits a quarter cell off the cell's position, so no cell
    // centre falls inside it.
    tiny->addShape({{-0.1f, -0.1f}, {-0.1f, 0.1f}, {0.1f, 0.1f}, {0.1f, -0.1f}});
    tiny->updateShapes();
    world.mObjects.push_back(tiny);
    // Cell 1, 1 is still dirt, so the result comes from there being no cells to count, not from an
    // empty one.
    world._collectibleIsRevealedCheck(tiny);
    EXPECT_EQ(Collectible::ES_EXPOSED, tiny->getExposed());
}

// Every dig looks again at the items it may have laid bare, also the quiet cuts objects make
// as a level loads (no dust, no sound).
TEST_F(CollectibleTest, EveryDigOverItRevealsIt) {
    for (bool effects : {true, false}) {
        Tumbel::World world(1.0f, 10);
        world._createGrids(10, 10);
        for (int i = 0; i < world.mMaterialGrid->count; ++i) {
            world.mMaterialGrid->cells[i].material = static_cast<uint8_t>(TC::MATERIAL_DIRT);
        }
        Vector2 const at = world.mGrid->getCellPos(Tumbel::GridCell(4, 4)) + world.mGrid->halfCellSize;
        Collectible* item = make(at).release();
        item->updateShapes();
        world.mObjects.push_back(item); // the world deletes it
        // Both ends of the capsule are the same point, which makes it a circle three cells in
        // radius around the item, far beyond the four cells under its shape. No reveal check is
        // called here: the dig has to make it itself.
        world._clearMaterialInCapsule(world.mMaterialGrid, at, at, 3.0f * world.mGrid->absCellSize.x,
                                      {TC::MATERIAL_DIRT}, false, effects);
        EXPECT_EQ(Collectible::ES_EXPOSED, item->getExposed()) << "effects " << effects;
    }
}

TEST_F(CollectibleTest, TheWorldNamesTheFirstCollectibleId) {
    Tumbel::World world(1.0f, 10);
    EXPECT_EQ("", world.getCollectibleID());
    // An object that is no collectible comes first in the list, so the query has to pass over it
    // instead of reading its id.
    auto* other = new Tumbel::InteractiveObject(Vector2(0, 0), 0, Vector2(1, 1), -1, true, false);
    world.mObjects.push_back(other);
    for (char const* id : {"col_lemon", "col_lime"}) {
        Collectible* item = make().release();
        // Set on the field directly, so no database lookup takes part.
        item->mCollectibleID = id;
        world.mObjects.push_back(item);
    }
    EXPECT_EQ("col_lemon", world.getCollectibleID());
}

} // namespace
