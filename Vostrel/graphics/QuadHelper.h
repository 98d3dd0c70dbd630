// Single quads drawn at once with OpenGL ES 1.1 client arrays, outside any sprite
// batch: textured, untextured or as an outline of four bars. Angles in degrees.
// Main (GL) thread only; the shared arrays make the functions non-re-entrant.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/Rect.h"
#include "Vostrel/core/Vector2.h"

namespace Vostrel {
namespace QuadHelper {

// Unit quad centred on the origin, in triangle-strip order.
extern Vector2 mVerts[4];
// Whole-texture coordinates.
extern Vector2 mTexCoords[4];
// Coordinates of the last texture rectangle drawn.
extern Vector2 mCustomTexCoords[4];
// Vertex colours of the next draw.
extern Color mColors[4];

// The whole texture (a GL texture name).
void drawQuad(unsigned texture, Vector2 const& position, float angle, Vector2 const& size,
              Color const& color);
// A rectangle of the texture, in texture coordinates.
void drawQuad(unsigned texture, Vector2 const& position, float angle, Vector2 const& size,
              Rect const& texRect, Color const& color);
// The wrap modes and the flag are accepted and not applied.
void drawQuad(unsigned texture, Vector2 const& position, float angle, Vector2 const& size,
              Rect const& texRect, unsigned wrapS, unsigned wrapT, Color const& color, bool flag);
// The texture bound now.
void drawQuad(Vector2 const& position, float angle, Vector2 const& size, Color const& color);
// Untextured.
void drawQuadColored(Vector2 const& position, float angle, Vector2 const& size, Color const& color);
// Four untextured bars of the given thickness along the quad's edges.
void drawQuadOutline(Vector2 const& position, float angle, Vector2 const& size, float thickness,
                     Color const& color);

} // namespace QuadHelper
} // namespace Vostrel
