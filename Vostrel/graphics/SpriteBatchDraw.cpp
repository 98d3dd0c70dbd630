// The draw calls of the sprite batch: each turns one shape into vertices of the
// draw action that the batch mode and layer rules choose.
#include "Vostrel/graphics/SpriteBatch.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/VectorTools.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/BitmapFont.h"
#include "Vostrel/graphics/Texture.h"

#include <cmath>

namespace Vostrel {

namespace {

// Minus y is up, as text lines advance towards plus y. The first rim point of both circle forms
// lies in this direction from the centre.
const Vector2 kUp(0.0f, -1.0f);

// A null texture becomes name 0, which the draw action lookup takes like any other name, so
// untextured shapes need no path of their own.
inline unsigned glNameOf(SharedPtr<Texture> const& texture) {
    return texture ? texture->getTextureName() : 0u;
}

// Without a texture there is no rectangle to ask for, so the full unit range stands in.
inline Rect rectOf(SharedPtr<Texture> const& texture) {
    return texture ? texture->getTextureRect() : Rect::UnitRect;
}

inline void pushVert(std::vector<PositionTextureColorVert>& verts, float x, float y, float z, float u,
                     float v, uint32_t color) {
    PositionTextureColorVert p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.u = u;
    p.v = v;
    p.color = color;
    verts.push_back(p);
}

inline bool isLineBreak(unsigned code) {
    return code == 10 || code == 13 || code == 0x2028;
}

// Positions of the two strip forms.
inline Vector3 pos3(Vector2 const* p, unsigned i) {
    // Flat strips lie at z 0. The Vector3 overload keeps the caller's z, and this pair is all that
    // differs between the two strip forms in appendStrip.
    return Vector3(p[i].x, p[i].y, 0.0f);
}
inline Vector3 pos3(Vector3 const* p, unsigned i) {
    return p[i];
}

// Appends one strip to an action that may already hold others. With join set, the first and last
// vertices are doubled, so the triangles linking this strip to its neighbours have no area and
// stay invisible. Three points v0 v1 v2 are stored as v0 v0 v1 v2 v2. The positions must hold
// count elements, and so must uvs and colors unless they are null.
template <class P>
void appendStrip(SpriteBatch::DrawAction* a, unsigned count, bool join, P const* positions,
                 Vector2 const* uvs, Color const* colors, VertexColorBlendMode blend) {
    // The section list is told how many vertices are coming, so this number has to match what the
    // loop pushes: the two doubled ends come on top of count.
    SpriteBatch::_updateBlendSectionList(a->blendSections, join ? count + 2 : count, blend);
    std::vector<PositionTextureColorVert>& verts = a->verts;
    verts.reserve(verts.size() + count + 2);
    for (unsigned i = 0; i < count; ++i) {
        Vector3 p = pos3(positions, i);
        Vector2 uv = uvs ? uvs[i] : Vector2::Zero;
        // Without colours each vertex gets full white and full alpha; without uvs each samples the
        // zero corner.
        uint32_t c = colors ? packColor(colors[i]) : 0xFFFFFFFFu;
        pushVert(verts, p.x, p.y, p.z, uv.x, uv.y, c);
        if (join && (i == 0 || i == count - 1)) {
            // The reserve above already made room, so copying the last element cannot move the
            // storage it is read from.
            verts.push_back(verts.back());
        }
    }
}

} // namespace

// ---- Quads -----------------------------------------------------------------------------

void SpriteBatch::_quad(SharedPtr<Texture> const& texture, Vector2 const& centre, float angle,
                        Vector2 const& size, Rect const* uv, Color const* colors, Color const& color,
                        VertexColorBlendMode blend) {
    // Shared end of the quad calls. The caller must have passed the _serves check and settled the
    // layer before coming here, because the action lookup depends on both. A null uv selects the
    // texture's own rectangle.
    unsigned name = glNameOf(texture);
    Rect rect = uv ? *uv : rectOf(texture);
    float c = std::cos(angle);
    float s = std::sin(angle);
    DrawAction* a = _actionForPrimitive(name, DM_TRIANGLE_STRIP);
    // No action means that nothing may be drawn now, so the quad is dropped without touching any
    // vertex list.
    if (!a) {
        return;
    }
    // Corner colours win over the single colour. Only the single colour can be packed once for the
    // whole quad.
    if (colors) {
        _addQuadToBatchUVRect(a->verts, a->blendSections, rect, centre, c, s, size, colors, blend);
    } else {
        _addQuadToBatchUVRect(a->verts, a->blendSections, rect, centre, c, s, size, packColor(color), blend);
    }
}

void SpriteBatch::drawQuad(SharedPtr<Texture> const& texture, Vector2 const& centre, float angle,
                           Vector2 const& size, Rect const& uv, Color const* colors,
                           VertexColorBlendMode blend) {
    // The mode check comes first in each of these calls, so a refused draw returns before it picks
    // a layer.
    if (!_serves(MS_1_TO_4)) {
        return;
    }
    _autoLayer();
    // White only matters when colors is null: the quad is then drawn in plain white instead of
    // reading through the pointer.
    _quad(texture, centre, angle, size, &uv, colors, Color::White, blend);
}

void SpriteBatch::drawQuad(int layer, SharedPtr<Texture> const& texture, Vector2 const& centre, float angle,
                           Vector2 const& size, Rect const& uv, Color const* colors,
                           VertexColorBlendMode blend) {
    if (!_serves(MS_1_TO_4)) {
        return;
    }
    _explicitLayer(layer);
    _quad(texture, centre, angle, size, &uv, colors, Color::White, blend);
}

void SpriteBatch::drawQuad(SharedPtr<Texture> const& texture, Vector2 const& centre, float angle,
                           Vector2 const& size, Rect const& uv, Color const& color,
                           VertexColorBlendMode blend) {
    // The single-colour forms test against MS_1_TO_5, while the corner-colour forms test against
    // MS_1_TO_4. Keep the two apart when adding an overload.
    if (!_serves(MS_1_TO_5)) {
        return;
    }
    _autoLayer();
    _quad(texture, centre, angle, size, &uv, nullptr, color, blend);
}

void SpriteBatch::drawQuad(int layer, SharedPtr<Texture> const& texture, Vector2 const& centre, float angle,
                           Vector2 const& size, Rect const& uv, Color const& color,
                           VertexColorBlendMode blend) {
    if (!_serves(MS_1_TO_5)) {
        return;
    }
    _explicitLayer(layer);
    _quad(texture, centre, angle, size, &uv, nullptr, color, blend);
}

void SpriteBatch::drawQuad(SharedPtr<Texture> const& texture, Vector2 const& centre, float angle,
                           Vector2 const& size, Color const& color, VertexColorBlendMode blend) {
    if (!_serves(MS_1_TO_5)) {
        return;
    }
    _autoLayer();
    // The null uv makes _quad use the texture's own rectangle, or the unit rectangle if there is
    // no texture.
    _quad(texture, centre, angle, size, nullptr, nullptr, color, blend);
}

void SpriteBatch::drawQuad(int layer, SharedPtr<Texture> const& texture, Vector2 const& centre, float angle,
                           Vector2 const& size, Color const& color, VertexColorBlendMode blend) {
    if (!_serves(MS_1_TO_5)) {
        return;
    }
    _explicitLayer(layer);
    _quad(texture, centre, angle, size, nullptr, nullptr, color, blend);
}

void SpriteBatch::drawQuadColored(Vector2 const& centre, float angle, Vector2 const& size,
                                  Color const& color) {
    if (!_serves(MS_1_TO_5)) {
        return;
    }
    _autoLayer();
    // The empty pointer yields texture name 0, so the colour alone decides what is seen.
    _quad(SharedPtr<Texture>(), centre, angle, size, &Rect::UnitRect, nullptr, color, VCBM_MODULATE);
}

void SpriteBatch::drawQuadColored(int layer, Vector2 const& centre, float angle, Vector2 const& size,
                                  Color const& color) {
    if (!_serves(MS_1_TO_5)) {
        return;
    }
    _explicitLayer(layer);
    _quad(SharedPtr<Texture>(), centre, angle, size, &Rect::UnitRect, nullptr, color, VCBM_MODULATE);
}

// Draws the line as a thin quad centred on its midpoint and turned to its direction. From (0,0) to
// (3,4) with width 2, the centre is (1.5,2), the angle about 0.927 radians and the size (5,2). The
// ends are cut square exactly at the two points. The mode check and the layer choice are left to
// drawQuadColored.
void SpriteBatch::drawLineColored(int layer, Vector2 const& from, Vector2 const& to, float width,
                                  Color const& color) {
    Vector2 d = to - from;
    drawQuadColored(layer, (from + to) * 0.5f, std::atan2(d.y, d.x), Vector2(d.length(), width), color);
}

// ---- Vertex strips -----------------------------------------------------------------------

void SpriteBatch::_verts(SharedPtr<Texture> const& texture, unsigned count, bool join,
                         Vector2 const* positions, Vector2 const* uvs, Color const* colors,
                         VertexColorBlendMode blend) {
    // Tested before the lookup, so an empty strip never asks for a draw action.
    if (count == 0 || !positions) {
        return;
    }
    DrawAction* a = _actionForPrimitive(glNameOf(texture), DM_TRIANGLE_STRIP);
    if (!a) {
        return;
    }
    appendStrip(a, count, join, positions, uvs, colors, blend);
}

void SpriteBatch::drawVerts(SharedPtr<Texture> const& texture, unsigned count, bool join,
                            Vector2 const* positions, Vector2 const* uvs, Color const* colors,
                            VertexColorBlendMode blend) {
    if (!_serves(MS_1_TO_4)) {
        return;
    }
    // The layer is settled even if _verts then finds nothing to draw.
    _autoLayer();
    _verts(texture, count, join, positions, uvs, colors, blend);
}

void SpriteBatch::drawVerts(int layer, SharedPtr<Texture> const& texture, unsigned count, bool join,
                            Vector2 const* positions, Vector2 const* uvs, Color const* colors,
                            VertexColorBlendMode blend) {
    if (!_serves(MS_1_TO_4)) {
        return;
    }
    _explicitLayer(layer);
    _verts(texture, count, join, positions, uvs, colors, blend);
}

void SpriteBatch::drawTri(SharedPtr<Texture> const& texture, Vector2 const* positions, Vector2 const* uvs,
                          Color const* colors, VertexColorBlendMode blend) {
    // A triangle is a joined strip of three points and takes five vertices in the action, which
    // lets it share a strip with other shapes.
    drawVerts(texture, 3, true, positions, uvs, colors, blend);
}

void SpriteBatch::drawTri(int layer, SharedPtr<Texture> const& texture, Vector2 const* positions,
                          Vector2 const* uvs, Color const* colors, VertexColorBlendMode blend) {
    drawVerts(layer, texture, 3, true, positions, uvs, colors, blend);
}

// The depth only picks the action in BM_DEPTH. In other modes it is ignored and the strip goes to
// the given layer, behind what was drawn there before. The z of each position is written to the
// vertices in both cases and need not equal depth.
void SpriteBatch::drawVertsWithDepth(float depth, int layer, SharedPtr<Texture> const& texture,
                                     unsigned count, bool join, Vector3 const* positions, Vector2 const* uvs,
                                     Color const* colors, VertexColorBlendMode blend) {
    if (!_serves(MS_1_TO_5)) {
        return;
    }
    // Set before the empty test, so a call with no vertices still changes the current layer.
    mCurrentLayer = layer;
    if (count == 0 || !positions) {
        return;
    }
    unsigned name = glNameOf(texture);
    DrawAction* a = mBatchMode == BM_DEPTH ? _getDrawActionForTextureAtDepth(depth, name, DM_TRIANGLE_STRIP)
                                           : _lookupKeepingOrder(layer, name, DM_TRIANGLE_STRIP);
    appendStrip(a, count, join, positions, uvs, colors, blend);
}

// ---- Circles and drops -----------------------------------------------------------------------

void SpriteBatch::_circle(unsigned textureName, Vector2 const& centre, float radius, Rect const& uvCircle,
                          Color const& color, int segments, VertexColorBlendMode blend) {
    // A count of zero or less would divide by zero in the step below or give a negative vertex
    // count.
    if (segments <= 0) {
        return;
    }
    DrawAction* a = _actionForPrimitive(textureName, DM_TRIANGLE_STRIP);
    if (!a) {
        return;
    }
    // Pairs from the top point zig-zag down to the bottom point; that half of the
    // pairs covers the whole disc once. An odd count repeats its last vertex so the
    // strip ends on a degenerate triangle like every other primitive.
    int half = segments / 2;
    // This must equal the number of vertices pushed below. Eight segments give half 4 and 10
    // vertices. Five give half 2 and 7: top twice, 288 and 72 degrees, 216 and 144, then 144 once
    // more.
    unsigned count = unsigned(2 * (half + 1) + (segments % 2));
    _updateBlendSectionList(a->blendSections, count, blend);
    uint32_t c = packColor(color);
    float step = (360.0f / float(segments)) * kDegToRad;
    std::vector<PositionTextureColorVert>& verts = a->verts;
    verts.reserve(verts.size() + count);
    for (int i = 0; i <= half; ++i) {
        // At i 0 the first direction would be a turn by the full 360 degrees, which rounding can
        // move off the top. Using kUp for both makes the opening pair identical, so it adds no
        // area. With an even count the last pair meets at 180 degrees in the same way.
        Vector2 dirA = i == 0 ? kUp : VectorTools::rotateVector(kUp, step * float(segments - i));
        Vector2 dirB = i == 0 ? kUp : VectorTools::rotateVector(kUp, step * float(i));
        Vector2 pa = centre + dirA * radius;
        Vector2 pb = centre + dirB * radius;
        // Here uvCircle is not a corner and a size: its position is the centre and its size holds
        // the two radii. With (0.5, 0.5, 0.5, 0.5) the top point samples (0.5, 0) and the bottom
        // point (0.5, 1).
        pushVert(verts, pa.x, pa.y, 0.0f, uvCircle.mPosition.x + dirA.x * uvCircle.mSize.x,
                 uvCircle.mPosition.y + dirA.y * uvCircle.mSize.y, c);
        pushVert(verts, pb.x, pb.y, 0.0f, uvCircle.mPosition.x + dirB.x * uvCircle.mSize.x,
                 uvCircle.mPosition.y + dirB.y * uvCircle.mSize.y, c);
    }
    if (segments % 2) {
        verts.push_back(verts.back());
    }
}

void SpriteBatch::drawCircleColored(Vector2 const& centre, float radius, Color const& color) {
    if (!_serves(MS_1_TO_4)) {
        return;
    }
    _autoLayer();
    // The plain form is an octagon without a texture. Eight segments cost 10 vertices.
    _circle(0u, centre, radius, Rect(0.5f, 0.5f, 0.5f, 0.5f), color, 8, VCBM_MODULATE);
}

void SpriteBatch::drawCircle(SharedPtr<Texture> const& texture, Vector2 const& centre, float radius,
                             Rect const& uvCircle, Color const& color, int segments,
                             VertexColorBlendMode blend) {
    if (!_serves(MS_1_TO_4)) {
        return;
    }
    _autoLayer();
    _circle(glNameOf(texture), centre, radius, uvCircle, color, segments, blend);
}

void SpriteBatch::drawCircle(int layer, SharedPtr<Texture> const& texture, Vector2 const& centre,
                             float radius, Rect const& uvCircle, Color const& color, int segments,
                             VertexColorBlendMode blend) {
    if (!_serves(MS_1_TO_4)) {
        return;
    }
    _explicitLayer(layer);
    _circle(glNameOf(texture), centre, radius, uvCircle, color, segments, blend);
}

// Draws a pie slice as a triangle fan, starting at the top. The sweep is a fraction of a full
// turn: with 4 segments and a sweep of 0.5 the step is 45 degrees, and five rim points run from 0
// to 180. With the centre that makes six vertices, hence segments + 2.
void SpriteBatch::drawSweptCircle(SharedPtr<Texture> const& texture, Vector2 const& centre, float radius,
                                  Rect const& uv, Color const& color, int segments, float sweep,
                                  VertexColorBlendMode blend) {
    if (!_serves(MS_1_TO_4)) {
        return;
    }
    _autoLayer();
    if (segments <= 0) {
        return;
    }
    DrawAction* a = _actionForPrimitive(glNameOf(texture), DM_TRIANGLE_FAN);
    if (!a) {
        return;
    }
    // Unlike uvCircle in _circle, uv is an ordinary rectangle here, so its centre and radii have
    // to be worked out first.
    float cu = uv.mPosition.x + uv.mSize.x * 0.5f;
    float cv = uv.mPosition.y + uv.mSize.y * 0.5f;
    float ru = uv.mSize.x * 0.5f;
    float rv = uv.mSize.y * 0.5f;
    // Each fan keeps a section of its own: it is drawn by itself, never chained.
    _updateBlendSectionList(a->blendSections, unsigned(segments) + 2u, blend, true);
    uint32_t c = packColor(color);
    std::vector<PositionTextureColorVert>& verts = a->verts;
    verts.reserve(verts.size() + unsigned(segments) + 2u);
    // The centre must be the first vertex, as each triangle of a fan shares it.
    pushVert(verts, centre.x, centre.y, 0.0f, cu, cv, c);
    float step = sweep * 360.0f / float(segments) * kDegToRad;
    // The loop includes segments itself: n slices need n + 1 rim points, and a full sweep comes
    // back to the top to close the disc.
    for (int i = 0; i <= segments; ++i) {
        Vector2 dir = VectorTools::rotateVector(kUp, step * float(i));
        Vector2 p = centre + dir * radius;
        pushVert(verts, p.x, p.y, 0.0f, cu + dir.x * ru, cv + dir.y * rv, c);
    }
}

// Builds the drop from the eight template points in mTeardropOffsets. If the tail is far enough
// away, the first three points are moved to it and the rest stay around position, which stretches
// the shape between the two places.
void SpriteBatch::drawTeardrop(int layer, SharedPtr<Texture> const& texture, Vector2 const& position,
                               Vector2 const& tail, float radius, Color const& color,
                               VertexColorBlendMode blend, bool fadeTail) {
    if (!_serves(MS_1_TO_4)) {
        return;
    }
    _explicitLayer(layer);
    DrawAction* a = _actionForPrimitive(glNameOf(texture), DM_TRIANGLE_STRIP);
    if (!a) {
        return;
    }
    uint32_t body = packColor(color);
    Color tailColor = color;
    tailColor.a = 0;
    // Only the alpha is cleared, so a fading tail keeps the body's red, green and blue while it
    // turns transparent.
    uint32_t tailPacked = fadeTail ? packColor(tailColor) : body;
    // Ten is the eight template points plus the doubled first and last ones.
    _updateBlendSectionList(a->blendSections, 10, blend);

    Vector2 d = tail - position;
    // Comparing squares avoids a root. A tail no farther than one radius leaves an unturned drop,
    // with all its points around position in the body colour, even when fadeTail is set.
    bool stretched = d.squaredLength() > radius * radius;
    // Taking off a quarter turn makes the template's plus y axis point at the tail. For a tail
    // straight below, atan2 gives a quarter turn and the angle becomes 0.
    float angle = stretched ? std::atan2(d.y, d.x) - 1.5707964f : 0.0f;
    float c = std::cos(angle);
    float s = std::sin(angle);
    std::vector<PositionTextureColorVert>& verts = a->verts;
    size_t n = verts.size();
    // All ten slots are made before the pointer is taken. Growing verts inside the loop could move
    // the storage and leave out dangling.
    verts.resize(n + 10);
    PositionTextureColorVert* out = &verts[n];
    for (int j = 0; j < 8; ++j) {
        Vector2 const& o = mTeardropOffsets[j];
        Vector2 p(o.x * c - o.y * s, o.x * s + o.y * c);
        PositionTextureColorVert& v = *out++;
        // The three tail points shrink to 0.3 of the radius. With radius 10, a template point one
        // unit from the origin lies 3 units from tail, while a body point would lie 10 units from
        // position.
        if (stretched && j <= 2) {
            Vector2 q = tail + p * (radius * 0.3f);
            v.x = q.x;
            v.y = q.y;
            v.color = tailPacked;
        } else {
            Vector2 q = position + p * radius;
            v.x = q.x;
            v.y = q.y;
            v.color = body;
        }
        v.z = 0.0f;
        v.u = mTeardropUVs[j].x;
        v.v = mTeardropUVs[j].y;
        // The first vertex is written twice, and the line after the loop repeats the last one, so
        // the strip can be chained to its neighbours. The pointer has already moved on, so it
        // names the free slot after v.
        if (j == 0) {
            *out = v;
            ++out;
        }
    }
    *out = *(out - 1);
}

// ---- Text ----------------------------------------------------------------------------------

bool SpriteBatch::_fontUsable(BitmapFont* font) {
    if (!font) {
        // There is no font object to carry the mark here, so the batch itself remembers that it
        // has reported a missing font. Repeated calls would otherwise fill the log.
        if (!mLoggedMissingFont) {
            mLoggedMissingFont = true;
            Logger::printf("Vostrel", 4, "SpriteBatch: text drawn without a font is not shown\n");
        }
        return false;
    }
    if (!font->isLoaded()) {
        // For a font that exists, the font itself is asked whether this is its first report. The
        // text is skipped either way.
        if (font->_firstUnusableReport()) {
            Logger::printf("Vostrel", 4, "SpriteBatch: font '%s' is not loaded; its text is not shown\n",
                           font->getName().c_str());
        }
        return false;
    }
    return true;
}

void SpriteBatch::drawString(BitmapFont* font, std::string const& text, Vector2 const& position, float angle,
                             float scale, Color const& color, Justification justification) {
    if (!_serves(MS_1_TO_4)) {
        return;
    }
    // The layer has to be settled before _string runs, because the glyph loops read mCurrentLayer
    // when they look up an action.
    _autoLayer();
    _string(font, text, position, nullptr, angle, scale, color, justification);
}

void SpriteBatch::drawString(int layer, BitmapFont* font, std::string const& text, Vector2 const& position,
                             float angle, float scale, Color const& color, Justification justification) {
    if (!_serves(MS_1_TO_4)) {
        return;
    }
    _explicitLayer(layer);
    _string(font, text, position, nullptr, angle, scale, color, justification);
}

void SpriteBatch::drawStringClipped(BitmapFont* font, std::string const& text, Vector2 const& position,
                                    Rect const& clip, float angle, float scale, Color const& color,
                                    Justification justification) {
    if (!_serves(MS_1_TO_4)) {
        return;
    }
    _autoLayer();
    _string(font, text, position, &clip, angle, scale, color, justification);
}

void SpriteBatch::drawStringClipped(int layer, BitmapFont* font, std::string const& text,
                                    Vector2 const& position, Rect const& clip, float angle, float scale,
                                    Color const& color, Justification justification) {
    if (!_serves(MS_1_TO_4)) {
        return;
    }
    _explicitLayer(layer);
    _string(font, text, position, &clip, angle, scale, color, justification);
}

// Turns a justification into a starting point and leaves the glyphs to one of the two left-aligned
// loops. Clipped and right-justified text moves as one block by its measured width, so its lines
// share a left edge. Only unclipped centred text is placed line by line.
void SpriteBatch::_string(BitmapFont* font, std::string const& text, Vector2 const& position,
                          Rect const* clip, float angle, float scale, Color const& color,
                          Justification justification) {
    if (!_fontUsable(font) || text.empty()) {
        return;
    }
    uint32_t packed = packColor(color);
    if (clip) {
        Vector2 p = position;
        if (justification == JUSTIFY_CENTER) {
            // Half the measured width to the left puts the middle of the block on position.x. A
            // width of 80 at x 200 starts at 160.
            p.x -= font->measureString(text, scale).x * 0.5f;
        } else if (justification == JUSTIFY_RIGHT) {
            p.x -= font->measureString(text, scale).x;
        }
        _drawStringLeftClip(font, text, p, *clip, angle, scale, packed);
        return;
    }
    if (justification == JUSTIFY_RIGHT) {
        float w = font->measureString(text, scale).x;
        _drawStringLeft(font, text, 0, text.size(), Vector2(position.x - w, position.y), angle, scale,
                        packed);
        return;
    }
    if (justification == JUSTIFY_CENTER) {
        // Line by line, each centred on x; the line offsets are not rotated.
        float y = position.y;
        size_t start = 0;
        while (start < text.size()) {
            // For "ab\n\ncd" the ranges are 0 to 2, 3 to 3 and 4 to 6. The break itself is in no
            // range, and one at the very end of the text adds no further line.
            size_t end = text.find('\n', start);
            if (end == std::string::npos) {
                end = text.size();
            }
            Vector2 m = font->_measure(text.data() + start, end - start, scale);
            _drawStringLeft(font, text, start, end, Vector2(position.x - m.x * 0.5f, y), angle, scale,
                            packed);
            // An empty line still takes the room of one line.
            y += end > start ? m.y : font->getLineHeight() * scale;
            start = end + 1;
        }
        return;
    }
    _drawStringLeft(font, text, 0, text.size(), position, angle, scale, packed);
}

// Draws the glyphs from begin up to, but not including, end. The pen walks along the turned
// baseline, and each glyph becomes a quad in the action of its font page. The blend mode comes
// from the font, not from the caller.
void SpriteBatch::_drawStringLeft(BitmapFont* font, std::string const& text, size_t begin, size_t end,
                                  Vector2 const& position, float angle, float scale, uint32_t color) {
    float c = std::cos(angle);
    float s = std::sin(angle);
    VertexColorBlendMode blend = font->getBlendMode();
    float lineAdvance = scale * font->getLineHeight();
    Vector2 pen = position;
    int line = 1;
    DrawAction* a = nullptr;
    unsigned lastTexture = 0;
    for (unsigned i = unsigned(begin); i < end; ++i) {
        BitmapFont::GlyphInfo const& g = font->getGlyph(i, text);
        // A glyph with id 0 ends the text, even if characters remain.
        if (g.id == 0) {
            break;
        }
        if (isLineBreak(g.id)) {
            // Each line start is worked out from position rather than from the pen, so rounding
            // does not build up. With scale 2 and line height 10, the second line starts 20 units
            // and the third 40 units from position, at a right angle to the baseline.
            pen = position + VectorTools::rotateVector(Vector2(0.0f, lineAdvance * float(line)), c, s);
            ++line;
            continue;
        }
        float advance = scale * g.xAdvance;
        if (g.page < 0 || size_t(g.page) >= font->getNumPages()) {
            // A glyph whose page never loaded has nothing to show.
            pen.x += advance * c;
            pen.y += advance * s;
            continue;
        }
        unsigned texture = font->getPageTextureName(g.page);
        // The action is kept while glyphs stay on one page, which saves a lookup for each glyph.
        // Testing a as well covers the first glyph, whose texture name could equal the initial 0.
        if (!a || texture != lastTexture) {
            a = _lookupKeepingOrder(mCurrentLayer, texture, DM_TRIANGLE_STRIP);
            lastTexture = texture;
        }
        Vector2 size(scale * g.width, scale * g.height);
        // The quad wants a centre, but the glyph gives an offset to its top left corner. With the
        // pen at (100,50), scale 2, offset (1,3) and size 8 by 10, the quad is 16 by 20 around
        // (110,66).
        Vector2 centre(pen.x + scale * g.xOffset + size.x * 0.5f, pen.y + scale * g.yOffset + size.y * 0.5f);
        _addQuadToBatchUVRect(a->verts, a->blendSections, g.textureRect, centre, c, s, size, color, blend);
        pen.x += advance * c;
        pen.y += advance * s;
    }
}

// Like _drawStringLeft, but each glyph is cut to the clip rectangle before it becomes a quad. The
// cut box and its part of the texture shrink by the same share, so the letter is trimmed and not
// squeezed. The angle is applied only to the piece that remains.
void SpriteBatch::_drawStringLeftClip(BitmapFont* font, std::string const& text, Vector2 const& position,
                                      Rect const& clip, float angle, float scale, uint32_t color) {
    float c = std::cos(angle);
    float s = std::sin(angle);
    VertexColorBlendMode blend = font->getBlendMode();
    float clipRight = clip.mPosition.x + clip.mSize.x;
    float clipBottom = clip.mPosition.y + clip.mSize.y;
    Vector2 pen = position;
    DrawAction* a = nullptr;
    unsigned lastTexture = 0;
    for (unsigned i = 0; i < text.size(); ++i) {
        BitmapFont::GlyphInfo const& g = font->getGlyph(i, text);
        if (g.id == 0) {
            break;
        }
        if (isLineBreak(g.id)) {
            // Unlike in _drawStringLeft, a break goes straight down from the current pen and
            // returns to the starting x, whatever the angle.
            pen = Vector2(position.x, pen.y + scale * font->getLineHeight());
            continue;
        }
        float advance = scale * g.xAdvance;
        Vector2 advanceStep(advance * c, advance * s);

        // _drawGlyphClip: horizontal, then vertical cut on unrotated axes.
        float sw = scale * g.width;
        float sh = scale * g.height;
        // The cuts below divide by sw and sh, so empty glyphs must leave here. Writing the test as
        // not greater also catches a NaN. The pen still advances, which keeps the room of a blank.
        if (!(sw > 0.0f) || !(sh > 0.0f) || g.page < 0 || size_t(g.page) >= font->getNumPages()) {
            pen += advanceStep;
            continue;
        }
        float left = pen.x + scale * g.xOffset;
        float right = left + sw;
        float top = pen.y + scale * g.yOffset;
        float bottom = top + sh;
        // Worked on as a copy, because the cuts need the uncut g.textureRect for their ratios.
        Rect uv = g.textureRect;
        float x0 = left, x1 = right, y0 = top, y1 = bottom;
        bool draw = true;

        if (left < clip.mPosition.x && clip.mPosition.x < right) {
            // m is the width that stays visible. A glyph from 90 to 110 with the clip starting at
            // 100 keeps 10 of 20, so it starts at 100 and shows the right half of its texture
            // rectangle.
            float m = right - clip.mPosition.x;
            x0 = right - m;
            uv.mPosition.x += g.textureRect.mSize.x * (1.0f - m / sw);
            uv.mSize.x = g.textureRect.mSize.x * m / sw;
        } else if (left >= clip.mPosition.x && left < clipRight && right >= clipRight - 1.0f) {
            // The right cut lies one unit inside the clip. With its edge at 200, a glyph from 190
            // to 210 keeps 20 - (210 - 199) = 9 and ends at 199. One that starts at 199 or later
            // has nothing left and is dropped.
            float m = sw - (right - (clipRight - 1.0f));
            if (m <= 0.0f) {
                draw = false;
            } else {
                x1 = left + m;
                uv.mSize.x = g.textureRect.mSize.x * m / sw;
            }
        } else if (!(left >= clip.mPosition.x && right <= clipRight)) {
            draw = false; // wholly left of the clip or wholly right of its edge
        }

        if (draw) {
            if (top < clip.mPosition.y && clip.mPosition.y < bottom) {
                // The same cut along y: the visible lower part keeps its place, and the texture
                // rectangle loses the same share at its top.
                float m = bottom - clip.mPosition.y;
                y0 = bottom - m;
                uv.mPosition.y += g.textureRect.mSize.y * (1.0f - m / sh);
                uv.mSize.y = g.textureRect.mSize.y * m / sh;
            } else if (bottom <= clip.mPosition.y) {
                draw = false;
            } else if (top >= clip.mPosition.y && top < clipBottom && clipBottom <= bottom) {
                // The bottom has no one-unit margin. With the edge at 100, a glyph from 90 to 110
                // keeps 10 and ends exactly at 100.
                float m = sh - (bottom - clipBottom);
                if (m < 0.0f) {
                    draw = false;
                } else {
                    y1 = top + m;
                    uv.mSize.y = g.textureRect.mSize.y * m / sh;
                }
            } else if (!(bottom < clipBottom)) {
                // Such a glyph starts at or below the bottom edge. One that ends above that edge
                // was not cut and stays whole.
                draw = false;
            }
        }

        if (draw) {
            // The action is looked up only for a glyph that shows, so text wholly outside the clip
            // asks for none.
            unsigned texture = font->getPageTextureName(g.page);
            if (!a || texture != lastTexture) {
                a = _lookupKeepingOrder(mCurrentLayer, texture, DM_TRIANGLE_STRIP);
                lastTexture = texture;
            }
            // Centre and size come from the cut box, not from the glyph's full one.
            Vector2 centre((x0 + x1) * 0.5f, (y0 + y1) * 0.5f);
            Vector2 size(x1 - x0, y1 - y0);
            _addQuadToBatchUVRect(a->verts, a->blendSections, uv, centre, c, s, size, color, blend);
        }
        // The pen moves by the full advance even for cut or dropped glyphs, so clipping never
        // shifts the letters that follow.
        pen += advanceStep;
    }
}

} // namespace Vostrel
