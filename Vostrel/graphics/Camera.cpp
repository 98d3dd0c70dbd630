/*
 * Keeps a 2D view, a centre and a world size, that is set directly or moved over time, and turns
 * it into coordinate conversions and a GL projection. Movements wait in five parallel arrays, one
 * index per movement, and update() advances them side by side, not one after another. While one is
 * queued mIdle is false and the direct setters return false without effect. Conversions and
 * projection read the current position and size, so they show the state after the latest update().
 */
#include "Vostrel/graphics/Camera.h"

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"

#include <cmath>

namespace Vostrel {

namespace {

float const kFastForward = 4.0f;

float screenAspect() {
    return ScreenCoord::getScreenAspectRatio();
}

} // namespace

// The size starts at zero, so one must be set before worldToScreen(), worldSizeToScreenSize() or
// updateViewport(): the first two divide by it, and glOrthof rejects equal left and right planes.
Camera::Camera() : mPosition(0.0f, 0.0f), mSize(0.0f, 0.0f), mIdle(true), mSpeedFactor(1.0f) {}

Camera::Camera(Vector2 const& position, Vector2 const& size)
    : mPosition(position), mSize(size), mIdle(true), mSpeedFactor(1.0f) {}

// ---------------------------------------------------------------------------------------
// Direct changes

bool Camera::setPosition(Vector2 const& position) {
    // Refused while anything is queued, a shake included: a running move recomputes the position
    // from its stored ends and would overwrite the new value.
    if (!mIdle) {
        return false;
    }
    mPosition = position;
    return true;
}

bool Camera::setSize(Vector2 const& size) {
    if (!mIdle) {
        return false;
    }
    mSize = size;
    return true;
}

bool Camera::changePosition(Vector2 const& offset) {
    if (!mIdle) {
        return false;
    }
    mPosition += offset;
    return true;
}

bool Camera::setWidth(float width, float aspect) {
    if (!mIdle) {
        return false;
    }
    // A negative aspect selects the screen's. Width 480 with aspect 1.5 gives height 320.
    if (aspect < 0.0f) {
        aspect = screenAspect();
    }
    mSize = Vector2(width, width / aspect);
    return true;
}

bool Camera::setHeight(float height, float aspect) {
    if (!mIdle) {
        return false;
    }
    if (aspect < 0.0f) {
        aspect = screenAspect();
    }
    mSize = Vector2(height * aspect, height);
    return true;
}

// ---------------------------------------------------------------------------------------
// Movements

void Camera::animate(CameraMovement type, Vector2 const& start, Vector2 const& end, float duration,
                     float elapsed) {
    // The five arrays must grow together, since update() reads one movement across them by index.
    mMovementTypes.push_back(type);
    mMovementStarts.push_back(start);
    mMovementEnds.push_back(end);
    mMovementDurations.push_back(duration);
    mMovementElapsed.push_back(elapsed);
    mIdle = false;
}

void Camera::animate(CameraMovement type, Vector2 const& start, Vector2 const& end, float duration) {
    animate(type, start, end, duration, 0.0f);
}

// The start is the position at the time of the call. A move begun during another sets off from
// there; both stay queued, and the newer, applied later in update(), wins while both run.
void Camera::dollyToPosition(Vector2 const& target, float duration) {
    animate(CM_EasedMove, mPosition, target, duration);
}

void Camera::linearDollyToPosition(Vector2 const& target, float duration) {
    animate(CM_LinearMove, mPosition, target, duration);
}

// Relative to the current size; factor must not be 0. A factor of 2 takes 480 x 320 to 240 x 160,
// so the world looks twice as large.
void Camera::zoomToFactor(float factor, float duration) {
    animate(CM_EasedZoom, mSize, mSize * (1.0f / factor), duration);
}

void Camera::zoomToHeight(float height, float duration) {
    animate(CM_EasedZoom, mSize, Vector2(height * screenAspect(), height), duration);
}

void Camera::zoomToWidth(float width, float duration) {
    animate(CM_EasedZoom, mSize, Vector2(width, width / screenAspect()), duration);
}

// Amplitude and swings travel in the start vector, and update() truncates the swings to an int.
// The origin is kept for a jump in endAnimations().
void Camera::shake(float amplitude, float swings, float duration) {
    mShakeOrigin = mPosition;
    animate(CM_Shake, Vector2(amplitude, swings), Vector2(0.0f, 0.0f), duration, 0.0f);
}

void Camera::halfShake(float amplitude, float swings, float duration) {
    mShakeOrigin = mPosition;
    // Starts half a second in, where the offset of a whole number of swings is 0 again.
    animate(CM_Shake, Vector2(amplitude, swings), Vector2(0.0f, 0.0f), 2.0f * duration, 0.5f);
}

// ---------------------------------------------------------------------------------------
// Queue

double Camera::_shakeOffset(float amplitude, int swings, float duration, float time) {
    double const pi = 3.14159265358979323846;
    // The phase runs from 0.5 to 2.5 over the duration, which must not be 0. Sine and cosine
    // cancel at both ends: 1 swing starts with sin(pi/2) + cos(pi) = 0, and halfway, at phase 1.5,
    // the sum is -2, twice the amplitude.
    double const phase = 2.0 * double(time) / double(duration) + 0.5;
    return double(amplitude) *
           (std::sin(double(swings) * pi * phase) + std::cos(double(swings + 1) * pi * phase));
}

void Camera::_removeMovement(size_t index) {
    mMovementTypes.erase(mMovementTypes.begin() + static_cast<long>(index));
    mMovementStarts.erase(mMovementStarts.begin() + static_cast<long>(index));
    mMovementEnds.erase(mMovementEnds.begin() + static_cast<long>(index));
    mMovementDurations.erase(mMovementDurations.begin() + static_cast<long>(index));
    mMovementElapsed.erase(mMovementElapsed.begin() + static_cast<long>(index));
}

void Camera::update(float dt) {
    if (mIdle) {
        return;
    }

    double shakeStep = 0.0;
    size_t i = 0;
    while (i < mMovementTypes.size()) {
        float const before = mMovementElapsed[i];
        mMovementElapsed[i] += dt * mSpeedFactor;
        float const elapsed = mMovementElapsed[i];
        float const duration = mMovementDurations[i];
        // A movement without length goes straight to its end rather than dividing by zero.
        float const t = duration > 0.0f ? elapsed / duration : 1.0f;

        switch (mMovementTypes[i]) {
        case CM_EasedZoom:
            mSize = mMovementStarts[i].slerp(mMovementEnds[i], t);
            break;
        case CM_EasedMove:
            mPosition = mMovementStarts[i].slerp(mMovementEnds[i], t);
            break;
        case CM_LinearMove:
            mPosition = mMovementStarts[i].lerp(mMovementEnds[i], t);
            break;
        case CM_Shake: {
            float const amplitude = mMovementStarts[i].x;
            int const swings = static_cast<int>(mMovementStarts[i].y);
            // Takes the change of offset since the previous step, not the offset itself, because
            // it is added to a position that already holds the earlier steps.
            shakeStep = duration > 0.0f ? _shakeOffset(amplitude, swings, duration, elapsed) -
                                              _shakeOffset(amplitude, swings, duration, before)
                                        : 0.0;
            break;
        }
        }

        // Strictly greater: a movement that lands exactly on its duration stays queued until the
        // next step with a positive dt.
        if (elapsed > duration) {
            // The next movement moves into this index and still advances in this call.
            _removeMovement(i);
        } else {
            ++i;
        }
    }

    if (mMovementTypes.empty()) {
        mSpeedFactor = 1.0f;
        mIdle = true;
    }
    // Added after the loop, as a move assigns the position outright and would wipe out a step
    // added before it.
    mPosition.y += static_cast<float>(shakeStep);
}

void Camera::clearAnimations() {
    mMovementTypes.clear();
    mMovementStarts.clear();
    mMovementEnds.clear();
    mMovementDurations.clear();
    mMovementElapsed.clear();
    mIdle = true;
    mSpeedFactor = 1.0f;
}

void Camera::endAnimations(bool jump) {
    if (!jump) {
        // Movements still run to their end, only faster: a remaining 2 seconds pass in 0.5. The
        // factor returns to 1 when the queue empties.
        mSpeedFactor = kFastForward;
        return;
    }
    for (size_t i = 0; i < mMovementTypes.size(); ++i) {
        switch (mMovementTypes[i]) {
        case CM_EasedZoom:
            mSize = mMovementEnds[i];
            break;
        // A jump ends a linear move at its end as well, as it does an eased one.
        case CM_EasedMove:
        case CM_LinearMove:
            mPosition = mMovementEnds[i];
            break;
        case CM_Shake:
            mPosition = mShakeOrigin;
            break;
        }
    }
    clearAnimations();
}

bool Camera::isAnimating() const {
    if (mIdle) {
        return false;
    }
    // A shake alone does not count as animating, yet the direct setters still refuse during it, as
    // they test mIdle.
    for (CameraMovement type : mMovementTypes) {
        if (type != CM_Shake) {
            return true;
        }
    }
    return false;
}

int Camera::numAnimationType(CameraMovement type) const {
    int count = 0;
    for (CameraMovement queued : mMovementTypes) {
        if (queued == type) {
            ++count;
        }
    }
    return count;
}

// ---------------------------------------------------------------------------------------
// Conversions

Vector2 Camera::screenToWorld(Vector2 const& p) const {
    // Screen y grows downwards and world y upwards, hence the subtraction. With the camera at (0,
    // 0) and size 480 x 320, screen point (0, 0) becomes (-240, 160).
    Vector2 const screen = ScreenCoord::getScreenResolution();
    return Vector2(mPosition.x - mSize.x * 0.5f + p.x / screen.x * mSize.x,
                   mPosition.y + mSize.y * 0.5f - p.y / screen.y * mSize.y);
}

Vector2 Camera::worldToScreen(Vector2 const& p) const {
    Vector2 const screen = ScreenCoord::getScreenResolution();
    return Vector2((p.x - (mPosition.x - mSize.x * 0.5f)) / mSize.x * screen.x,
                   ((mPosition.y + mSize.y * 0.5f) - p.y) / mSize.y * screen.y);
}

Vector2 Camera::screenSizeToWorldSize(Vector2 const& s) const {
    Vector2 const screen = ScreenCoord::getScreenResolution();
    return Vector2(s.x / screen.x * mSize.x, s.y / screen.y * mSize.y);
}

Vector2 Camera::worldSizeToScreenSize(Vector2 const& s) const {
    Vector2 const screen = ScreenCoord::getScreenResolution();
    return Vector2(s.x / mSize.x * screen.x, s.y / mSize.y * screen.y);
}

// ---------------------------------------------------------------------------------------
// Projection

void Camera::updateViewport(bool flipY) const {
    float const left = mPosition.x - mSize.x * 0.5f;
    float const right = mPosition.x + mSize.x * 0.5f;
    float const low = mPosition.y - mSize.y * 0.5f;
    float const high = mPosition.y + mSize.y * 0.5f;
    GraphicsGL::setMatrixModeAndLoadIdentity(GL_PROJECTION);
    // Flipping swaps the bottom and top planes, so larger y values are drawn lower. The near plane
    // of 0.05 clips geometry at eye-space z 0 in both cases.
    if (flipY) {
        glOrthof(left, right, high, low, 0.05f, 10.0f);
    } else {
        glOrthof(left, right, low, high, 0.05f, 5.0f);
    }
}

void Camera::restoreViewport() const {
    Vector2 const screen = ScreenCoord::getScreenResolution();
    GraphicsGL::setMatrixModeAndLoadIdentity(GL_PROJECTION);
    // One unit per pixel with the origin at the top left; here z 0 lies inside the depth range.
    glOrthof(0.0f, screen.x, screen.y, 0.0f, -1.0f, 1.0f);
}

} // namespace Vostrel
