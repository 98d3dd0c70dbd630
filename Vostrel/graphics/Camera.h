#ifndef VOSTREL_GRAPHICS_CAMERA_H
#define VOSTREL_GRAPHICS_CAMERA_H

#include "Vostrel/core/Vector2.h"

#include <cstddef>
#include <vector>

namespace Vostrel {

// The 2D view of a screen's world: a centre and a visible size in world units (y up).
// Converts between world and screen pixels (y down, origin upper left), loads the matching
// orthographic projection, and plays a queue of timed movements: eased and linear moves of
// the centre, eased zooms of the visible size, and shakes. A plain copyable value; a copy
// takes the queue with it.
class Camera {
public:
    enum CameraMovement { CM_EasedMove = 0, CM_LinearMove = 1, CM_EasedZoom = 2, CM_Shake = 3 };

    Camera();
    Camera(Vector2 const& position, Vector2 const& size);

    // Direct changes: applied only while idle (nothing queued); false otherwise.
    bool setPosition(Vector2 const& position);
    bool setSize(Vector2 const& size);
    bool changePosition(Vector2 const& offset);
    // A negative aspect means the screen's aspect ratio.
    bool setWidth(float width, float aspect = -1.0f);
    bool setHeight(float height, float aspect = -1.0f);

    // Movements: each is appended to the queue.
    void animate(CameraMovement type, Vector2 const& start, Vector2 const& end, float duration,
                 float elapsed);
    void animate(CameraMovement type, Vector2 const& start, Vector2 const& end, float duration);
    void dollyToPosition(Vector2 const& target, float duration);
    void linearDollyToPosition(Vector2 const& target, float duration);
    // The visible size becomes size / factor.
    void zoomToFactor(float factor, float duration);
    void zoomToHeight(float height, float duration);
    void zoomToWidth(float width, float duration);
    // Vertical swings about the current position; swings are counted in whole numbers.
    void shake(float amplitude, float swings, float duration);
    // The second half of a shake twice as long.
    void halfShake(float amplitude, float swings, float duration);

    void update(float dt);
    // Empties the queue; the camera stays where it is.
    void clearAnimations();
    // jump false: the queue runs four times faster until it is empty. jump true: every
    // queued movement is put at its end at once and the queue is cleared.
    void endAnimations(bool jump);
    // False while idle or when only shakes are queued.
    bool isAnimating() const;
    int numAnimationType(CameraMovement type) const;

    Vector2 screenToWorld(Vector2 const& screen) const;
    Vector2 worldToScreen(Vector2 const& world) const;
    Vector2 screenSizeToWorldSize(Vector2 const& size) const;
    Vector2 worldSizeToScreenSize(Vector2 const& size) const;

    // Loads the camera's orthographic projection (y up; with flipY, y down).
    void updateViewport(bool flipY = false) const;
    // Loads the projection of the screen in pixels, y down.
    void restoreViewport() const;

    Vector2 const& getPosition() const { return mPosition; }
    Vector2 const& getSize() const { return mSize; }
    bool isIdle() const { return mIdle; }
    float getSpeedFactor() const { return mSpeedFactor; }
    Vector2 const& getShakeOrigin() const { return mShakeOrigin; }
    size_t getQueueLength() const { return mMovementTypes.size(); }

private:
    void _removeMovement(size_t index);
    // The vertical offset of a shake at the given time since its start.
    static double _shakeOffset(float amplitude, int swings, float duration, float time);

    Vector2 mPosition;
    Vector2 mSize;
    // Parallel queues, one entry per movement in the order queued. For a shake the start
    // holds (amplitude, swings) and the end is unused.
    std::vector<CameraMovement> mMovementTypes;
    std::vector<Vector2> mMovementStarts;
    std::vector<Vector2> mMovementEnds;
    std::vector<float> mMovementDurations;
    std::vector<float> mMovementElapsed;
    bool mIdle;
    float mSpeedFactor;
    Vector2 mShakeOrigin;
};

} // namespace Vostrel

#endif
