#ifndef VOSTREL_GRAPHICS_CAMERACONTROLLER_H
#define VOSTREL_GRAPHICS_CAMERACONTROLLER_H

#include "Vostrel/core/Vector2.h"

#include <cstddef>
#include <vector>

namespace Vostrel {

class Camera;

// Drives a camera through a queue of shots. A shot is a target centre and width reached by
// one move (eased or linear) and one eased zoom of the same duration, after a wait and
// followed by a hold. The head of the queue is always the shot being run. The owner steps
// the camera itself (Camera::update) next to update(). The camera is not owned.
class CameraController {
public:
    CameraController();

    // Records the camera's position and size as home.
    void initCamera(Camera* camera);
    // Sets the home (what restoreOrig returns to) without touching the camera.
    void setHome(Vector2 const& position, Vector2 const& size) {
        mHomePosition = position;
        mHomeSize = size;
    }
    // Only size.x is used: the zoom keeps the screen's aspect ratio.
    void queueMovement(Vector2 const& position, Vector2 const& size, float duration, float wait, float hold,
                       bool linear);
    // Sets the camera directly; applies only while the camera is idle. Returns whether the size was set.
    bool setMovement(Vector2 const& position, Vector2 const& size);
    // Empties the queue and stops the camera; the wait timer keeps its value.
    void clearQueue();
    // Stops everything and puts the camera back home.
    void restoreOrig();
    void endMovement(bool jump);
    bool isAnimating() const;
    void update(float dt);

    Camera* getCamera() const { return mCamera; }
    Vector2 const& getHomePosition() const { return mHomePosition; }
    Vector2 const& getHomeSize() const { return mHomeSize; }
    bool isIdle() const { return mIdle; }
    float getTimer() const { return mTimer; }
    size_t getQueueLength() const { return mShotPositions.size(); }

private:
    void _removeShot(size_t index);

    Camera* mCamera;
    Vector2 mHomePosition;
    Vector2 mHomeSize;
    // Parallel queues, one entry per shot. A wait of -1 marks a shot that has started.
    std::vector<Vector2> mShotPositions;
    std::vector<Vector2> mShotSizes;
    std::vector<float> mShotDurations;
    std::vector<float> mShotWaits;
    std::vector<float> mShotHolds;
    std::vector<bool> mShotLinear;
    bool mIdle;
    // Seconds counted in the current wait or hold.
    float mTimer;
    int mCurrentShot;
};

} // namespace Vostrel

#endif
