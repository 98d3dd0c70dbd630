#include "Vostrel/graphics/Flipbook.h"

#include "Vostrel/graphics/Texture.h"
#include "tests/Vostrel/graphics/ContentFixtures.h"
#include "tests/support/GLTestContext.h"

#include <limits>

using namespace Vostrel;

namespace {
class FlipbookTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        GraphicsTest::installSpriteFixtures();
    }
};
} // namespace

TEST_F(FlipbookTest, CellsAreCountedRowByRowFromTheTopLeft) {
    Flipbook book("/Tumbel/Sprites/grid.flipbook");
    ASSERT_TRUE(book.mTexture);
    // Cells outside the 4 by 2 grid are skipped.
    ASSERT_EQ(book.mFrames.size(), 2u);
    EXPECT_EQ(book.mFrames[0].mTextureRect, Rect(0.25f, 0.5f, 0.25f, 0.5f));
    EXPECT_FLOAT_EQ(book.mFrames[0].mDuration, 0.2f);
    EXPECT_EQ(book.mFrames[1].mTextureRect, Rect(0.5f, 0.0f, 0.25f, 0.5f));
    EXPECT_FLOAT_EQ(book.mFrames[1].mDuration, 0.05f);
}

TEST_F(FlipbookTest, UpdatePassesFramesByTheirDurations) {
    Flipbook three("/Tumbel/Sprites/three.flipbook");
    ASSERT_EQ(three.mFrames.size(), 3u);
    three.update(0.25f); // time left starts at 0: frames 1 and 2 pass, then back to 0
    EXPECT_EQ(three.mCurrentFrame, 0);
    EXPECT_NEAR(three.mTimeLeft, 0.05f, 1e-6f);

    // A long step lands where the short steps would: 1000.05 s is 3333 turns of
    // 0.3 s and 0.15 s more, halfway through the third frame.
    Flipbook longStep("/Tumbel/Sprites/three.flipbook");
    longStep.update(1000.05f);
    EXPECT_EQ(longStep.mCurrentFrame, 2);
    EXPECT_NEAR(longStep.mTimeLeft, 0.05f, 1e-3f);

    Flipbook single("/Tumbel/Sprites/single.flipbook");
    for (int i = 0; i < 5; ++i) {
        single.update(0.3f);
        EXPECT_EQ(single.mCurrentFrame, 0);
    }

    // Frames of no time are passed over; with no time at all nothing moves.
    Flipbook mixed("/Tumbel/Sprites/mixed.flipbook");
    ASSERT_EQ(mixed.mFrames.size(), 4u);
    EXPECT_EQ(mixed.mFrames[2].mDuration, 0.0f);
    mixed.update(0.05f);
    EXPECT_EQ(mixed.mCurrentFrame, 1);
    mixed.update(0.1f);
    EXPECT_EQ(mixed.mCurrentFrame, 3);
    Flipbook timeless("/Tumbel/Sprites/timeless.flipbook");
    ASSERT_EQ(timeless.mFrames.size(), 2u);
    timeless.update(1.0f);
    timeless.update(std::numeric_limits<float>::infinity());
    EXPECT_EQ(timeless.mCurrentFrame, 0);
    three.update(std::numeric_limits<float>::infinity());
    EXPECT_EQ(three.mCurrentFrame, 0);
}

TEST_F(FlipbookTest, FilesWithoutUsableCellsGiveAnEmptyFlipbook) {
    for (char const* path : {"/Tumbel/Sprites/notiling.flipbook", "/Tumbel/Sprites/missing.flipbook",
                             "/Tumbel/Sprites/broken.xml", "/Tumbel/Sprites/hero.xml"}) {
        Flipbook book(path);
        EXPECT_TRUE(book.mFrames.empty()) << path;
        book.update(0.5f);
        EXPECT_EQ(book.mCurrentFrame, 0);
        EXPECT_EQ(book.mTimeLeft, 0.0f);
    }
}
