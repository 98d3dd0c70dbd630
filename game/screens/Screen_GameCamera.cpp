// The gameplay camera: how a level is framed, the per-frame camera step, pulling the view
// back inside the level, the vertical slider that follows it, zooms onto a point, and the
// conversions between screen pixels and world units.
#include "game/screens/Screen_Game.h"

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/Camera.h"
#include "Vostrel/graphics/CameraController.h"
#include "Vostrel/widgets/Widget_Slider.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

using Vostrel::AABB;
using Vostrel::Vector2;

namespace {

// A vertical overshoot under this is taken whole instead of halved.
float const kWholeOvershoot = 0.25f;

} // namespace

// A level that fits the home size on both axes keeps that size. Otherwise the home size is scaled
// as a whole, which keeps its proportions, and height decides whenever it overflows: home 10 by 20
// with a level 12 by 30 gives scale 1.5 and a view of 15 by 30. Width sets the scale only when the
// height fits.
Screen_Game::LevelFraming Screen_Game::frameLevel(AABB const& bounds, Vector2 const& homeCameraSize,
                                                  float cellHeight) {
    LevelFraming framing;
    framing.cameraSize = homeCameraSize;
    Vector2 const level = bounds.getSize();
    if (level.x > homeCameraSize.x || level.y > homeCameraSize.y) {
        float const scale =
            level.y > homeCameraSize.y ? level.y / homeCameraSize.y : level.x / homeCameraSize.x;
        framing.cameraSize = homeCameraSize * scale;
        // The margin is the part of the enlarged view's height left over above kViewCellRows rows
        // of cells.
        framing.topMargin = framing.cameraSize.y - kViewCellRows * cellHeight;
        framing.rescaled = true;
    }
    // Puts the view's lower left corner on the level's lower left corner, so a level taller than
    // the view is framed from its bottom.
    framing.homePosition =
        Vector2(bounds.mMin.x + framing.cameraSize.x * 0.5f, bounds.mMin.y + framing.cameraSize.y * 0.5f);
    framing.cameraCentre = Vector2(0.0f, framing.homePosition.y);
    return framing;
}

// Screen y grows downwards from the top edge and world y grows upwards, hence the subtraction for
// y. With centre (0, 0), size 10 by 20 and a 500 by 1000 screen, pixel (0, 0) becomes (-5, 10) and
// (500, 1000) becomes (5, -10).
Vector2 Screen_Game::screenToWorld(Vector2 const& p, Vector2 const& centre, Vector2 const& size) {
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    return Vector2(centre.x - size.x * 0.5f + p.x / screen.x * size.x,
                   centre.y + size.y * 0.5f - p.y / screen.y * size.y);
}

// Inverse of screenToWorld for the same centre and size, so a change to one must be mirrored in
// the other. Both components of size must be non-zero.
Vector2 Screen_Game::worldToScreen(Vector2 const& q, Vector2 const& centre, Vector2 const& size) {
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    return Vector2((q.x - (centre.x - size.x * 0.5f)) / size.x * screen.x,
                   -(q.y - (centre.y + size.y * 0.5f)) / size.y * screen.y);
}

// Width follows the screen's aspect ratio: height 20 on a 500 by 1000 screen gives 10 by 20. A
// screen height of zero yields a square instead of a division by zero.
Vector2 Screen_Game::cameraSizeForHeight(float height) {
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    return Vector2(screen.y > 0.0f ? height * screen.x / screen.y : height, height);
}

Vector2 Screen_Game::_screenToWorld(Vector2 const& p) const {
    return screenToWorld(p, mGameCamera->getPosition(), mGameCamera->getSize());
}

Vector2 Screen_Game::_worldToScreen(Vector2 const& q) const {
    return worldToScreen(q, mGameCamera->getPosition(), mGameCamera->getSize());
}

// A size has no origin, so neither the camera position nor the y flip enters: 1 unit in a view 10
// wide on a 500 pixel screen is 50 pixels.
Vector2 Screen_Game::_worldSizeToScreenSize(Vector2 const& s) const {
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    Vector2 const view = mGameCamera->getSize();
    return Vector2(s.x / view.x * screen.x, s.y / view.y * screen.y);
}

// The camera and its controller step first, because the visible rectangle is taken from the
// resulting position and _clipCameraToWorld measures against that rectangle. Without a slider the
// view is not clipped either.
void Screen_Game::_updateCameras(float dt) {
    mGameCamera->update(dt);
    mCameraController->update(dt);
    if (mCameraController->isAnimating()) {
        _setSliderFromCamera();
    }
    Vector2 const centre = mGameCamera->getPosition();
    Vector2 const half = mGameCamera->getSize() * 0.5f;
    mVisibleRect = AABB(centre - half, centre + half);
    if (!mCameraSlider) {
        return;
    }
    _clipCameraToWorld();

    // The slider slides in or out along x at one screen width per second.
    float const width = Vostrel::ScreenCoord::getScreenResolution().x;
    // The hidden place lies 0.3 screen widths left of home, so a full slide takes 0.3 s.
    float const target = mCameraSliderShown ? mCameraSliderHome.x : mCameraSliderHome.x - 0.3f * width;
    Vector2 position = mCameraSlider->getLocalPosition2D();
    float const remaining = target - position.x;
    // Limiting the step to the remaining distance lands the slider exactly on its target, where a
    // long frame would otherwise carry it past.
    float const step = std::min(std::fabs(remaining), width * dt);
    if (step > 0.0f) {
        position.x += remaining > 0.0f ? step : -step;
        mCameraSlider->setLocalPosition2D(position);
    }
}

// Leaves the camera alone while the controller animates, so the two do not pull against each
// other. Horizontally half the overshoot is removed per call: a view 2 units past the left edge
// moves by 1, then 0.5. Both sides measure the same mVisibleRect, so for a view wider than the
// level the two corrections add up, and cancel when it is centred.
void Screen_Game::_clipCameraToWorld() {
    if (!mWorld || mCameraController->isAnimating()) {
        return;
    }
    AABB const& b = mWorld->mWorldBounds;
    AABB const& v = mVisibleRect;
    if (v.mMin.x < b.mMin.x) {
        mGameCamera->changePosition(Vector2((b.mMin.x - v.mMin.x) * 0.5f, 0.0f));
    }
    if (v.mMax.x > b.mMax.x) {
        mGameCamera->changePosition(Vector2((b.mMax.x - v.mMax.x) * 0.5f, 0.0f));
    }
    // Vertically a small overshoot goes at once; a large one is halved, dropping the
    // camera's own moves while the slider shows.
    auto vertical = [this](float overshoot) {
        // The halved value is what is compared with the limit, so overshoots below 0.5 are taken
        // whole: 0.4 moves by 0.4, while 0.6 moves by 0.3 and leaves the rest to the next frame.
        float d = overshoot * 0.5f;
        if (std::fabs(d) < kWholeOvershoot) {
            d = overshoot;
        } else if (mCameraSlider && mCameraSlider->isVisible()) {
            mGameCamera->clearAnimations();
        }
        mGameCamera->changePosition(Vector2(0.0f, d));
        _setSliderFromCamera();
    };
    if (v.mMin.y < b.mMin.y) {
        vertical(b.mMin.y - v.mMin.y);
    }
    if (v.mMax.y > b.mMax.y + mCameraTopMargin) {
        vertical(b.mMax.y + mCameraTopMargin - v.mMax.y);
    }
}

// Does nothing while a finger holds the slider, since the camera would otherwise overwrite the
// value being dragged.
void Screen_Game::_setSliderFromCamera() {
    if (!mCameraSlider || mCameraSlider->mFinger || !mWorld) {
        return;
    }
    AABB const& b = mWorld->mWorldBounds;
    float const extra = mGameCamera->getSize().y * TumbelConstants::CAMERA_SCROLL_EXTRA_BUFFER;
    float const low = b.mMin.y + extra;
    float const high = b.mMax.y - extra;
    // A level without height gives the slider nothing to follow.
    if (high - low != 0.0f) {
        // With bounds from 0 to 40 and a buffer of 4, the range is 4 to 36 and a camera at 20
        // gives 0.5. The result is not limited to 0 to 1 here.
        mCameraSlider->setValue((mGameCamera->getPosition().y - low) / (high - low));
    }
    if (!mShowTopEdge) {
        _setScreenTopInWorld(b);
    }
}

// Inverse of _setSliderFromCamera, so both must use the same buffered range. Running camera
// animations are cleared first so that they cannot move the view off the chosen place, and x
// returns to the home position.
void Screen_Game::_setCameraFromSlider() {
    if (!mCameraSlider || !mWorld) {
        return;
    }
    AABB const& b = mWorld->mWorldBounds;
    float const extra = mGameCamera->getSize().y * TumbelConstants::CAMERA_SCROLL_EXTRA_BUFFER;
    float const low = b.mMin.y + extra;
    float const high = b.mMax.y - extra;
    float const s = mCameraSlider->getValue();
    mGameCamera->clearAnimations();
    mGameCamera->setPosition(Vector2(mHomeCameraPos.x, low + s * (high - low)));
    if (!mShowTopEdge) {
        _setScreenTopInWorld(b);
    }
}

// Call this after the camera has moved, as the ceiling depends on the current view: it is the
// higher of the level's top and the world height of the screen's top edge. A level top of 40 under
// a screen top of 42 gives 42.
void Screen_Game::_setScreenTopInWorld(AABB const& bounds) {
    if (!mWorld) {
        return;
    }
    mWorld->mTopLeftIsRock = mShowTopEdge;
    mWorld->mCeilingY = std::max(bounds.mMax.y, _screenToWorld(Vector2(0.0f, 0.0f)).y);
}

void Screen_Game::_focusOnCloud() {
    if (!mWorld) {
        return;
    }
    _focusOnPosition(mWorld->getCloudPos(), 0.75f, 1.0f, 2.25f, true);
}

// The centre is first shifted so the zoomed view stays inside the level: with a right edge at 5
// and a half width of 3.75, a point at x 4 is framed at 1.25. If the level is smaller than the
// view, the left or bottom edge is tested first and may win. A locked focus queues no return home.
void Screen_Game::_focusOnPosition(Vector2 const& position, float zoom, float duration, float hold,
                                   bool lock) {
    Vector2 const size = mHomeCameraSize * zoom;
    Vector2 centre = position;
    if (mWorld) {
        AABB const& b = mWorld->mWorldBounds;
        Vector2 const half = size * 0.5f;
        if (centre.x - half.x < b.mMin.x) {
            centre.x = b.mMin.x + half.x;
        } else if (centre.x + half.x > b.mMax.x) {
            centre.x = b.mMax.x - half.x;
        }
        if (centre.y - half.y < b.mMin.y) {
            centre.y = b.mMin.y + half.y;
        } else if (centre.y + half.y > b.mMax.y) {
            centre.y = b.mMax.y - half.y;
        }
    }
    mCameraController->clearQueue();
    if (lock) {
        mCameraController->queueMovement(centre, size, duration, 0.0f, 0.0f, false);
        // While this is set, a touch during the move no longer hurries it, see _touchReachesWorld.
        mFocusLocked = true;
        return;
    }
    mCameraController->setMovement(centre, size);
    // A second movement to the same centre and size keeps the view in place for the hold time
    // before the move home.
    if (hold > 0.0f) {
        mCameraController->queueMovement(centre, size, hold, 0.0f, 0.0f, false);
    }
    mCameraController->queueMovement(mHomeCameraPos, mHomeCameraSize, duration, 0.0f, 0.0f, false);
}

void Screen_Game::setPortalButtonPosition(Vector2 const& fraction) {
    if (Vostrel::Widget* button = mWidgetManager->getWidget(W_RESULTS_SKELETON)) {
        button->setLocalPosition2D(fraction * Vostrel::ScreenCoord::getScreenResolution());
    }
}

} // namespace Tumbel
