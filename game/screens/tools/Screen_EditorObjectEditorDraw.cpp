// The shape editor's drawing: the object, its shapes or path, the selected points and the
// widgets over them.
#include "game/screens/tools/Screen_EditorObjectEditor.h"

#include "Vostrel/core/VectorTools.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "game/objects/InteractiveObject.h"
#include "game/screens/ScreenProjection.h"

#include <GLES/gl.h>

namespace Tumbel {

using Vostrel::Vector2;

// Joins neighbouring points with straight lines. The offset is added after _toWorld, so it is in
// world units. Testing i + 1 < size() rather than i < size() - 1 keeps an empty list from wrapping
// the unsigned size; fewer than two points draw nothing.
void Screen_EditorObjectEditor::_drawOutline(std::vector<Vector2> const& points, Vostrel::Color const& color,
                                             float width, bool closed, Vector2 const& offset) {
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        mSpriteBatch.drawLineColored(1000, _toWorld(points[i]) + offset, _toWorld(points[i + 1]) + offset, width,
                                     color);
    }
    // Closing needs at least three points: with two, the closing line would only retrace the one
    // already drawn.
    if (closed && points.size() > 2) {
        mSpriteBatch.drawLineColored(1000, _toWorld(points.back()) + offset, _toWorld(points.front()) + offset, width,
                                     color);
    }
}

// Reads the list as cubic pieces that share their end points: points 0 to 3, then 3 to 6, and so
// on. Seven points give two pieces. Points left over after the last whole piece get no line here,
// though draw() still marks them with circles.
void Screen_EditorObjectEditor::_drawCurve(std::vector<Vector2> const& points, Vostrel::Color const& color,
                                           float width) {
    for (size_t b = 0; b + 3 < points.size(); b += 3) {
        Vector2 const p0 = _toWorld(points[b]);
        Vector2 const p1 = _toWorld(points[b + 1]);
        Vector2 const p2 = _toWorld(points[b + 2]);
        Vector2 const p3 = _toWorld(points[b + 3]);
        Vector2 last = p0;
        // Nine straight strokes stand for each piece; k = 9 gives the parameter 1.0, so the last
        // stroke closes the gap to p3, where the next piece begins.
        for (int k = 1; k <= 9; ++k) {
            Vector2 const next = Vostrel::VectorTools::bezierInterp(p0, p1, p2, p3, float(k) / 9.0f);
            mSpriteBatch.drawLineColored(1000, last, next, width, color);
            last = next;
        }
        mSpriteBatch.drawLineColored(1000, p0, p1, width * 0.8f, Vostrel::Color::Grey);
        mSpriteBatch.drawLineColored(1000, p2, p3, width * 0.8f, Vostrel::Color::Grey);
    }
}

void Screen_EditorObjectEditor::draw(int layer) {
    if (layer == 1) {
        setScreenProjection();
        Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
        mWidgetManager->drawAll(mSpriteBatch);
        mSpriteBatch.flush();
        return;
    }
    if (layer != 0) {
        return;
    }
    Vostrel::SpriteBatch::setCameraProjectionMatrix(mCameraPos, mCameraSize);
    glTranslatef(0.0f, 0.0f, -0.11f);
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    mSpriteBatch.drawQuadColored(mCameraPos, 0.0f, mCameraSize, mBackdropColor);
    // Line and marker sizes follow the view width, so they look the same at every zoom: a view 64
    // units wide gives u = 0.32, circles of 0.64 and selected ones of 0.96.
    float const u = mCameraSize.x * 0.005f;
    std::vector<Vector2>* points = mPoints();
    if (mObject) {
        if (mDrawObject) {
            for (int drawLayer = 0; drawLayer <= 2; ++drawLayer) {
                mObject->drawBackground(&mSpriteBatch, drawLayer);
                mObject->draw(&mSpriteBatch, drawLayer);
            }
        }
        // The offset is the way from the object to the path point: with the object at (10, 0) and
        // the point at (13, 2) the first shape is shifted by (3, 2).
        if (mDrawObjectGhostsAtPoints && !mObject->mLocalShapes.empty() && points) {
            for (Vector2 const& p : *points) {
                _drawOutline(mObject->mLocalShapes.front(), Vostrel::Color::Yellow, 0.2f,
                             true, _toWorld(p) - mObject->getWorldPosition2D());
            }
        }
        // Cross hairs run through the selected points while a gesture is on. Twice the view size,
        // centred on the point, reaches both edges of the view wherever in it the point lies.
        // Wheel steps keep mGesture at 0 and show none.
        if (mGesture != 0 && points) {
            for (int i : mSelectedPoints) {
                if (size_t(i) < points->size()) {
                    Vector2 const at = _toWorld((*points)[size_t(i)]);
                    mSpriteBatch.drawQuadColored(at, 0.0f, Vector2(2.0f * mCameraSize.x, u), Vostrel::Color::Grey);
                    mSpriteBatch.drawQuadColored(at, 0.0f, Vector2(u, 2.0f * mCameraSize.y), Vostrel::Color::Grey);
                }
            }
        }
        if (!mPathMode) {
            for (size_t s = 0; s < mObject->mLocalShapes.size(); ++s) {
                if (int(s) != mCurrentShape) {
                    _drawOutline(mObject->mLocalShapes[s], Vostrel::Color::Grey, 0.1f, true, Vector2(0.0f, 0.0f));
                }
            }
        }
    }
    if (points && !points->empty()) {
        if (mPathMode && mPathIsCurve) {
            _drawCurve(*points, Vostrel::Color::Red, u);
        } else {
            // A shape is a closed polygon, while a path stays open between its last and first
            // point.
            _drawOutline(*points, Vostrel::Color::Red, u, !mPathMode, Vector2(0.0f, 0.0f));
        }
        for (size_t i = 0; i < points->size(); ++i) {
            bool const selected = mSelectedPoints.count(static_cast<int>(i)) != 0;
            Vector2 const at = _toWorld((*points)[i]);
            float const r = selected ? 3.0f * u : 2.0f * u;
            mSpriteBatch.drawCircleColored(at, r, selected ? Vostrel::Color::Red : Vostrel::Color::Grey);
        }
    }
    mSpriteBatch.flush();
}

} // namespace Tumbel
