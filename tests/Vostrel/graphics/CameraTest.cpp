/*
 * Tests the camera's coordinate conversions, its queue of timed movements and the projection
 * matrices it loads. Movements are queued, advanced by update and dropped after a step takes them
 * past their duration; several can run side by side. Direct setters work only while nothing is
 * queued. Conversions and aspect ratios depend on the global ScreenCoord::sScreenSize, so it is
 * set before they are used. The projection test needs a real GL context and has a fixture of its
 * own.
 */
#include "Vostrel/graphics/Camera.h"
#include "Vostrel/core/ScreenCoord.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Vostrel;

namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { ScreenCoord::sScreenSize = Vector2(1280.0f, 720.0f); }
};

void expectNear(Vector2 const& expected, Vector2 const& actual, float tolerance = 1e-3f) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
}

} // namespace

TEST_F(CameraTest, WorldAndScreenConvertBothWays) {
    // The box has a different shape from the screen: 4 pixels per unit across, 1.5 down. World y
    // points up and screen y down, so the top left corner (-160, 240) becomes (0, 0).
    Camera camera(Vector2(0.0f, 0.0f), Vector2(320.0f, 480.0f));
    expectNear(Vector2(640.0f, 360.0f), camera.worldToScreen(Vector2(0.0f, 0.0f)));
    expectNear(Vector2(0.0f, 0.0f), camera.worldToScreen(Vector2(-160.0f, 240.0f)));
    expectNear(Vector2(-160.0f, -240.0f), camera.screenToWorld(Vector2(0.0f, 720.0f)));

    Camera moved(Vector2(37.5f, -12.0f), Vector2(200.0f, 90.0f));
    // The last point lies off the screen; conversion does not clamp it.
    Vector2 const points[] = {Vector2(0, 0), Vector2(1280, 720), Vector2(17.25f, 611.0f), Vector2(-50, 900)};
    for (Vector2 const& p : points) {
        expectNear(p, moved.worldToScreen(moved.screenToWorld(p)));
    }
    // Sizes ignore the camera's position: 320 * 200 / 1280 = 50 and 360 * 90 / 720 = 45.
    expectNear(Vector2(50.0f, 45.0f), moved.screenSizeToWorldSize(Vector2(320.0f, 360.0f)));
    expectNear(Vector2(320.0f, 360.0f), moved.worldSizeToScreenSize(Vector2(50.0f, 45.0f)));
}

TEST_F(CameraTest, DirectChangesWaitForTheQueueToEmpty) {
    Camera camera;
    // With no ratio given the height follows the screen's; below, the explicit ratio 2 makes a
    // height of 100 into a width of 200.
    EXPECT_TRUE(camera.setWidth(1280.0f));
    expectNear(Vector2(1280.0f, 720.0f), camera.getSize());
    EXPECT_TRUE(camera.setHeight(100.0f, 2.0f));
    expectNear(Vector2(200.0f, 100.0f), camera.getSize());

    camera.dollyToPosition(Vector2(10.0f, 0.0f), 1.0f);
    // Each refused setter returns false and leaves the camera as it was, even before the
    // movement's first update.
    EXPECT_FALSE(camera.setPosition(Vector2(3.0f, 3.0f)));
    EXPECT_FALSE(camera.setSize(Vector2(1.0f, 1.0f)));
    EXPECT_FALSE(camera.changePosition(Vector2(1.0f, 1.0f)));
    EXPECT_FALSE(camera.setWidth(10.0f));
    expectNear(Vector2(0.0f, 0.0f), camera.getPosition());

    camera.update(0.5f);
    // Halfway through, the easing 0.5 - 0.5 * cos(t * pi) is exactly 0.5, so 5 of the 10 units are
    // covered.
    expectNear(Vector2(5.0f, 0.0f), camera.getPosition());
    EXPECT_TRUE(camera.isAnimating());
    // t = 1.1 is not clamped: the last step lands a little short of the eased end.
    camera.update(0.6f);
    float const eased = 0.5f - 0.5f * std::cos(1.1f * 3.14159265f);
    expectNear(Vector2(10.0f * eased, 0.0f), camera.getPosition());
    // cos(1.1 * pi) is about -0.951, so the camera stays at 97.55 percent of the way once the
    // movement is removed.
    EXPECT_NEAR(9.755f, camera.getPosition().x, 1e-3f);
    EXPECT_TRUE(camera.isIdle());
    EXPECT_FALSE(camera.isAnimating());
    EXPECT_TRUE(camera.setPosition(Vector2(3.0f, 3.0f)));
}

TEST_F(CameraTest, LinearMovesOvershootAndZoomsReachTheirSize) {
    Camera camera(Vector2(0.0f, 0.0f), Vector2(1280.0f, 720.0f));
    camera.linearDollyToPosition(Vector2(10.0f, 0.0f), 1.0f);
    camera.update(0.6f);
    camera.update(0.6f);
    // 1.2 durations of a linear move give 1.2 times the distance.
    expectNear(Vector2(12.0f, 0.0f), camera.getPosition());
    EXPECT_TRUE(camera.isIdle());

    camera.zoomToFactor(2.0f, 1.0f);
    camera.update(1.0f);
    expectNear(Vector2(640.0f, 360.0f), camera.getSize());
    // At t = 1 the size is exact; the tiny extra step takes t past 1, after which the queue has to
    // be empty.
    camera.update(0.0001f);
    EXPECT_TRUE(camera.isIdle());

    camera.zoomToHeight(480.0f, 1.0f);
    camera.zoomToWidth(640.0f, 1.0f);
    // Zooms are queued side by side and do not replace each other. Jumping to the end applies them
    // in order, so the width of 640 wins with its height of 360.
    EXPECT_EQ(2, camera.numAnimationType(Camera::CM_EasedZoom));
    camera.endAnimations(true);
    expectNear(Vector2(640.0f, 360.0f), camera.getSize());
    camera.zoomToHeight(480.0f, 1.0f);
    camera.endAnimations(true);
    // 480 * 1280 / 720 = 853.333.
    expectNear(Vector2(853.333f, 480.0f), camera.getSize());
}

TEST_F(CameraTest, FastForwardRunsTheQueueFourTimesFaster) {
    Camera camera;
    camera.dollyToPosition(Vector2(0.0f, 20.0f), 2.0f);
    // With false the movements are not cut off but run on at four times the speed until the queue
    // is empty.
    camera.endAnimations(false);
    EXPECT_FLOAT_EQ(4.0f, camera.getSpeedFactor());
    for (int i = 0; i < 4; ++i) {
        camera.update(0.1f);
    }
    // Four steps of 0.1 count as 1.6 of the 2 seconds. The next one adds 0.44 and passes the end
    // at 2.04, which also sets the factor back to 1.
    EXPECT_TRUE(camera.isAnimating());
    camera.update(0.11f);
    EXPECT_TRUE(camera.isIdle());
    EXPECT_FLOAT_EQ(1.0f, camera.getSpeedFactor());
    EXPECT_NEAR(20.0f, camera.getPosition().y, 0.05f);
}

TEST_F(CameraTest, JumpingToTheEndPutsEachMovementAtItsEnd) {
    Camera camera(Vector2(1.0f, 2.0f), Vector2(100.0f, 50.0f));
    // The shake is queued first, so its return to the start is overwritten by the end of the
    // dolly, which comes after it.
    camera.shake(3.0f, 4.0f, 1.0f);
    camera.dollyToPosition(Vector2(50.0f, 60.0f), 1.0f);
    camera.update(0.1f);
    camera.endAnimations(true);
    expectNear(Vector2(50.0f, 60.0f), camera.getPosition());
    EXPECT_TRUE(camera.isIdle());

    // A shake visited last returns to where it started.
    camera.shake(3.0f, 4.0f, 1.0f);
    camera.update(0.05f);
    // Makes sure the shake has displaced the camera; otherwise the return to 60 would prove
    // nothing.
    EXPECT_NE(60.0f, camera.getPosition().y);
    camera.endAnimations(true);
    expectNear(Vector2(50.0f, 60.0f), camera.getPosition());

    camera.linearDollyToPosition(Vector2(-5.0f, -5.0f), 3.0f);
    camera.update(0.5f);
    camera.endAnimations(true);
    expectNear(Vector2(-5.0f, -5.0f), camera.getPosition());
}

TEST_F(CameraTest, ShakesMoveOnlyYAndEndAtTheOffsetOfTheirLastStep) {
    Camera camera(Vector2(4.0f, 10.0f), Vector2(100.0f, 100.0f));
    camera.shake(1.5f, 4.0f, 0.5f);
    EXPECT_FALSE(camera.isAnimating());
    // A dolly to the present position counts as animating although it moves nothing, while the
    // shake alone did not.
    camera.dollyToPosition(Vector2(4.0f, 10.0f), 0.1f);
    EXPECT_TRUE(camera.isAnimating());
    camera.clearAnimations();

    // dt 0.25: the last step lands at 1.5 durations, where the offset is 0 again.
    camera.shake(1.5f, 4.0f, 0.5f);
    camera.update(0.25f);
    camera.update(0.25f);
    // Two steps of 0.25 reach exactly one duration of 0.5; removal needs a step beyond it.
    EXPECT_FALSE(camera.isIdle());
    camera.update(0.25f);
    EXPECT_TRUE(camera.isIdle());
    expectNear(Vector2(4.0f, 10.0f), camera.getPosition(), 1e-4f);

    // dt 0.125: the offset a quarter in is -A, and the last step (1.25 durations) ends at -A.
    camera.shake(1.5f, 4.0f, 0.5f);
    camera.update(0.125f);
    // 10 - 1.5 = 8.5.
    EXPECT_NEAR(8.5f, camera.getPosition().y, 1e-4f);
    for (int i = 0; i < 4; ++i) {
        camera.update(0.125f);
    }
    EXPECT_TRUE(camera.isIdle());
    // Removal does not put the camera back: it stays at the last offset, 1.5 below its start.
    expectNear(Vector2(4.0f, 8.5f), camera.getPosition(), 1e-4f);

    // Swings are whole numbers; a half shake starts half a second in, at offset 0.
    Camera whole(Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    Camera fractional(Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    whole.halfShake(1.5f, 2.0f, 0.5f);
    // 2.7 swings must behave exactly like 2, so both cameras are stepped together and compared.
    fractional.halfShake(1.5f, 2.7f, 0.5f);
    float largest = 0.0f;
    // Up to 12 steps of 0.05 make 0.6 seconds, enough for both shakes to finish.
    for (int i = 0; i < 12 && !whole.isIdle(); ++i) {
        whole.update(0.05f);
        fractional.update(0.05f);
        EXPECT_FLOAT_EQ(whole.getPosition().y, fractional.getPosition().y);
        EXPECT_FLOAT_EQ(0.0f, whole.getPosition().x);
        largest = std::max(largest, std::fabs(whole.getPosition().y));
    }
    EXPECT_TRUE(whole.isIdle());
    EXPECT_TRUE(fractional.isIdle());
    // Rules out that the two agree merely because neither of them moved.
    EXPECT_GT(largest, 0.5f);
}

TEST_F(CameraTest, EveryQueuedMovementAdvancesOncePerUpdateEvenAfterARemoval) {
    Camera camera(Vector2(0.0f, 0.0f), Vector2(10.0f, 10.0f));
    camera.linearDollyToPosition(Vector2(1.0f, 0.0f), 0.1f);
    camera.animate(Camera::CM_EasedZoom, Vector2(10.0f, 10.0f), Vector2(20.0f, 20.0f), 1.0f);
    // The short move ends and is removed in this update. The zoom behind it must still get the 0.2
    // seconds exactly once: skipped it would stand at its start, stepped twice at 0.4.
    camera.update(0.2f);
    EXPECT_EQ(1u, camera.getQueueLength());
    expectNear(Vector2(10.0f, 10.0f).slerp(Vector2(20.0f, 20.0f), 0.2f), camera.getSize());
    camera.update(0.3f);
    expectNear(Vector2(10.0f, 10.0f).slerp(Vector2(20.0f, 20.0f), 0.5f), camera.getSize());
}

TEST_F(CameraTest, MovementsWithoutLengthGoStraightToTheirEnd) {
    Camera camera(Vector2(0.0f, 0.0f), Vector2(10.0f, 10.0f));
    camera.dollyToPosition(Vector2(7.0f, 3.0f), 0.0f);
    camera.shake(2.0f, 3.0f, 0.0f);
    // A step of 0 over a duration of 0 would be 0 / 0. The dolly has to count as finished, and the
    // shake must add no offset.
    camera.update(0.0f);
    expectNear(Vector2(7.0f, 3.0f), camera.getPosition());
    camera.update(0.016f);
    EXPECT_TRUE(camera.isIdle());
    expectNear(Vector2(7.0f, 3.0f), camera.getPosition());
}

class CameraProjectionTest : public TestSupport::GLTest {};

TEST_F(CameraProjectionTest, ViewportsLoadTheCameraAndScreenBoxes) {
    // This fixture does not inherit the screen size from CameraTest, so it is set here.
    ScreenCoord::sScreenSize = Vector2(1280.0f, 720.0f);
    // The camera's box runs from 0 to 200 and from 0 to 100. With the left edge at 0, m[12] is
    // -(200 + 0) / (200 - 0) = -1.
    Camera camera(Vector2(100.0f, 50.0f), Vector2(200.0f, 100.0f));
    float m[16];
    // glOrtho puts 2 / (right - left) at [0], 2 / (top - bottom) at [5], -2 / (far - near) at [10]
    // and the offsets in [12..14].
    struct Case {
        // 0 is the camera's box with y up, 1 the same box with y down, 2 the whole screen with y
        // down. Turning y over swaps bottom and top, which flips the signs of m[5] and m[13].
        int which;
        float m0, m5, m10, m12, m13;
    };
    Case const cases[] = {
        {0, 2.0f / 200.0f, 2.0f / 100.0f, -2.0f / 4.95f, -1.0f, -1.0f},
        {1, 2.0f / 200.0f, -2.0f / 100.0f, -2.0f / 9.95f, -1.0f, 1.0f},
        {2, 2.0f / 1280.0f, -2.0f / 720.0f, -1.0f, -1.0f, 1.0f},
    };
    for (Case const& c : cases) {
        if (c.which == 2) {
            camera.restoreViewport();
        } else {
            camera.updateViewport(c.which == 1);
        }
        GLint mode = 0;
        glGetIntegerv(GL_MATRIX_MODE, &mode);
        // The calls leave the projection matrix selected, so code that goes on to place objects
        // must switch modes itself.
        EXPECT_EQ(GL_PROJECTION, mode);
        glGetFloatv(GL_PROJECTION_MATRIX, m);
        // The scale factors go down to 2 / 1280, about 0.0016, hence the tighter tolerance than
        // for the offsets.
        EXPECT_NEAR(c.m0, m[0], 1e-6f) << c.which;
        EXPECT_NEAR(c.m5, m[5], 1e-6f) << c.which;
        EXPECT_NEAR(c.m10, m[10], 1e-5f) << c.which;
        EXPECT_NEAR(c.m12, m[12], 1e-5f) << c.which;
        EXPECT_NEAR(c.m13, m[13], 1e-5f) << c.which;
    }
    // The matrix mode is state of the GL context, so it is set back for whatever uses the context
    // next.
    glMatrixMode(GL_MODELVIEW);
}
