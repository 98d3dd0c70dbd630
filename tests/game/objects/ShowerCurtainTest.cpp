// The shower curtain: a gathered top row stays, the finger never moves the top row, an
// undisturbed curtain hangs at its rest lengths unshaded, and its tweakables bind and unbind.
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/ValueTweaker.h"
#include "game/objects/ShowerCurtain.h"

#include <gtest/gtest.h>

#include <memory>

using Tumbel::ShowerCurtain;
using Vostrel::Vector2;

namespace {

// 4 x 6 gaps over 200 x 300 units (screen-sized links of 50), top left at (0, 0).
std::unique_ptr<ShowerCurtain> makeCurtain(float gather) {
    std::unique_ptr<ShowerCurtain> curtain(new ShowerCurtain());
    curtain->init(200.0f, 300.0f, 4, 6, Vector2(0.0f, 0.0f), 1.0f, gather);
    return curtain;
}

} // namespace

TEST(ShowerCurtain, AGatheredTopRowStaysAndTheClothHangsAtItsRestLengthsUnshaded) {
    Vector2 const convert = Vostrel::ScreenCoord::sResConvert;
    Vostrel::ScreenCoord::sResConvert = Vector2(1.0f, 1.0f);
    std::unique_ptr<ShowerCurtain> curtain = makeCurtain(0.5f);
    curtain->mGravity = -curtain->mGravity; // hangs down in a y-up world
    for (int i = 0; i < 300; ++i) {
        curtain->update(1.0f / 60.0f);
    }
    Vostrel::ScreenCoord::sResConvert = convert;
    for (int j = 0; j < curtain->getColumns(); ++j) {
        EXPECT_EQ(Vector2(25.0f * float(j), 0.0f), curtain->particle(j, 0)) << j;
    }
    for (int k = 1; k < curtain->getRows(); ++k) {
        float const link = (curtain->particle(2, k) - curtain->particle(2, k - 1)).length();
        EXPECT_NEAR(curtain->getRowSpacing(), link, 0.35f * curtain->getRowSpacing()) << k;
        EXPECT_LT(curtain->particle(2, k).y, curtain->particle(2, k - 1).y) << k;
    }
    // The column links of the gathered top are squeezed: shaded. A fresh ungathered
    // curtain is not.
    EXPECT_LT(curtain->_getLightingForVert(1, 0).r, 255);
    std::unique_ptr<ShowerCurtain> flat = makeCurtain(1.0f);
    EXPECT_EQ(255, flat->_getLightingForVert(2, 3).r);
    flat->_buildVertices();
    EXPECT_EQ(size_t(2 * 6 * 6), flat->getVertices().size());
}

TEST(ShowerCurtain, AFingerPushesOnlyBelowTheTopRowWithinItsReach) {
    std::unique_ptr<ShowerCurtain> curtain = makeCurtain(1.0f);
    std::vector<Vostrel::Particle> const before = curtain->getParticles().mParticles;
    // Through the top-left corner: reach 40; (0, 50) is 50 away, (50, 0) is in the top row.
    curtain->handleTouchMoved(Vector2(0.0f, 0.0f), Vector2(-1.0f, 0.0f));
    std::vector<Vostrel::Particle> const& after = curtain->getParticles().mParticles;
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].mPrevPosition, after[i].mPrevPosition) << i;
    }
    curtain->handleTouchMoved(Vector2(0.0f, 60.0f), Vector2(-1.0f, 60.0f));
    // Particle (0, 1) is 10 away: f = 0.75; the push is 0.8 x f x the finger's move.
    EXPECT_NEAR(before[5].mPrevPosition.x - 0.8f * 0.75f, after[5].mPrevPosition.x, 1e-5f);
}

TEST(ShowerCurtain, ItsTweakablesBindWhileItLives) {
    Vostrel::ValueTweaker::setTweakableValue("CURTAIN_ACCELERATIONS", 2);
    {
        std::unique_ptr<ShowerCurtain> curtain = makeCurtain(1.0f);
        EXPECT_EQ(2, curtain->mPasses);
        Vostrel::ValueTweaker::setTweakableValue("CURTAIN_ACCELERATIONS", 4);
        EXPECT_EQ(4, curtain->mPasses);
    }
    // Gone with the curtain: a later change writes nowhere.
    Vostrel::ValueTweaker::setTweakableValue("CURTAIN_ACCELERATIONS", 6);
}
