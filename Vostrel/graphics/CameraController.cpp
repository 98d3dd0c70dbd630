/*
 * Plays queued camera shots, each a wait, a move with a zoom, and a hold. update() is a small
 * state machine that takes one step per call: it counts mTimer while the camera is not animating,
 * hands the head shot's movements to the camera when the wait is over, and drops the shot when the
 * hold is over. The shot's entry in mShotWaits doubles as its state, since kStarted overwrites it
 * at the hand-over. The six shot vectors share one index, so they must grow and shrink together.
 * Nothing plays until initCamera has supplied a camera.
 */
#include "Vostrel/graphics/CameraController.h"

#include "Vostrel/graphics/Camera.h"

namespace Vostrel {

namespace {

// Compared exactly, so a shot must not be queued with this value as its wait.
float const kStarted = -1.0f;

} // namespace

CameraController::CameraController()
    : mCamera(nullptr), mHomePosition(Vector2::Zero), mHomeSize(Vector2::One), mIdle(true), mTimer(0.0f),
      mCurrentShot(0) {}

void CameraController::initCamera(Camera* camera) {
    mCamera = camera;
    if (mCamera) {
        mHomePosition = mCamera->getPosition();
        mHomeSize = mCamera->getSize();
    }
}

void CameraController::queueMovement(Vector2 const& position, Vector2 const& size, float duration, float wait,
                                     float hold, bool linear) {
    mShotPositions.push_back(position);
    mShotSizes.push_back(size);
    mShotDurations.push_back(duration);
    mShotWaits.push_back(wait);
    mShotHolds.push_back(hold);
    mShotLinear.push_back(linear);
    mIdle = false;
}

bool CameraController::setMovement(Vector2 const& position, Vector2 const& size) {
    if (!mCamera) {
        return false;
    }
    mCamera->setPosition(position);
    return mCamera->setSize(size);
}

void CameraController::clearQueue() {
    mShotPositions.clear();
    mShotSizes.clear();
    mShotDurations.clear();
    mShotWaits.clear();
    mShotHolds.clear();
    mShotLinear.clear();
    if (mCamera) {
        mCamera->clearAnimations();
    }
    mIdle = true;
}

void CameraController::restoreOrig() {
    if (mCamera) {
        mCamera->clearAnimations();
    }
    clearQueue();
    if (mCamera) {
        // The camera refuses direct changes while a movement is queued, so these calls must follow
        // the clearing.
        mCamera->setPosition(mHomePosition);
        mCamera->setSize(mHomeSize);
    }
}

// Affects just what the camera is playing now; the queued shots stay, and after a jump update()
// goes on with the current shot's hold.
void CameraController::endMovement(bool jump) {
    if (mCamera) {
        mCamera->endAnimations(jump);
    }
}

// Stays true through waits and holds too, because a shot leaves the queue only once its hold is
// over.
bool CameraController::isAnimating() const {
    return (mCamera && mCamera->isAnimating()) || !mShotPositions.empty();
}

void CameraController::_removeShot(size_t index) {
    long const at = static_cast<long>(index);
    mShotPositions.erase(mShotPositions.begin() + at);
    mShotSizes.erase(mShotSizes.begin() + at);
    mShotDurations.erase(mShotDurations.begin() + at);
    mShotWaits.erase(mShotWaits.begin() + at);
    mShotHolds.erase(mShotHolds.begin() + at);
    mShotLinear.erase(mShotLinear.begin() + at);
}

// With wait 0.5, hold 2 and dt 0.25, two calls count to 0.5 and the third starts the movements;
// once the camera has finished, eight calls count to 2 and the ninth removes the shot.
void CameraController::update(float dt) {
    if (mIdle || !mCamera || mCamera->isAnimating()) {
        return;
    }
    size_t const shot = static_cast<size_t>(mCurrentShot);
    if (shot >= mShotPositions.size()) {
        return;
    }

    if (mTimer >= mShotWaits[shot] && mShotWaits[shot] != kStarted) {
        if (mShotLinear[shot]) {
            mCamera->linearDollyToPosition(mShotPositions[shot], mShotDurations[shot]);
        } else {
            mCamera->dollyToPosition(mShotPositions[shot], mShotDurations[shot]);
        }
        mCamera->zoomToWidth(mShotSizes[shot].x, mShotDurations[shot]);
        mTimer = 0.0f;
        mShotWaits[shot] = kStarted;
        return;
    }
    if (mTimer >= mShotHolds[shot] && mShotWaits[shot] == kStarted) {
        // mCurrentShot needs no change: erasing the head moves the next shot into its index.
        _removeShot(shot);
        mTimer = 0.0f;
        if (mShotPositions.empty()) {
            mIdle = true;
        }
        return;
    }
    mTimer += dt;
}

} // namespace Vostrel
