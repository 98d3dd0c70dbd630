// Draws a filled circle segment (a pie slice) and a curved arrow at once through GL vertex
// arrays, outside the sprite batch: a caller with batched sprites flushes first to draw on
// top of them. The shared static arrays make it main (GL) thread only, one call at a time.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/Vector2.h"

namespace Vostrel {

class CircleHelper {
public:
    // Degrees are limited to 0..360; NaN draws nothing.
    static void drawFilledCircleSegment(Vector2 const& centre, float angle, float radius, float degrees, bool flip,
                                        Color const& color);
    static void drawCurvedArrow(Vector2 const& centre, float angle, float radius, float degrees, bool flip,
                                float lineWidth, Color const& color);
    // The unit pie of 32 triangles, every point in the colour.
    static void _resetVerts(Color const& color);
    // Fills the arrays for a segment; answers the number of triangles to draw.
    static int _buildSegment(float degrees);
    // Fills the first 36 points with the arrow's line strip.
    static void _buildArrow(float degrees);

    static float mVerts[192];
    static unsigned char mVertColors[96 * 4];
    static float const mSegStep;
};

} // namespace Vostrel
