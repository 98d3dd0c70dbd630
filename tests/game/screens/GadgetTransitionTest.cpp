// The game's transition factory and the gadget transition without drawing: which ids the
// factories answer, the phases, the pieces and where they stay or travel. The pieces load
// the built textures, so the shared GL context is current.

#include "game/screens/CustomTransitionLoader.h"
#include "game/screens/Transition_Gadget.h"

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/screens/TransitionLoader.h"
#include "Vostrel/screens/Transition_Fade.h"
#include "tests/Vostrel/screens/RecordingScreens.h"
#include "tests/content/ContentGLTest.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Vostrel;
using TestScreens::runPhases;
using Tumbel::CustomTransitionLoader;
using Tumbel::Transition_Gadget;

namespace {

class GadgetTransitionTest : public ContentTest::ContentGLTest {
protected:
    void SetUp() override {
        if (!setUpContent()) {
            return;
        }
        // The size is set before any gadget is set up, because the positions expected below are in
        // these units: the middle is (640, 360), and 36 and 684 lie equally far from the top and
        // bottom edges.
        ScreenCoord::sScreenSize = Vector2(1280.0f, 720.0f);
        ContentTest::mountTextureArchive();
    }
};

PropertyList parameters(float pause, std::vector<std::pair<std::string, Property>> const& more = {}) {
    PropertyList list;
    list.setValueForKey(Transition::tk_pauseLength, Property(pause));
    for (auto const& entry : more) {
        list.setValueForKey(entry.first, entry.second);
    }
    return list;
}

// Keyed by the address of each piece, with its position copied, so a snapshot keeps the old values
// while the gadget moves on. Two snapshots can be compared only while the same piece objects live,
// so never across a second setup, which rebuilds them.
std::map<Transition_Gadget::TransitionTexture const*, Vector2> positions(Transition_Gadget const& gadget) {
    std::map<Transition_Gadget::TransitionTexture const*, Vector2> where;
    for (auto const& entry : gadget.getTextures()) {
        where[entry.first] = entry.first->position;
    }
    return where;
}

} // namespace

TEST_F(GadgetTransitionTest, TheEngineMakesZeroToFiveAndTheGameOnlySix) {
    CustomTransitionLoader game;
    // Runs past 6 so that 7 and 8 show that neither factory answers an unknown id.
    for (unsigned int id = 0; id <= 8; ++id) {
        SCOPED_TRACE(id);
        TransitionLoaderRequest engine = {id, nullptr};
        TransitionLoader::transitionFromNameDefault(&engine);
        EXPECT_EQ(id <= 5, engine.transition != nullptr);
        // The caller owns what the factory made. For an id it doesn't answer the pointer is still
        // null, and deleting null does nothing.
        delete engine.transition;

        // A fresh request, since the engine's may hold the pointer just deleted.
        TransitionLoaderRequest ours = {id, nullptr};
        game.transitionFromName(&ours);
        EXPECT_EQ(id == 6, ours.transition != nullptr);
        EXPECT_EQ(id == 6, dynamic_cast<Transition_Gadget*>(ours.transition) != nullptr);
        delete ours.transition;
    }
}

TEST_F(GadgetTransitionTest, InitAppendsTheFactoryOnceAfterTheEngines) {
    size_t const before = TransitionLoader::getTransitionLoaderCount();
    CustomTransitionLoader::init();
    size_t const after = TransitionLoader::getTransitionLoaderCount();
    // At most one more, not exactly one: the loader list is static, so the factory may already be
    // in it when this test starts. The second init below must then leave the count alone.
    EXPECT_LE(after, before + 1);
    CustomTransitionLoader::init();
    EXPECT_EQ(after, TransitionLoader::getTransitionLoaderCount());

    // The engine still answers its own ids; 6 now reaches the game.
    std::unique_ptr<Transition> fade(TransitionLoader::createTransition(1));
    std::unique_ptr<Transition> gadget(TransitionLoader::createTransition(6));
    EXPECT_NE(nullptr, dynamic_cast<Transition_Fade*>(fade.get()));
    EXPECT_NE(nullptr, dynamic_cast<Transition_Gadget*>(gadget.get()));
    EXPECT_EQ(nullptr, TransitionLoader::createTransition(7));
}

TEST_F(GadgetTransitionTest, PhasesCoverForHalfTheDurationReportCoveredOnceThenUncoverThroughThePause) {
    // How many updates of dt report covering and uncovering. Covered and finished are reported
    // once each whatever the step, so they need no count.
    struct Case {
        float dt;
        unsigned int covering, uncovering;
    };
    // Duration 1, pause 0.2: 1 while below 0.5 s, 2 once, 3 while below 1.2 s, then 4.
    std::vector<Case> const cases = {
        {1.0f / 64.0f, 31, 44}, // 1 until 31/64 s, 2 at 32/64, 3 until 76/64, 4 at 77/64
        {0.25f, 1, 2},          // 0.25: 1; 0.5: 2; 0.75, 1.0: 3; 1.25: 4
        {0.6f, 0, 0},           // 0.6: 2; 1.2: 4
    };
    // A long step may skip a phase but not the covered one: with 0.6 s the first update is already
    // past 0.5 s, so covered comes with no covering before it, and the second reaches 1.2 s and
    // finishes.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.dt);
        Transition_Gadget gadget;
        gadget.setup(1.0f, parameters(0.2f));
        EXPECT_FLOAT_EQ(0.2f, gadget.getPauseLength());
        std::vector<unsigned int> expected(c.covering, Transition::Phase_Covering);
        expected.push_back(Transition::Phase_Covered);
        expected.insert(expected.end(), c.uncovering, Transition::Phase_Uncovering);
        expected.push_back(Transition::Phase_Finished);
        EXPECT_EQ(expected, runPhases(gadget, c.dt));
        // Holds even when the last step overshoots, as 1.25 s does against a total of 1.2 s.
        EXPECT_EQ(gadget.getEndPos(), gadget.getCurrentPos());
    }
}

TEST_F(GadgetTransitionTest, SetupWithADurationAloneBuildsNoPieces) {
    Transition_Gadget gadget;
    gadget.setup(1.0f);
    EXPECT_TRUE(gadget.getTextures().empty());
    // The path runs from below the screen to above it.
    EXPECT_EQ(Vector2(640.0f, 1080.0f), gadget.getStartPos());
    EXPECT_EQ(Vector2(640.0f, -1080.0f), gadget.getEndPos());
    EXPECT_EQ(gadget.getStartPos(), gadget.getCurrentPos());
    EXPECT_EQ(0.0f, gadget.getPauseLength());
    // Updating works with no pieces to move.
    EXPECT_EQ(Transition::Phase_Covering, gadget.update(0.1f));
}

TEST_F(GadgetTransitionTest, WithoutOpenTheElevenPiecesStayAtTheTopAndBottomEdges) {
    Transition_Gadget gadget;
    gadget.setup(1.0f, parameters(0.2f));
    ASSERT_FALSE(gadget.isOpen());
    ASSERT_EQ(11u, gadget.getTextures().size());

    std::map<int, int> perLayer;
    int upper = 0;
    SharedPtr<Texture> const error = TextureManager::getManager()->getErrorTexture();
    for (auto const& entry : gadget.getTextures()) {
        Transition_Gadget::TransitionTexture const& piece = *entry.first;
        // The mapped value is the piece's layer; the totals below, 4 + 4 + 1 + 1 + 1, make up the
        // eleven pieces.
        ++perLayer[entry.second];
        upper += piece.upper ? 1 : 0;
        EXPECT_FLOAT_EQ(piece.upper ? 36.0f : 684.0f, piece.position.y);
        // Only the long arms on the right are mirrored.
        EXPECT_EQ(piece.position.x == 1088.0f && entry.second == 0, piece.size.x < 0.0f);
        // A negative width mirrors a piece; no piece is flipped vertically.
        EXPECT_GT(piece.size.y, 0.0f);
        // Must stop the test on null, as the next check reads through the pointer.
        ASSERT_TRUE(piece.texture);
        EXPECT_NE(error.get(), piece.texture.get()) << piece.texture->getFileName() << " was not built";
    }
    EXPECT_EQ((std::map<int, int>{{0, 4}, {1, 4}, {2, 1}, {3, 1}, {4, 1}}), perLayer);
    EXPECT_EQ(6, upper);

    auto const start = positions(gadget);
    // With 1/64 s steps the finish comes at the 77th update, just past 1.2 s. The limit of 200
    // only bounds the loop.
    for (int i = 0; i < 200; ++i) {
        unsigned int const phase = gadget.update(1.0f / 64.0f);
        // Checked before the break, so the finishing update is covered too.
        ASSERT_EQ(start, positions(gadget)) << "after update " << i;
        if (phase == Transition::Phase_Finished) {
            break;
        }
    }
}

TEST_F(GadgetTransitionTest, OpenIsReadAsExactlyOneAndKeptWhenAbsent) {
    struct Case {
        Property value;
        bool open;
    };
    // The 2 shows that open isn't a test for non-zero, and the "1" that text is converted to a
    // number.
    std::vector<Case> const cases = {
        {Property(1), true}, {Property(0), false}, {Property(2), false}, {Property("1"), true}};
    for (Case const& c : cases) {
        Transition_Gadget gadget;
        gadget.setup(1.0f, parameters(0.0f, {{Transition_Gadget::tk_open, c.value}}));
        EXPECT_EQ(c.open, gadget.isOpen()) << c.value.asString();
        // The same gadget set up again without the key: the earlier value must survive, whether it
        // was open or not.
        gadget.setup(1.0f, parameters(0.0f));
        EXPECT_EQ(c.open, gadget.isOpen()) << c.value.asString();
        // A second set-up rebuilds the frame rather than adding to it.
        EXPECT_EQ(11u, gadget.getTextures().size());
    }
}

TEST_F(GadgetTransitionTest, OpenPiecesStartInTheMiddleAndRiseTogetherWithThePath) {
    Transition_Gadget gadget;
    gadget.setup(1.0f, parameters(0.0f, {{Transition_Gadget::tk_open, Property(1)}}));
    auto const start = positions(gadget);
    for (auto const& entry : start) {
        EXPECT_FLOAT_EQ(360.0f, entry.second.y);
    }

    // A quarter of the way: half of the first half, the path from 1080 to 0.
    EXPECT_EQ(Transition::Phase_Covering, gadget.update(0.25f));
    EXPECT_EQ(Vector2(640.0f, 0.0f), gadget.getCurrentPos());
    for (auto const& entry : positions(gadget)) {
        // Looking up by address works because update moves the pieces in place; at() would throw
        // for a piece missing from the first snapshot.
        EXPECT_FLOAT_EQ(start.at(entry.first).x, entry.second.x);
        // A piece shifts by as much as the path has: from 1080 to 0 is -1080, which takes 360 to
        // -720, for upper and lower pieces alike.
        EXPECT_FLOAT_EQ(360.0f - 1080.0f, entry.second.y) << (entry.first->upper ? "upper" : "lower");
    }
    // The covered phase moves nothing; the end of the path is reached at the finish.
    auto const covered = positions(gadget);
    EXPECT_EQ(Transition::Phase_Covered, gadget.update(0.25f));
    // With no pause the whole run lasts 1 s, so the four quarter steps give covering, covered,
    // uncovering and finished in turn.
    EXPECT_EQ(Transition::Phase_Uncovering, gadget.update(0.25f));
    EXPECT_EQ(Transition::Phase_Finished, gadget.update(0.25f));
    // The snapshot was taken before the covered update, so uncovering and finishing leave the
    // pieces in place as well; only the current position goes on to the end.
    EXPECT_EQ(covered, positions(gadget));
    EXPECT_EQ(gadget.getEndPos(), gadget.getCurrentPos());
}
