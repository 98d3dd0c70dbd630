/*
 * Shapes are built on a unit circle in static arrays, and the GL modelview matrix then places,
 * turns and sizes them. A draw call resets the arrays, lets a build step edit the points, and
 * hands drawArrays a vertex count. The reset has to come first because the shape before it left
 * its own points and colour behind.
 */
#include "Vostrel/widgets/CircleHelper.h"

#include "Vostrel/core/VectorTools.h"
#include "Vostrel/graphics/GraphicsGL.h"

#include <GLES/gl.h>

#include <cmath>

namespace Vostrel {

// 32 triangles of 3 points with x and y each: 32 * 3 * 2 = 192 floats.
float CircleHelper::mVerts[192];
unsigned char CircleHelper::mVertColors[96 * 4];
float const CircleHelper::mSegStep = 11.25f;

namespace {

float radians(float degrees) { return degrees * float(M_PI) / 180.0f; }

void setPoint(int index, Vector2 const& p) {
    CircleHelper::mVerts[index * 2] = p.x;
    CircleHelper::mVerts[index * 2 + 1] = p.y;
}

void drawArrays(Vector2 const& centre, float angle, Vector2 const& scale, GLenum mode, int count) {
    GraphicsGL::setBlending(true);
    GraphicsGL::setTextureEnabled(false);
    GraphicsGL::enableVertexClientState();
    GraphicsGL::enableColorClientState();
    glVertexPointer(2, GL_FLOAT, 8, CircleHelper::mVerts);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, CircleHelper::mVertColors);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // GL applies these to a point in reverse order: scaled first, then turned, then moved. Another
    // order would turn the shape about the wrong point or scale its position.
    glTranslatef(centre.x, centre.y, 0.0f);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    glScalef(scale.x, scale.y, 1.0f);
    if (count > 0) {
        glDrawArrays(mode, 0, count);
    }
    GraphicsGL::disableVertexClientState();
    GraphicsGL::disableColorClientState();
    glPopMatrix();
}

} // namespace

void CircleHelper::_resetVerts(Color const& color) {
    Vector2 const up(0.0f, 1.0f);
    for (int i = 0; i < 32; ++i) {
        setPoint(i * 3, Vector2(0.0f, 0.0f));
        setPoint(i * 3 + 1, VectorTools::rotateVector(up, radians(float(i) * mSegStep)));
        setPoint(i * 3 + 2, VectorTools::rotateVector(up, radians(float(i + 1) * mSegStep)));
    }
    for (int i = 0; i < 96; ++i) {
        mVertColors[i * 4] = color.r;
        mVertColors[i * 4 + 1] = color.g;
        mVertColors[i * 4 + 2] = color.b;
        mVertColors[i * 4 + 3] = color.a;
    }
}

// Whole segments stay as they were reset, and the last point of the partly covered one is pulled
// back to the exact angle. For 100 degrees, parts is 8.89 and n is 8, so point 26 moves from
// 101.25 to 100 degrees and 9 triangles are drawn. At 360 n is 32 and no point is moved, as point
// 98 would lie outside the array.
int CircleHelper::_buildSegment(float degrees) {
    if (std::isnan(degrees)) {
        return 0;
    }
    // Beyond a full turn the slice would index past the 32 triangles.
    degrees = std::fmin(std::fmax(degrees, 0.0f), 360.0f);
    float const parts = degrees / 360.0f * 32.0f;
    int n = int(parts);
    if (n < 32) {
        setPoint(n * 3 + 2, VectorTools::rotateVector(Vector2(0.0f, 1.0f), radians(degrees)));
        // A slice ending on a segment boundary has nothing left over to draw.
        if (parts > float(n)) {
            n += 1;
        }
    }
    return n;
}

void CircleHelper::_buildArrow(float degrees) {
    Vector2 const up(0.0f, 1.0f);
    for (int i = 0; i < 32; ++i) {
        setPoint(i, VectorTools::rotateVector(up, radians(float(i) * degrees / 32.0f)));
    }
    setPoint(32, VectorTools::rotateVector(up, radians(degrees)));
    // The head's two back corners lie 10 degrees behind the tip, against the direction of the
    // sweep: for 90 degrees at 80, for -90 at -80.
    float const g = degrees > 0.0f ? degrees - 10.0f : degrees + 10.0f;
    setPoint(33, VectorTools::rotateVector(Vector2(0.0f, 1.1f), radians(g)));
    setPoint(34, VectorTools::rotateVector(Vector2(0.0f, 0.85f), radians(g)));
    setPoint(35, VectorTools::rotateVector(up, radians(degrees)));
}

void CircleHelper::drawFilledCircleSegment(Vector2 const& centre, float angle, float radius, float degrees, bool flip,
                                           Color const& color) {
    _resetVerts(color);
    int const n = _buildSegment(degrees);
    if (n == 0) {
        return;
    }
    drawArrays(centre, angle, Vector2(radius, flip ? radius : -radius), GL_TRIANGLES, n * 3);
}

void CircleHelper::drawCurvedArrow(Vector2 const& centre, float angle, float radius, float degrees, bool flip,
                                   float lineWidth, Color const& color) {
    if (std::isnan(degrees)) {
        return;
    }
    // The arrow writes points 0 to 35 itself, so this call matters for the colours.
    _resetVerts(color);
    _buildArrow(degrees);
    glLineWidth(lineWidth);
    drawArrays(centre, angle, Vector2(flip ? radius : -radius, radius), GL_LINE_STRIP, 36);
}

} // namespace Vostrel
