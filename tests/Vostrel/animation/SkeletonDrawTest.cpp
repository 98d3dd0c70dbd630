// The home character from the built content, loaded as the menu loads it and drawn on the
// GL fixture as the animation widget draws it (screen pixels, y down, the skeleton's y
// scale turned). Saved as home-character*.png under the test artefacts.
#include "Vostrel/animation/CurveManager.h"
#include "Vostrel/animation/Skeleton.h"
#include "Vostrel/animation/SkeletonActor.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/ParticleEmitter.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "tests/content/ContentGLTest.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace Vostrel;

namespace {

const Color kBackground(30, 40, 60, 255);
const Color kHead(240, 200, 60, 255);
const Color kBody(60, 110, 220, 255);
const Color kSleeve(220, 80, 60, 255);
const Color kLeg(100, 60, 150, 255);
// The character stands here, three screen pixels to a design unit.
const Vector2 kOrigin(640.0f, 600.0f);
const float kScale = 3.0f;

class HomeCharacterDrawing : public ContentTest::ContentGLTest {
protected:
    void SetUp() override {
        if (!setUpContent()) {
            return;
        }
        mountTextureArchive();
        ScreenCoord::sScreenSize = Vector2(1280, 720);
        actor.loadSkeleton("MrBones", "/Tumbel/Skeletons/TMBHome00_tb_model00.skeleton");
        actor.loadAnimationDescription("/Tumbel/Animations/TMBHome00_TMBHome00.xml", "", "MainMenu",
                                       SharedPtr<Callback>());
        actor.init(kOrigin, "MainMenu", Vector2(kScale, -kScale), true);
    }
    // Clears the screen and draws the actor with the flags, as the widget does.
    void draw(unsigned flags, SpriteBatch::BatchMode outer = SpriteBatch::BM_OPTIMAL_BY_LAYER) {
        GraphicsGL::setViewport(0, 0, 1280, 720);
        glClearColor(kBackground.r / 255.0f, kBackground.g / 255.0f, kBackground.b / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SpriteBatch::setDefaultProjectionMatrix();
        glTranslatef(0.0f, 0.0f, -0.5f);
        GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        batch.start(outer);
        actor.draw(&batch, flags);
        modeAfterDraw = batch.getBatchMode();
        batch.flush();
    }
    // The colour at a screen pixel (y down).
    Color at(Vector2 const& screen) const {
        uint32_t p = gl->pixel(static_cast<int>(screen.x), 719 - static_cast<int>(screen.y));
        return Color(int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF), int(p >> 24));
    }
    static bool near(Color const& a, Color const& b, int tolerance = 12) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
               std::abs(a.b - b.b) <= tolerance;
    }
    // A point of a sprite of the skeleton, in its own units, on the screen.
    Vector2 onSprite(char const* sprite, Vector2 const& local) {
        return actor.getSkeleton()->getSprite(sprite)->transformPoint(local);
    }

    SkeletonActor actor;
    SpriteBatch batch;
    SpriteBatch::BatchMode modeAfterDraw = SpriteBatch::BM_NONE;
};

::testing::AssertionResult colourIs(Color const& got, Color const& want) {
    if (std::abs(got.r - want.r) <= 12 && std::abs(got.g - want.g) <= 12 && std::abs(got.b - want.b) <= 12) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "colour (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b)
                                         << ") instead of (" << int(want.r) << ", " << int(want.g) << ", "
                                         << int(want.b) << ")";
}

} // namespace

TEST_F(HomeCharacterDrawing, StandsUprightWithItsLayersInOrder) {
    if (!gl) {
        return;
    }
    ASSERT_TRUE(actor.isLoaded());
    ASSERT_NE(nullptr, actor.getSkeleton()) << "no skeleton: build the content target";
    ASSERT_NE(nullptr, actor.getSkeleton());
    ASSERT_EQ(7u, actor.getSkeleton()->getSprites().size());
    draw(SkeletonActor::DF_SKELETON | SkeletonActor::DF_PROPS | SkeletonActor::DF_EMITTERS);
    EXPECT_EQ(SpriteBatch::BM_OPTIMAL_BY_LAYER, modeAfterDraw); // the batch's mode comes back
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/home-character.png");

    // Upright: the head above the feet on the screen, in their colours.
    Vector2 head = onSprite("head_spr", Vector2(0, 0));
    Vector2 leg = onSprite("leg_l_spr", Vector2(0, 0));
    EXPECT_LT(head.y + 60.0f, leg.y);
    EXPECT_TRUE(colourIs(at(head), kHead));
    EXPECT_TRUE(colourIs(at(leg), kLeg));
    // The textures are upright too: a hand at the lower end of each hanging arm, the shoe
    // at the lower end of each leg.
    EXPECT_TRUE(colourIs(at(onSprite("arm_r_spr", Vector2(0, -12))), kHead));
    EXPECT_TRUE(colourIs(at(onSprite("arm_r_spr", Vector2(0, 8))), kSleeve));
    EXPECT_FALSE(near(at(onSprite("leg_r_spr", Vector2(0, -13))), kLeg));
    // The near arm (layer 3) covers the body (layer 2); the body covers the far arm (layer 1).
    EXPECT_TRUE(colourIs(at(onSprite("body_spr", Vector2(16, 0))), kSleeve));
    EXPECT_TRUE(colourIs(at(onSprite("body_spr", Vector2(-16, 0))), kBody));
}

TEST_F(HomeCharacterDrawing, AnArmPosedAtAKnownTimeIsWhereItShouldBe) {
    if (!gl) {
        return;
    }
    ASSERT_TRUE(actor.isLoaded());
    ASSERT_NE(nullptr, actor.getSkeleton()) << "no skeleton: build the content target";
    // The wave raises the right arm to 2.4 rad at 0.3 s. Worked out by hand from the file:
    // the shoulder at (20, 38) in the skeleton, the hand 25 units down the arm.
    const float angle = 2.4f;
    const Vector2 hand(20.0f + 25.0f * std::sin(angle), 38.0f - 25.0f * std::cos(angle));
    const Vector2 screen(kOrigin.x + kScale * hand.x, kOrigin.y - kScale * hand.y);

    draw(SkeletonActor::DF_SKELETON);
    EXPECT_TRUE(colourIs(at(screen), kBackground));

    actor.playAnimation("Tapped_Wave", SkeletonActor::ASS_OFF, 0.0f, APM_ONCE, -1, false);
    actor.update(0.15f);
    actor.update(0.15f);
    EXPECT_NEAR(angle, actor.getSkeleton()->getBone("arm_r")->getLocalAngleZ(), 1e-4f);
    draw(SkeletonActor::DF_SKELETON | SkeletonActor::DF_PROPS | SkeletonActor::DF_EMITTERS);
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/home-character-wave.png");
    EXPECT_TRUE(colourIs(at(screen), kHead));
    EXPECT_TRUE(colourIs(at(onSprite("arm_r_spr", Vector2(0, 8))), kSleeve));
}

TEST_F(HomeCharacterDrawing, TheMenuLoadsOnlyTheCurvesOfItsAnimations) {
    if (!gl) {
        return;
    }
    ASSERT_TRUE(actor.isLoaded());
    ASSERT_NE(nullptr, actor.getSkeleton()) << "no skeleton: build the content target";
    EXPECT_FALSE(actor.animationExists("Loading_Walk"));
    EXPECT_EQ(1u, actor.getSkeleton()->getAnimationManager().getAnimations().count("tb_wave"));
    EXPECT_EQ(0u, actor.getSkeleton()->getAnimationManager().getAnimations().count("tb_loading"));
    auto const& curves = CurveManager::getManager()->getCurveTable();
    auto wave = curves.find("/Tumbel/Curves/TMBHome00/tb_wave/arm_r_angle.xml");
    ASSERT_NE(curves.end(), wave);
    EXPECT_NE(-1, wave->second.mCollectionIndex); // from the collection, not its own file
    EXPECT_EQ(0u, curves.count("/Tumbel/Curves/TMBHome00/tb_loading/hips_posY.xml"));
}

TEST_F(HomeCharacterDrawing, DrawFlagsChooseWhatIsDrawn) {
    if (!gl) {
        return;
    }
    ASSERT_TRUE(actor.isLoaded());
    ASSERT_NE(nullptr, actor.getSkeleton()) << "no skeleton: build the content target";
    const Vector2 head = onSprite("head_spr", Vector2(0, 0));
    draw(2, SpriteBatch::BM_IMMEDIATE);
    EXPECT_EQ(SpriteBatch::BM_IMMEDIATE, modeAfterDraw);
    EXPECT_TRUE(colourIs(at(head), kBackground));
    draw(SkeletonActor::DF_PROPS);
    EXPECT_TRUE(colourIs(at(head), kBackground));
    draw(SkeletonActor::DF_SKELETON);
    EXPECT_TRUE(colourIs(at(head), kHead));
}

TEST_F(HomeCharacterDrawing, TheHandsSparklesStayNearTheHand) {
    if (!gl) {
        return;
    }
    ASSERT_TRUE(actor.isLoaded());
    ASSERT_NE(nullptr, actor.getSkeleton()) << "no skeleton: build the content target";
    ASSERT_EQ(1u, actor.getEmitters().size());
    std::srand(7);
    actor.playAnimation("Tapped_Wave", SkeletonActor::ASS_OFF, 0.0f, APM_ONCE, -1, false);
    for (int i = 0; i < 9; ++i) { // to 0.9 s, past the sparkles' marker at 0.7 s
        actor.update(0.1f);
    }
    ASSERT_TRUE(actor.getEmitters()[0]->mActive);
    ASSERT_GT(actor.getEmitters()[0]->mParticles.mLiveCount, 0);
    const Vector2 hand = onSprite("arm_r_spr", Vector2(0, -12));
    draw(SkeletonActor::DF_EMITTERS);
    TestSupport::writeFramebufferPNG(TestSupport::artefactDir() + "/home-character-sparkles.png");
    int lit = 0;
    float farthest = 0.0f;
    for (int y = 0; y < 720; y += 2) {
        for (int x = 0; x < 1280; x += 2) {
            if (near(at(Vector2(float(x), float(y))), kBackground, 6)) {
                continue;
            }
            ++lit;
            farthest = std::max(farthest, (Vector2(float(x), float(y)) - hand).length());
        }
    }
    EXPECT_GT(lit, 0);
    EXPECT_LT(farthest, 75.0f); // the ring, the zone and a particle's half-diagonal
}

// A loaded machine updates the idling character in large steps; its follow-ups cross-fade
// between animations that drive different bones. The upper body stays whole throughout.
TEST_F(HomeCharacterDrawing, IdlingInLargeStepsKeepsTheUpperBody) {
    if (!gl) {
        return;
    }
    ASSERT_TRUE(actor.isLoaded());
    ASSERT_NE(nullptr, actor.getSkeleton()) << "no skeleton: build the content target";
    Node* body = actor.getSkeleton()->getNode("body");
    ASSERT_NE(nullptr, body);
    const float steps[] = {0.3f, 0.45f, 0.5f, 0.7f, 1.0f, 1.0f / 60.0f};
    for (float step : steps) {
        SCOPED_TRACE(step);
        std::srand(11);
        actor.playAnimationFromGroup("Group_Idle", SkeletonActor::ASS_OFF, APM_ONCE, 0, false);
        for (float t = 0.0f; t < 20.0f; t += step) {
            actor.update(step);
            const Vector2 scale = body->getWorldScale2D();
            ASSERT_TRUE(std::isfinite(scale.x) && std::isfinite(scale.y)) << "at " << t << " s";
            ASSERT_NEAR(kScale, std::fabs(scale.x), 0.01f) << "at " << t << " s";
            ASSERT_GT(std::fabs(scale.y), 0.95f * kScale) << "at " << t << " s";
            ASSERT_LT(std::fabs(scale.y), 1.1f * kScale) << "at " << t << " s";
        }
        draw(SkeletonActor::DF_SKELETON);
        EXPECT_TRUE(colourIs(at(onSprite("head_spr", Vector2(0, 0))), kHead));
    }
}
