/*
 * Draws one quad per call through the fixed-function client arrays. The public functions choose
 * the texture state and the colour, then end in drawUnitQuad, which places a unit square by
 * scaling, rotating and moving the modelview matrix. Colours and texture rectangles pass through
 * namespace-level arrays that the next call overwrites, so they must be filled before glDrawArrays
 * reads them. Blending is switched on by each path and left on.
 */
#include "Vostrel/graphics/QuadHelper.h"

#include "Vostrel/core/VectorTools.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/GraphicsGL.h"

#include <GLES/gl.h>

namespace Vostrel {
namespace QuadHelper {

// One unit wide and high, so the scale in drawUnitQuad is the full size: size (100, 40) puts the
// corners at x = -50 and 50, y = -20 and 20.
Vector2 mVerts[4] = {Vector2(-0.5f, -0.5f), Vector2(0.5f, -0.5f), Vector2(-0.5f, 0.5f), Vector2(0.5f, 0.5f)};
// Matches mVerts index by index. v is 1 at the two lower corners and 0 at the upper ones, so the
// first row of texture data appears at the top when y points up.
Vector2 mTexCoords[4] = {Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f)};
Vector2 mCustomTexCoords[4] = {Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f), Vector2(0.0f, 0.0f),
                               Vector2(1.0f, 0.0f)};
Color mColors[4] = {Color::White, Color::White, Color::White, Color::White};

static_assert(sizeof(Vector2) == 8, "the quad arrays use a stride of 8 bytes");
static_assert(sizeof(Color) == 4, "the colour array uses a stride of 4 bytes");

namespace {

void setColor(Color const& color) {
    for (Color& c : mColors) {
        c = color;
    }
}

// Draws the unit quad transformed to position, angle and size with the arrays
// set up by the caller.
void drawUnitQuad(Vector2 const& position, float angle, Vector2 const& size) {
    glVertexPointer(2, GL_FLOAT, sizeof(Vector2), mVerts);
    GraphicsGL::enableVertexClientState();
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Color), mColors);
    GraphicsGL::enableColorClientState();
    // GL applies these to a vertex in reverse order: scale, rotate, translate, which keeps the
    // size along the quad's own axes. With size (4, 2), angle 90 and position (10, 0), corner
    // (0.5, 0.5) becomes (2, 1), then (-1, 2), then (9, 2). The matrix mode stays at GL_MODELVIEW
    // afterwards.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(position.x, position.y, 0.0f);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    glScalef(size.x, size.y, 1.0f);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glPopMatrix();
}

void drawTextured(Vector2 const* texCoords, Vector2 const& position, float angle, Vector2 const& size,
                  Color const& color) {
    setColor(color);
    GraphicsGL::setBlending(true);
    GraphicsGL::setTextureEnabled(true);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vector2), texCoords);
    GraphicsGL::enableTextureClientState();
    drawUnitQuad(position, angle, size);
}

} // namespace

void drawQuad(unsigned texture, Vector2 const& position, float angle, Vector2 const& size,
              Color const& color) {
    GraphicsGL::bindTexture(texture);
    drawTextured(mTexCoords, position, angle, size, color);
}

void drawQuad(unsigned texture, Vector2 const& position, float angle, Vector2 const& size,
              Rect const& texRect, Color const& color) {
    drawQuad(texture, position, angle, size, texRect, 0x812Fu, 0x812Fu, color, false);
}

void drawQuad(unsigned texture, Vector2 const& position, float angle, Vector2 const& size,
              Rect const& texRect, unsigned wrapS, unsigned wrapT, Color const& color, bool flag) {
    (void)wrapS;
    (void)wrapT;
    (void)flag;
    float x = texRect.mPosition.x, y = texRect.mPosition.y;
    float w = texRect.mSize.x, h = texRect.mSize.y;
    // y + h goes to the lower corners, as in mTexCoords. A rectangle at (0.25, 0.5) of size (0.5,
    // 0.25) gives (0.25, 0.75), (0.75, 0.75), (0.25, 0.5), (0.75, 0.5).
    mCustomTexCoords[0] = Vector2(x, y + h);
    mCustomTexCoords[1] = Vector2(x + w, y + h);
    mCustomTexCoords[2] = Vector2(x, y);
    mCustomTexCoords[3] = Vector2(x + w, y);
    GraphicsGL::bindTexture(texture);
    drawTextured(mCustomTexCoords, position, angle, size, color);
}

void drawQuad(Vector2 const& position, float angle, Vector2 const& size, Color const& color) {
    drawTextured(mTexCoords, position, angle, size, color);
}

void drawQuadColored(Vector2 const& position, float angle, Vector2 const& size, Color const& color) {
    setColor(color);
    GraphicsGL::setBlending(true);
    GraphicsGL::setTextureEnabled(false);
    // Left enabled, the array would still be fetched from the pointer of an earlier textured draw.
    GraphicsGL::disableTextureClientState();
    drawUnitQuad(position, angle, size);
}

void drawQuadOutline(Vector2 const& position, float angle, Vector2 const& size, float thickness,
                     Color const& color) {
    float a = angle * kDegToRad;
    float w = size.x, h = size.y, t = thickness;
    // The side bars take the corners and the other two are shortened, so no pixel is blended
    // twice. For 100 x 50 and thickness 4, the horizontal bars are 96 x 4 and the vertical ones 4
    // x 54, with an outer edge of 104 x 54.
    Vector2 horizontal(w - t, t);
    Vector2 vertical(t, h + t);
    // The offset from the centre is rotated too, so the bars stay on the edges of a turned quad.
    drawQuadColored(position + VectorTools::rotateVector(Vector2(0.0f, h * 0.5f), a), angle, horizontal,
                    color);
    drawQuadColored(position + VectorTools::rotateVector(Vector2(0.0f, -h * 0.5f), a), angle, horizontal,
                    color);
    drawQuadColored(position + VectorTools::rotateVector(Vector2(-w * 0.5f, 0.0f), a), angle, vertical,
                    color);
    drawQuadColored(position + VectorTools::rotateVector(Vector2(w * 0.5f, 0.0f), a), angle, vertical, color);
}

} // namespace QuadHelper
} // namespace Vostrel
