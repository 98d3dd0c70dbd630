// The developer's animation viewer through the game's factory on the real stack, with its
// built layout and actor: the camera from its properties, the first placement and the
// reload, stepping through the animations, the way back, and a drawn frame.
#include "Vostrel/animation/Skeleton.h"
#include "Vostrel/animation/SkeletonActor.h"
#include "Vostrel/graphics/Camera.h"
#include "Vostrel/sound/SoundManager.h"
#include "game/screens/tools/Screen_AnimationTest.h"
#include "game/settings/TumbelConstants.h"
#include "tests/game/screens/tools/ToolsTestSupport.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace Vostrel;
using Tumbel::Screen_AnimationTest;

namespace {

// Steps the viewer by widget id and compares what its actor, its camera and its label report.
// open() makes the screen with or without camera properties and steps the stack once, after which
// the layout's actor has been placed and is playing. Buttons 0 and 1 step forward and backward, 6
// keeps the current animation, 7 pauses and resumes, 8 and 9 reload, and 2 leaves. The name in
// label 5 tells which animation was chosen last, and middleInk() tells whether the actor was
// really drawn.
class AnimationViewerTest : public ToolsTest::ToolsGLTest {
protected:
    void SetUp() override {
        ToolsGLTest::SetUp();
        // A constant source takes chance out of the actor, so names and drawn frames are the same
        // on each run.
        SkeletonActor::setRandomSource([] { return 0; });
    }
    void TearDown() override {
        // The source belongs to the class and not to one actor, so it would otherwise carry over
        // into later tests.
        SkeletonActor::setRandomSource(std::function<int()>());
        ToolsGLTest::TearDown();
    }
    Screen_AnimationTest* open(bool withCamera) {
        PropertyList properties;
        // Without the flag both keys are absent, not zero, which is how the viewer's default
        // camera is reached.
        if (withCamera) {
            properties["CameraSize"] = Vector2(64.0f, 96.0f);
            properties["CameraPos"] = Vector2(0.0f, 0.0f);
        }
        ScreenManager::pushScreen(Tumbel::SCREEN_ANIMATION_TEST, properties);
        ScreenManager::commitScreenChanges();
        ScreenManager::update(0.0f);
        return top<Screen_AnimationTest>();
    }
    static std::string shown(Screen_AnimationTest* viewer) { return label(viewer, 5)->getText(); }
    // The summed brightness of the middle of the frame, where the actor stands.
    long middleInk() {
        long sum = 0;
        // Every second pixel of a 400 by 480 block round the centre (640, 360): 200 times 240, or
        // 48000 samples. Even at 255 a channel the sum stays below 37 million, well within a long.
        for (int y = 120; y < 600; y += 2) {
            for (int x = 440; x < 840; x += 2) {
                Color const c = pixelAt(x, y);
                sum += c.r + c.g + c.b;
            }
        }
        return sum;
    }
};

} // namespace

TEST_F(AnimationViewerTest, TheCameraTakesOnlyTheHeightOfItsSize) {
    Screen_AnimationTest* plain = open(false);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getCamera()->getPosition(), Vector2(32.0f, 48.0f));
    EXPECT_EQ(plain->getCamera()->getSize(), Vector2(16.0f, 24.0f));
    ScreenManager::popAllScreens();
    Screen_AnimationTest* viewer = open(true);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->getCamera()->getPosition(), Vector2(0.0f, 0.0f));
    // The given width of 64 is dropped: the width follows from the height and the 1280 by 720
    // screen, 96 * 1280 / 720, about 170.67.
    EXPECT_NEAR(viewer->getCamera()->getSize().x, 96.0f * 1280.0f / 720.0f, 1e-3f);
    EXPECT_FLOAT_EQ(viewer->getCamera()->getSize().y, 96.0f);
    EXPECT_EQ(SoundManager::getInstancePtr()->mRequestedMusicGroup, Screen_AnimationTest::kMusicGroup);
    // The conversions are each other's inverse.
    Vector2 const back = viewer->_screenToWorld(viewer->_worldToScreen(Vector2(3.0f, -7.0f)));
    EXPECT_NEAR(back.x, 3.0f, 1e-3f);
    EXPECT_NEAR(back.y, -7.0f, 1e-3f);
}

TEST_F(AnimationViewerTest, StepsThroughItsAnimationsBothWays) {
    Screen_AnimationTest* viewer = open(true);
    ASSERT_NE(viewer, nullptr);
    SkeletonActor* actor = viewer->getActor();
    ASSERT_NE(actor, nullptr);
    std::vector<std::string> const names = actor->getArmatureNames();
    // Enough entries to keep the first, the second and the last name apart in the steps below.
    ASSERT_GE(names.size(), 4u);
    // The layout's arrival played the first one.
    EXPECT_EQ(shown(viewer), names[0]);
    EXPECT_TRUE(actor->getActiveProps().empty());
    // Back from the first wraps to the last, and the next press forward wraps round to the first
    // again.
    press(viewer, 1);
    EXPECT_EQ(shown(viewer), names.back());
    press(viewer, 0);
    EXPECT_EQ(shown(viewer), names[0]);
    press(viewer, 0);
    EXPECT_EQ(shown(viewer), names[1]);
    // Button 6 does not move on: the second name stays and its animation is running afterwards.
    press(viewer, 6);
    EXPECT_EQ(shown(viewer), names[1]);
    Skeleton* skeleton = actor->getSkeleton();
    ASSERT_NE(skeleton, nullptr);
    EXPECT_TRUE(skeleton->getAnimationManager().isCurrentAnimationPlaying());
    press(viewer, 7);
    EXPECT_FALSE(skeleton->getAnimationManager().isCurrentAnimationPlaying());
    press(viewer, 7);
    EXPECT_TRUE(skeleton->getAnimationManager().isCurrentAnimationPlaying());
}

TEST_F(AnimationViewerTest, AReloadCentresTheActorAtItsOwnScaleAndHidesTheRigWidgets) {
    Screen_AnimationTest* viewer = open(true);
    ASSERT_NE(viewer, nullptr);
    Camera const& camera = *viewer->getCamera();
    // The y part is negated because world y points up and screen y down.
    Vector2 const offset = camera.worldSizeToScreenSize(
        Vector2(TumbelConstants::GRUBEL_OFFSET.x, -TumbelConstants::GRUBEL_OFFSET.y));
    // The first placement is not the centre: 0.425 * 720 puts it at y 306, before the offset in
    // screen units is added.
    Vector2 const first = Vector2(640.0f, 0.425f * 720.0f) + offset;
    // The first scale is given in world units and grows with the camera: 96 units over 720 pixels
    // make 7.5 pixels a unit, so 0.18 becomes 1.35.
    Vector2 const scale = camera.worldSizeToScreenSize(Vector2(0.18f, 0.18f));
    ASSERT_NE(viewer->getActor()->getSkeleton(), nullptr);
    EXPECT_NEAR(viewer->getActor()->getPosition().x, first.x, 1e-3f);
    EXPECT_NEAR(viewer->getActor()->getPosition().y, first.y, 1e-3f);
    EXPECT_NEAR(viewer->getActor()->getSkeleton()->getLocalScale2D().x, scale.x, 1e-4f);
    for (int id = 502; id <= 505; ++id) {
        EXPECT_TRUE(widget(viewer, id)->isVisible()) << id;
    }
    // Both reload buttons must end in the same state. The second pass starts with an animation
    // already chosen, so it also shows that a reload forgets the choice.
    for (int button : {9, 8}) {
        press(viewer, button);
        EXPECT_EQ(viewer->getActorIndex(), 0u);
        // Fetched again after the press, so that nothing here rests on an actor from before the
        // reload.
        SkeletonActor* actor = viewer->getActor();
        ASSERT_NE(actor->getSkeleton(), nullptr);
        EXPECT_EQ(actor->getPosition(), Vector2(640.0f, 360.0f));
        // Scale 1 (a skeleton drawn in screen space turns y down).
        EXPECT_FLOAT_EQ(actor->getSkeleton()->getLocalScale2D().x, 1.0f);
        EXPECT_FLOAT_EQ(std::fabs(actor->getSkeleton()->getLocalScale2D().y), 1.0f);
        for (int id = 502; id <= 505; ++id) {
            EXPECT_FALSE(widget(viewer, id)->isVisible()) << id;
        }
        // No animation chosen yet: the next request plays the first.
        EXPECT_EQ(actor->getViewerCursor(), -1);
        press(viewer, 0);
        EXPECT_EQ(shown(viewer), actor->getArmatureNames()[0]);
    }
}

TEST_F(AnimationViewerTest, BackTwiceOpensTheMainMenuOnce) {
    Screen_AnimationTest* viewer = open(true);
    ASSERT_NE(viewer, nullptr);
    // Both ways out are taken before the stack is flushed; a viewer that answered each of them
    // would open the main menu twice.
    press(viewer, 2);
    viewer->backKeyPressed();
    flush();
    std::vector<unsigned int> const names = stackNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), unsigned(Tumbel::SCREEN_MAIN_MENU_V2)), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), unsigned(Tumbel::SCREEN_ANIMATION_TEST)), 0);
}

TEST_F(AnimationViewerTest, DrawsTheActorOverItsBackground) {
    Screen_AnimationTest* viewer = open(true);
    ASSERT_NE(viewer, nullptr);
    press(viewer, 0); // the second animation, the jump
    frames(25);       // 0.39 s: high in the air
    drawStack("animation-viewer-jump.png");
    // Read before the second draw, because pixelAt() sees the frame drawn last.
    long const withActor = middleInk();
    // The same frame without the actor (nothing else moves between the two draws).
    viewer->exit();
    drawStack("animation-viewer-background.png");
    // Different, not brighter: an actor darker than its background lowers the sum. The check after
    // it rules out a frame that is black altogether.
    EXPECT_NE(middleInk(), withActor);
    EXPECT_GT(withActor, 0);
}
