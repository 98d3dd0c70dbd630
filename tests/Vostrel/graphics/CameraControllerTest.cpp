/*
 * Drives a CameraController and its Camera frame by frame through queued shots. A shot waits,
 * starts a move and a zoom on the camera, holds once the camera is still and then leaves the
 * queue. The controller works on the fixture's camera through a pointer, so effects are checked on
 * both objects. The arguments of queueMovement are target position, size, duration, wait, hold and
 * whether the move is linear.
 */
#include "Vostrel/graphics/CameraController.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/Camera.h"

#include <gtest/gtest.h>

using namespace Vostrel;

namespace {

class CameraControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScreenCoord::sScreenSize = Vector2(1280.0f, 720.0f);
        camera = Camera(Vector2(640.0f, 360.0f), Vector2(1280.0f, 720.0f));
        // Called once the camera is in place, because the home position and size are taken from it
        // here.
        controller.initCamera(&camera);
    }

    // One frame as the owner runs it: the camera, then the controller.
    void frame(float dt) {
        // With this order, a shot started by the controller makes its first step in the following
        // frame.
        camera.update(dt);
        controller.update(dt);
    }

    Camera camera;
    CameraController controller;
};

} // namespace

TEST_F(CameraControllerTest, AShotWaitsMovesHoldsAndIsRemoved) {
    EXPECT_EQ(Vector2(640.0f, 360.0f), controller.getHomePosition());
    // The height of 1 is ignored: a width of 320 on a 1280 by 720 screen gives 320 * 720 / 1280 =
    // 180.
    controller.queueMovement(Vector2(100.0f, 50.0f), Vector2(320.0f, 1.0f), 1.0f, 0.0f, 0.0f, false);
    // A waiting shot already counts as animating, although the camera has not moved.
    EXPECT_TRUE(controller.isAnimating());

    // Wait 0: starts on the first update; the zoom keeps the screen's aspect ratio.
    controller.update(0.1f);
    EXPECT_TRUE(camera.isAnimating());
    EXPECT_EQ(1, camera.numAnimationType(Camera::CM_EasedMove));
    EXPECT_EQ(1, camera.numAnimationType(Camera::CM_EasedZoom));
    camera.endAnimations(true);
    EXPECT_EQ(Vector2(100.0f, 50.0f), camera.getPosition());
    EXPECT_NEAR(180.0f, camera.getSize().y, 1e-3f);

    // Hold 0: removed on the first update after the camera stopped.
    controller.update(0.1f);
    EXPECT_TRUE(controller.isIdle());
    EXPECT_FALSE(controller.isAnimating());
}

TEST_F(CameraControllerTest, WaitsAndHoldsAreCountedInStillFrames) {
    controller.queueMovement(Vector2(0.0f, 0.0f), Vector2(640.0f, 360.0f), 0.5f, 0.25f, 0.2f, true);
    controller.queueMovement(Vector2(10.0f, 0.0f), Vector2(640.0f, 360.0f), 0.5f, 0.0f, 0.0f, false);
    int starts = 0;
    int frames = 0;
    bool wasAnimating = false;
    // The frame limit ends the loop if a shot never finishes; the idle check below then fails.
    while (controller.isAnimating() && frames < 200) {
        frame(0.125f);
        ++frames;
        // Counts changes from still to moving. This separates the two shots because the first
        // one's hold leaves still frames between them.
        if (camera.isAnimating() && !wasAnimating) {
            ++starts;
            if (starts == 1) {
                // Two frames of waiting (timer 0.125, 0.25), then the start.
                EXPECT_EQ(3, frames);
                EXPECT_EQ(1, camera.numAnimationType(Camera::CM_LinearMove));
            } else {
                EXPECT_EQ(1, camera.numAnimationType(Camera::CM_EasedMove));
            }
        }
        wasAnimating = camera.isAnimating();
    }
    EXPECT_EQ(2, starts);
    EXPECT_TRUE(controller.isIdle());
}

TEST_F(CameraControllerTest, AStartedMarkerAsWaitNeverMovesTheCamera) {
    // A wait of -1 marks the shot as already started, so the controller goes straight to the hold
    // and never hands the target to the camera.
    controller.queueMovement(Vector2(500.0f, 500.0f), Vector2(100.0f, 100.0f), 1.0f, -1.0f, 0.25f, false);
    // The hold is counted from the first frame: timer 0.1, 0.2, 0.3, then the removal.
    for (int i = 0; i < 3; ++i) {
        frame(0.1f);
        EXPECT_FALSE(camera.isAnimating());
        EXPECT_FALSE(controller.isIdle());
    }
    // The timer passed the hold of 0.25 in the third frame, but the removal takes one more update.
    frame(0.1f);
    EXPECT_TRUE(controller.isIdle());
    EXPECT_EQ(Vector2(640.0f, 360.0f), camera.getPosition());
}

TEST_F(CameraControllerTest, AShakingCameraDoesNotHoldBackTheShot) {
    // The shake lasts 2 seconds and is still running when the wait of 0.2 ends.
    // Camera::isAnimating leaves shakes out, so the timer keeps counting and the shot starts in
    // the third frame.
    camera.shake(2.0f, 4.0f, 2.0f);
    controller.queueMovement(Vector2(0.0f, 0.0f), Vector2(640.0f, 360.0f), 1.0f, 0.2f, 0.0f, false);
    for (int i = 0; i < 3; ++i) {
        frame(0.1f);
    }
    EXPECT_EQ(1, camera.numAnimationType(Camera::CM_EasedMove));
    EXPECT_EQ(1, camera.numAnimationType(Camera::CM_Shake));
}

TEST_F(CameraControllerTest, SetMovementOnlyWhileTheCameraIsStill) {
    // Takes effect at once and uses the size as given, without the aspect correction that queued
    // shots get.
    EXPECT_TRUE(controller.setMovement(Vector2(1.0f, 2.0f), Vector2(3.0f, 4.0f)));
    EXPECT_EQ(Vector2(1.0f, 2.0f), camera.getPosition());
    camera.dollyToPosition(Vector2(9.0f, 9.0f), 1.0f);
    // A refused call changes neither position nor size.
    EXPECT_FALSE(controller.setMovement(Vector2(5.0f, 5.0f), Vector2(6.0f, 6.0f)));
    EXPECT_EQ(Vector2(1.0f, 2.0f), camera.getPosition());
    EXPECT_EQ(Vector2(3.0f, 4.0f), camera.getSize());
}

TEST_F(CameraControllerTest, ClearingKeepsTheTimerAndRestoringGoesHome) {
    controller.queueMovement(Vector2(0.0f, 0.0f), Vector2(640.0f, 360.0f), 1.0f, 2.0f, 0.0f, false);
    for (int i = 0; i < 3; ++i) {
        frame(0.5f);
    }
    EXPECT_FLOAT_EQ(1.5f, controller.getTimer());
    controller.clearQueue();
    EXPECT_TRUE(controller.isIdle());
    // The timer still stands at 1.5, already past this wait of 1, so the first short frame starts
    // the shot.
    controller.queueMovement(Vector2(0.0f, 0.0f), Vector2(640.0f, 360.0f), 1.0f, 1.0f, 0.0f, false);
    frame(0.01f);
    EXPECT_TRUE(camera.isAnimating());

    // Moves the camera away from home first, so that restoring has something to undo.
    frame(0.5f);
    controller.restoreOrig();
    EXPECT_FALSE(controller.isAnimating());
    EXPECT_EQ(Vector2(640.0f, 360.0f), camera.getPosition());
    EXPECT_EQ(Vector2(1280.0f, 720.0f), camera.getSize());
}
