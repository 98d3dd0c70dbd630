// The shape editor's pointer: snapping, the canvas gestures (pan, move, tap, two fingers)
// and the wheel that stands in for two fingers on a one-pointer remote.
#include "game/screens/tools/Screen_EditorObjectEditor.h"

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/widgets/Widget_Canvas.h"
#include "game/objects/InteractiveObject.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

using Vostrel::Vector2;

namespace {

float const kFiveDegrees = 0.08726646f;
float const kTapPixels = 50.0f;
float const kWheelZoom = 0.1f;
float const kWheelScale = 1.1f;

// Rounds halves away from zero, so the grid behaves alike on both sides of the origin: 2.5 gives 3
// and -2.5 gives -3, where a plain floor(v + 0.5) would give -2.
float roundHalfAway(float v) {
    return v < 0.0f ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f);
}

// A positive angle turns from the x axis towards the y axis: (1, 0) by a quarter turn becomes (0,
// 1).
Vector2 rotated(Vector2 const& v, float angle) {
    float const c = std::cos(angle);
    float const s = std::sin(angle);
    return Vector2(v.x * c - v.y * s, v.x * s + v.y * c);
}

} // namespace

// Moves each coordinate to the nearest multiple of its grid step: with a step of 0.5, 1.3 becomes
// 2.6 steps, rounds to 3 and gives 1.5. Both steps must be non-zero while mSnap is on, as they are
// divisors.
Vector2 Screen_EditorObjectEditor::_snapPosition(Vector2 const& p) const {
    if (!mSnap) {
        return p;
    }
    return Vector2(roundHalfAway(p.x / mSnapGrid.x) * mSnapGrid.x, roundHalfAway(p.y / mSnapGrid.y) * mSnapGrid.y);
}

// ---- gestures

void Screen_EditorObjectEditor::_beginGesture(int gesture) {
    // Callers check mPoints() for null first. The world positions of all points are stored, not
    // just the selected ones, so that an index into the list is also an index into
    // mGestureStartPoints.
    std::vector<Vector2>* points = mPoints();
    mGestureStartPoints.clear();
    Vector2 sum(0.0f, 0.0f);
    for (size_t i = 0; i < points->size(); ++i) {
        Vector2 const world = _toWorld((*points)[i]);
        mGestureStartPoints.push_back(world);
        if (mSelectedPoints.count(static_cast<int>(i))) {
            sum += world;
        }
    }
    // The mean divides by the number of selected indices, so it is the true centre only while each
    // of them exists in the list.
    mGestureCentre = mSelectedPoints.empty() ? Vector2(0.0f, 0.0f) : sum / float(mSelectedPoints.size());
    mDragOffset = Vector2(0.0f, 0.0f);
    mGestureScale = 1.0f;
    mGestureAngle = 0.0f;
    mGesture = gesture;
}

// Leaves mGestureStartPoints filled; the next _beginGesture replaces them. Since mGesture is 0
// again, the next drag or pinch step takes a new snapshot.
void Screen_EditorObjectEditor::_endGesture() {
    mGesture = 0;
    mDragOffset = Vector2(0.0f, 0.0f);
    mGestureCentre = Vector2(0.0f, 0.0f);
    mGestureAngle = 0.0f;
    mGestureScale = 1.0f;
}

void Screen_EditorObjectEditor::_handleCanvas(Vostrel::Widget::WidgetActionRet const& record,
                                              Vostrel::Widget* widget) {
    auto* canvas = dynamic_cast<Vostrel::Widget_Canvas*>(widget ? widget : mWidgetManager->getWidget(kCanvas));
    std::vector<Vector2>* points = mPoints();
    Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    switch (record.valInt2) {
    case Vostrel::Widget_Canvas::EVENT_DRAG: {
        if (!canvas || !canvas->mFirstFinger) {
            break;
        }
        Vector2 const wc = _screenToWorld(canvas->mFirstFinger->curPos);
        Vector2 const wp = _screenToWorld(canvas->mFirstFinger->lastPos);
        if (mSelectedPoints.empty()) {
            // The view moves against the finger, so the content follows it. Both finger positions
            // are converted with the same camera, which leaves only the distance moved.
            Vector2 const moved = mCameraPos - (wc - wp);
            if (std::isfinite(moved.x) && std::isfinite(moved.y)) {
                mCameraPos = moved;
            }
            break;
        }
        if (!points) {
            break;
        }
        // The first drag step only takes the snapshot; its own movement is not applied.
        if (mGesture != 1) {
            _beginGesture(1);
            break;
        }
        // The offset is summed unsnapped and the snapped result is always worked out from the
        // start positions. With a grid of 1, steps of 0.3 add up to 0.6 and the point jumps to 1;
        // snapping each step by itself would hold it at 0.
        mDragOffset += wc - wp;
        for (int i : mSelectedPoints) {
            if (size_t(i) < points->size() && size_t(i) < mGestureStartPoints.size()) {
                (*points)[size_t(i)] = _toLocal(_snapPosition(mGestureStartPoints[size_t(i)] + mDragOffset));
            }
        }
        _pointsChanged();
        break;
    }
    case Vostrel::Widget_Canvas::EVENT_TAP: {
        if (points && !points->empty() && mCameraSize.x > 0.0f) {
            Vector2 const at = _screenToWorld(Vector2(record.valFloat1, record.valFloat2));
            int nearest = -1;
            float best = 0.0f;
            for (size_t i = 0; i < points->size(); ++i) {
                float const d = (_toWorld((*points)[i]) - at).length();
                if (nearest < 0 || d < best) {
                    nearest = static_cast<int>(i);
                    best = d;
                }
            }
            // The distance is compared in pixels, so the reach of a finger does not depend on the
            // zoom: with 64 units across 1280 pixels, 50 pixels are 2.5 units. A hit toggles the
            // point; a tap further away changes nothing in the selection.
            if (nearest >= 0 && best / mCameraSize.x * screen.x < kTapPixels) {
                if (!mSelectedPoints.erase(nearest)) {
                    mSelectedPoints.insert(nearest);
                }
                _selectionUpdated();
            }
        }
        _endGesture();
        break;
    }
    case Vostrel::Widget_Canvas::EVENT_RELEASE:
        _endGesture();
        break;
    case Vostrel::Widget_Canvas::EVENT_PINCH: {
        if (!canvas || !canvas->mFirstFinger || !canvas->mSecondFinger) {
            break;
        }
        _twoFingers(canvas->mSecondFinger->lastPos - canvas->mFirstFinger->lastPos,
                    canvas->mSecondFinger->curPos - canvas->mFirstFinger->curPos);
        break;
    }
    default:
        break;
    }
}

void Screen_EditorObjectEditor::_twoFingers(Vector2 const& vPrev, Vector2 const& vCur) {
    float const sw = Vostrel::ScreenCoord::getScreenResolution().x;
    if (!(sw > 0.0f)) {
        return;
    }
    if (mSelectedPoints.empty()) {
        // Spreading the fingers narrows the view: from 200 to 300 pixels apart on a screen 1000
        // wide, 64 units become 57.6. A width that is not finite and positive is dropped, because
        // the camera size is a divisor elsewhere.
        float const width = mCameraSize.x * (1.0f + (vPrev.length() - vCur.length()) / sw);
        if (std::isfinite(width) && width > 0.0f) {
            mCameraSize = Vector2(width, width / Vostrel::ScreenCoord::getScreenAspectRatio());
        }
        return;
    }
    std::vector<Vector2>* points = mPoints();
    if (!points) {
        return;
    }
    // As with dragging, the first step only records the start; the later ones build on it.
    if (mGesture != 2) {
        _beginGesture(2);
        return;
    }
    if (mRotationLock) {
        // The factor grows with the view width: 100 pixels more on a screen 1000 wide, at 64
        // units, add 0.64. It multiplies world positions, so the selection scales about the world
        // origin and not about mGestureCentre.
        mGestureScale += (vCur.length() - vPrev.length()) / sw * mCameraSize.x * 0.1f;
        for (int i : mSelectedPoints) {
            if (size_t(i) < points->size() && size_t(i) < mGestureStartPoints.size()) {
                (*points)[size_t(i)] = _toLocal(_snapPosition(mGestureStartPoints[size_t(i)] * mGestureScale));
            }
        }
    } else {
        float const lp = vPrev.length();
        float const lc = vCur.length();
        if (lp > 0.0f && lc > 0.0f) {
            Vector2 const a = vPrev / lp;
            Vector2 const b = vCur / lc;
            // Rounding can push the product of two unit vectors just above 1, where acos gives
            // NaN. The lower bound of 0 limits one step to a quarter turn.
            float const c = std::min(1.0f, std::max(0.0f, a.x * b.x + a.y * b.y));
            float const step = std::acos(c);
            // Screen y grows downwards: a turn that is clockwise on screen is anticlockwise here.
            mGestureAngle += (vPrev.x * vCur.y - vPrev.y * vCur.x >= 0.0f) ? -step : step;
        }
        float angle = mGestureAngle;
        // Only the applied angle is snapped; mGestureAngle keeps the raw sum, so slow turns are
        // not lost. A sum of 0.1 radians is about 5.7 degrees and is applied as 5.
        if (mSnap) {
            angle = roundHalfAway(mGestureAngle * 57.29578f / 5.0f) * kFiveDegrees;
        }
        for (int i : mSelectedPoints) {
            if (size_t(i) < points->size() && size_t(i) < mGestureStartPoints.size()) {
                (*points)[size_t(i)] =
                    _toLocal(mGestureCentre + rotated(mGestureStartPoints[size_t(i)] - mGestureCentre, angle));
            }
        }
    }
    _pointsChanged();
}

// One pointer has no second finger: the wheel stands in for the two-finger gesture.
void Screen_EditorObjectEditor::scrollWheelUp() {
    _wheel(1.0f);
}

void Screen_EditorObjectEditor::scrollWheelDown() {
    _wheel(-1.0f);
}

void Screen_EditorObjectEditor::_wheel(float direction) {
    if (mSelectedPoints.empty()) {
        // A step up takes a tenth off the width and a step down adds a tenth of the current one:
        // 64 goes to 57.6 and back to 63.36, not quite to 64.
        float const width = mCameraSize.x * (1.0f - direction * kWheelZoom);
        if (width > 0.0f && std::isfinite(width)) {
            mCameraSize = Vector2(width, width / Vostrel::ScreenCoord::getScreenAspectRatio());
        }
    } else if (mRotationLock) {
        _scaleSelection(direction > 0.0f ? kWheelScale : 1.0f / kWheelScale);
    } else {
        _turnSelection(direction * kFiveDegrees);
    }
}

void Screen_EditorObjectEditor::_turnSelection(float angle) {
    std::vector<Vector2>* points = mPoints();
    if (!points) {
        return;
    }
    // Borrows the gesture snapshot for a single step: kind 0 fills the start points and the centre
    // without marking a gesture as running. _endGesture clears the centre, so it has to come after
    // the loop.
    _beginGesture(0);
    for (int i : mSelectedPoints) {
        if (size_t(i) < points->size()) {
            (*points)[size_t(i)] =
                _toLocal(mGestureCentre + rotated(mGestureStartPoints[size_t(i)] - mGestureCentre, angle));
        }
    }
    _endGesture();
    _pointsChanged();
}

void Screen_EditorObjectEditor::_scaleSelection(float scale) {
    std::vector<Vector2>* points = mPoints();
    if (!points) {
        return;
    }
    _beginGesture(0);
    // The start points were taken just above from this same list, so one bounds check covers both.
    // Like the two-finger scaling, this works about the world origin.
    for (int i : mSelectedPoints) {
        if (size_t(i) < points->size()) {
            (*points)[size_t(i)] = _toLocal(_snapPosition(mGestureStartPoints[size_t(i)] * scale));
        }
    }
    _endGesture();
    _pointsChanged();
}

} // namespace Tumbel
