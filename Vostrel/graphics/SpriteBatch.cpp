/*
 * Collects vertices into pooled draw actions between start and flush, then hands them to OpenGL ES
 * in the order the batch mode sets. The layer has to be chosen first, since the action lookups
 * read the current layer; vertices and matching blend section counts are then appended to the
 * action found. A flush walks either the layer map or the depth list, merges neighbouring actions
 * where the mode allows it, and ends in _reset. The pool and used lists own the actions, while the
 * layer lists, the depth list and the last-action cache only borrow them, so _reset has to empty
 * all of these together.
 */
#include "Vostrel/graphics/SpriteBatch.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/VostrelMath.h"

#include <GLES/gl.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace Vostrel {

namespace {

char const* const kTag = "Vostrel";

// Log lines of the flush are built only when they can go somewhere.
inline bool logWanted(Logger::Severity severity) {
    return severity >= Logger::mMinimalSeverityToLog;
}

constexpr float kHalfSqrt2 = 0.70710677f;

} // namespace

// Ordered as a strip: one end point, three left and right pairs, then the opposite end.
// mTeardropUVs and mTeardropAngles are parallel to this table, so an entry must move in all three
// at once.
const Vector2 SpriteBatch::mTeardropOffsets[8] = {
    Vector2(0.0f, 1.0f),
    Vector2(-kHalfSqrt2, kHalfSqrt2),
    Vector2(kHalfSqrt2, kHalfSqrt2),
    Vector2(-1.0f, 0.0f),
    Vector2(1.0f, 0.0f),
    Vector2(-kHalfSqrt2, -kHalfSqrt2),
    Vector2(kHalfSqrt2, -kHalfSqrt2),
    Vector2(0.0f, -1.0f),
};

// Each entry is 0.5 + 0.5 * offset, which maps the unit circle into the 0..1 texture square:
// offset (-1, 0) gives (0, 0.5).
const Vector2 SpriteBatch::mTeardropUVs[8] = {
    Vector2(0.5f, 1.0f),
    Vector2(0.5f - 0.5f * kHalfSqrt2, 0.5f + 0.5f * kHalfSqrt2),
    Vector2(0.5f + 0.5f * kHalfSqrt2, 0.5f + 0.5f * kHalfSqrt2),
    Vector2(0.0f, 0.5f),
    Vector2(1.0f, 0.5f),
    Vector2(0.5f - 0.5f * kHalfSqrt2, 0.5f - 0.5f * kHalfSqrt2),
    Vector2(0.5f + 0.5f * kHalfSqrt2, 0.5f - 0.5f * kHalfSqrt2),
    Vector2(0.5f, 0.0f),
};

// The angle a of each offset is measured from +y towards -x, so the offset equals (-sin a, cos a);
// kPi / 2 belongs to (-1, 0).
const float SpriteBatch::mTeardropAngles[8] = {
    0.0f, kPi / 4.0f, -kPi / 4.0f, kPi / 2.0f, -kPi / 2.0f, 3.0f * kPi / 4.0f, -3.0f * kPi / 4.0f, kPi,
};

SpriteBatch::SpriteBatch()
    : mBatchMode(BM_NONE), mNextLayer(0), mCurrentLayer(0), mLastLayer(-1), mLastTexture(~0u),
      mLastDepth(0.0f), mLastAction(nullptr), mLoggedMissingFont(false) {}

// Every action sits in exactly one of the two lists, so deleting both frees each once. The layer
// and depth lists hold the same pointers and must not delete them.
SpriteBatch::~SpriteBatch() {
    for (DrawAction* a : mPool) {
        delete a;
    }
    for (DrawAction* a : mUsed) {
        delete a;
    }
}

// Only the mode and the automatic counter change here; emptying the batch is left to _reset at the
// end of a flush.
void SpriteBatch::start(BatchMode mode) {
    mBatchMode = mode;
    mNextLayer = 0;
}

// ---- Projections ----------------------------------------------------------------

void SpriteBatch::setDefaultProjectionMatrix() {
    Vector2 screen = ScreenCoord::getScreenResolution();
    GraphicsGL::setMatrixModeAndLoadIdentity(GL_PROJECTION);
    // Passing the screen height as bottom and 0 as top is what makes y grow downward.
    glOrthof(0.0f, screen.x, screen.y, 0.0f, 0.1f, 1.0f);
    GraphicsGL::setMatrixModeAndLoadIdentity(GL_MODELVIEW);
}

void SpriteBatch::setCameraProjectionMatrix(Vector2 const& centre, Vector2 const& size) {
    GraphicsGL::setMatrixModeAndLoadIdentity(GL_PROJECTION);
    // Centre (10, 5) with size (4, 2) shows x from 8 to 12 and y from 4 to 6. Bottom is the
    // smaller y here, the reverse of the default projection.
    glOrthof(centre.x - size.x * 0.5f, centre.x + size.x * 0.5f, centre.y - size.y * 0.5f,
             centre.y + size.y * 0.5f, 0.1f, 1.0f);
    GraphicsGL::setMatrixModeAndLoadIdentity(GL_MODELVIEW);
}

// ---- Layers and draw actions -----------------------------------------------------

void SpriteBatch::_autoLayer() {
    if (mBatchMode == BM_IMMEDIATE_BY_LAYER || mBatchMode == BM_OPTIMAL_BY_LAYER || mBatchMode == BM_DEPTH) {
        mCurrentLayer = mNextLayer;
        // The counter stops at INT_MAX because a signed overflow would be undefined; further
        // automatic draws then share that layer.
        if (mNextLayer < INT_MAX) {
            ++mNextLayer;
        }
    }
}

void SpriteBatch::_explicitLayer(int layer) {
    if (mBatchMode == BM_IMMEDIATE_BY_LAYER || mBatchMode == BM_OPTIMAL_BY_LAYER || mBatchMode == BM_DEPTH) {
        mCurrentLayer = layer;
        // With the counter at 3, layer 7 moves it to 8, while layer 2 leaves it at 3. Later
        // automatic draws therefore land above every explicit layer used so far.
        if (layer >= mNextLayer) {
            mNextLayer = layer < INT_MAX ? layer + 1 : INT_MAX;
        }
    }
}

// Returns an action that stays owned by mUsed until _reset moves it back to the pool. The caller
// still has to list it in a layer or in mDepthActions, or no flush will reach it.
SpriteBatch::DrawAction* SpriteBatch::_getDrawAction() {
    DrawAction* a;
    if (!mPool.empty()) {
        // Moving the list node keeps the pool free of allocations after the first frames.
        mUsed.splice(mUsed.end(), mPool, mPool.begin());
        a = mUsed.back();
    } else {
        a = new DrawAction();
        mUsed.push_back(a);
    }
    // A pooled action still carries its previous contents, so each field is put back to its
    // default. Clearing the vectors keeps their capacity for reuse.
    a->verts.clear();
    a->blendSections.clear();
    a->texture = 0;
    a->layer = 0;
    a->depth = 0.0f;
    a->drawMode = DM_TRIANGLE_STRIP;
    return a;
}

SpriteBatch::DrawAction* SpriteBatch::_freshActionOnLayer(int layer, unsigned texture, DrawMode mode) {
    DrawAction* a = _getDrawAction();
    a->texture = texture;
    a->layer = layer;
    a->drawMode = mode;
    mLayers[layer].push_back(a);
    return a;
}

// Finds the one action for this layer, texture and draw mode in three steps: the cached last
// action, a linear search of the layer, then a new action. Draws with textures A, B, A on one
// layer give two actions, and both A draws come out before B; overlapping draws that need call
// order must use different layers.
SpriteBatch::DrawAction* SpriteBatch::_getDrawActionForTextureOnLayer(int layer, unsigned texture,
                                                                      DrawMode mode) {
    if (mLastAction && mLastTexture == texture && mLastLayer == layer && mLastAction->drawMode == mode) {
        return mLastAction;
    }
    std::vector<DrawAction*>& list = mLayers[layer];
    DrawAction* found = nullptr;
    for (DrawAction* a : list) {
        if (a->texture == texture && a->drawMode == mode) {
            found = a;
            break;
        }
    }
    if (!found) {
        found = _getDrawAction();
        found->texture = texture;
        found->layer = layer;
        found->drawMode = mode;
        list.push_back(found);
    }
    mLastAction = found;
    mLastTexture = texture;
    mLastLayer = layer;
    return found;
}

SpriteBatch::DrawAction* SpriteBatch::_getDrawActionForTextureAtDepth(float depth, unsigned texture,
                                                                      DrawMode mode) {
    // NaN is neither less than nor equal to anything, which would break the strict ordering
    // std::stable_sort requires. The replacement is the depth _actionForPrimitive uses.
    if (std::isnan(depth)) {
        depth = 100.0f; // keeps the flush's ordering well defined
    }
    // Only the latest action can be reused, and mLastDepth is not updated on a hit, so small steps
    // cannot drift away from the depth the action will be sorted by. Infinite depths never match,
    // as their difference is NaN.
    if (mLastAction && mLastTexture == texture && mLastLayer == mCurrentLayer &&
        mLastAction->drawMode == mode && std::fabs(depth - mLastDepth) < 0.00001f) {
        return mLastAction;
    }
    DrawAction* a = _getDrawAction();
    a->texture = texture;
    a->layer = mCurrentLayer;
    a->depth = depth;
    a->drawMode = mode;
    mLastAction = a;
    mLastTexture = texture;
    mLastLayer = mCurrentLayer;
    mLastDepth = depth;
    // Sorted once, at the flush.
    mDepthActions.push_back(a);
    return a;
}

// Textures A, B, A on one layer give three actions in the immediate modes, where the optimal
// lookup gives two. Actions found here live in mLayers, which the depth flush does not read, so
// this serves modes 1 to 4.
SpriteBatch::DrawAction* SpriteBatch::_lookupKeepingOrder(int layer, unsigned texture, DrawMode mode) {
    if (mBatchMode == BM_IMMEDIATE || mBatchMode == BM_IMMEDIATE_BY_LAYER) {
        std::vector<DrawAction*>& list = mLayers[layer];
        if (!list.empty() && list.back()->texture == texture && list.back()->drawMode == mode) {
            return list.back();
        }
        return _freshActionOnLayer(layer, texture, mode);
    }
    return _getDrawActionForTextureOnLayer(layer, texture, mode);
}

// Immediate modes get a new action per primitive and leave merging to the flush. The result is
// null when no batch mode is active, so a caller must check the mode or the pointer before
// appending.
SpriteBatch::DrawAction* SpriteBatch::_actionForPrimitive(unsigned texture, DrawMode mode) {
    switch (mBatchMode) {
    case BM_IMMEDIATE:
    case BM_IMMEDIATE_BY_LAYER:
        return _freshActionOnLayer(mCurrentLayer, texture, mode);
    case BM_OPTIMAL_BY_LAYER:
    case BM_OPTIMAL:
        return _getDrawActionForTextureOnLayer(mCurrentLayer, texture, mode);
    case BM_DEPTH:
        return _getDrawActionForTextureAtDepth(100.0f, texture, mode);
    default:
        return nullptr;
    }
}

// Adding 6 modulated, 6 modulated and 6 additive vertices yields two sections, of 12 and 6.
// Callers must pass exactly the number of vertices they append, because _flushToGL finds each
// section's start by summing the counts before it.
void SpriteBatch::_updateBlendSectionList(std::vector<BlendSection>& sections, unsigned count,
                                          VertexColorBlendMode mode, bool separate) {
    if (separate || sections.empty() || sections.back().mode != mode) {
        sections.push_back(BlendSection{mode, 0u});
    }
    sections.back().count += count;
}

// Appends b to a and leaves b untouched. Strips may share a section across the seam, so they rely
// on repeated end vertices to keep shapes apart; fan sections stay separate because each needs its
// own first vertex as hub.
void SpriteBatch::_mergeDrawActions(DrawAction* a, DrawAction const* b) {
    a->verts.insert(a->verts.end(), b->verts.begin(), b->verts.end());
    bool separate = a->drawMode == DM_TRIANGLE_FAN;
    for (BlendSection const& s : b->blendSections) {
        _updateBlendSectionList(a->blendSections, s.count, s.mode, separate);
    }
}

// ---- The quad primitive ------------------------------------------------------------

namespace {

// Corners in strip order: (-h.x, +h.y), (+h.x, +h.y), (-h.x, -h.y), (+h.x, -h.y).
inline void quadCorners(Rect const& uv, Vector2 const& centre, float c, float s, Vector2 const& size,
                        PositionTextureColorVert out[4]) {
    // c and s are the cosine and sine of the rotation. For size (4, 2) at centre (10, 10), no
    // rotation puts corner 0 at (8, 11); with c = 0 and s = 1 it moves to (9, 8).
    float hx = size.x * 0.5f;
    float hy = size.y * 0.5f;
    float const lx[4] = {-hx, hx, -hx, hx};
    float const ly[4] = {hy, hy, -hy, -hy};
    float u0 = uv.mPosition.x, u1 = uv.mPosition.x + uv.mSize.x;
    float v0 = uv.mPosition.y, v1 = uv.mPosition.y + uv.mSize.y;
    float const tu[4] = {u0, u1, u0, u1};
    float const tv[4] = {v1, v1, v0, v0};
    for (int i = 0; i < 4; ++i) {
        out[i].x = lx[i] * c - ly[i] * s + centre.x;
        out[i].y = lx[i] * s + ly[i] * c + centre.y;
        out[i].z = 0.0f;
        out[i].u = tu[i];
        out[i].v = tv[i];
    }
}

// Repeats the first and last corner, so the triangles between two quads have no area and quads can
// follow each other in one strip. The visible triangles are corners 0, 1, 2 and 1, 2, 3. Six
// vertices is an even number, so adding a quad does not flip the facing of what follows.
inline void appendQuad(std::vector<PositionTextureColorVert>& verts, PositionTextureColorVert const q[4]) {
    size_t n = verts.size();
    verts.resize(n + 6);
    PositionTextureColorVert* p = &verts[n];
    p[0] = q[0];
    p[1] = q[0];
    p[2] = q[1];
    p[3] = q[2];
    p[4] = q[3];
    p[5] = q[3];
}

} // namespace

void SpriteBatch::_addQuadToBatchUVRect(std::vector<PositionTextureColorVert>& verts,
                                        std::vector<BlendSection>& sections, Rect const& uv,
                                        Vector2 const& centre, float cosA, float sinA, Vector2 const& size,
                                        Color const* colors, VertexColorBlendMode blend) {
    PositionTextureColorVert q[4];
    quadCorners(uv, centre, cosA, sinA, size, q);
    for (int i = 0; i < 4; ++i) {
        // A non-null colors must point to four entries in corner order; null gives opaque white.
        q[i].color = colors ? packColor(colors[i]) : 0xFFFFFFFFu;
    }
    appendQuad(verts, q);
    _updateBlendSectionList(sections, 6, blend);
}

void SpriteBatch::_addQuadToBatchUVRect(std::vector<PositionTextureColorVert>& verts,
                                        std::vector<BlendSection>& sections, Rect const& uv,
                                        Vector2 const& centre, float cosA, float sinA, Vector2 const& size,
                                        uint32_t packedColor, VertexColorBlendMode blend) {
    PositionTextureColorVert q[4];
    quadCorners(uv, centre, cosA, sinA, size, q);
    for (int i = 0; i < 4; ++i) {
        q[i].color = packedColor;
    }
    appendQuad(verts, q);
    _updateBlendSectionList(sections, 6, blend);
}

// ---- Flush ---------------------------------------------------------------------------

void SpriteBatch::flush() {
    switch (mBatchMode) {
    case BM_OPTIMAL_BY_LAYER:
    case BM_OPTIMAL:
        _flushOptimal();
        break;
    case BM_DEPTH:
        _flushDepth();
        break;
    case BM_IMMEDIATE:
    case BM_IMMEDIATE_BY_LAYER:
        _flushImmediate();
        break;
    default:
        return;
    }
    mLastFlushStats = mCurrentFlushStats;
    mCurrentFlushStats = FlushStats();
    _reset();
}

// std::map iterates in ascending key order, which is what puts lower layers underneath. Within a
// layer, actions go out in the order they were first created, without a merge pass.
void SpriteBatch::_flushOptimal() {
    for (auto& layer : mLayers) {
        for (DrawAction* a : layer.second) {
            if (logWanted(0)) {
                Logger::printf(kTag, 0, "numVerts in DA: %d blends sections: %d\n", int(a->verts.size()),
                               int(a->blendSections.size()));
            }
            _flushToGL(a->texture, a->verts, a->blendSections, a->drawMode);
        }
    }
}

// Runs are merged within a layer only, so two layers sharing a texture still make separate GL
// submissions.
void SpriteBatch::_flushImmediate() {
    for (auto& layer : mLayers) {
        _flushMergedRuns(layer.second);
    }
}

// Smaller depths are drawn first and end up underneath. Depths are compared exactly because a
// tolerance would not be transitive: a could match b and b match c while a and c differ, which the
// sort does not allow.
void SpriteBatch::_flushDepth() {
    // Exact depth, then layer; equal keys keep call order.
    std::stable_sort(mDepthActions.begin(), mDepthActions.end(),
                     [](DrawAction const* a, DrawAction const* b) {
                         if (a->depth != b->depth) {
                             return a->depth < b->depth;
                         }
                         return a->layer < b->layer;
                     });
    _flushMergedRuns(mDepthActions);
}

// Textures A, A, B, A give three submissions: only neighbours merge, so the drawing order holds. A
// change of blend mode does not end a run, since sections record it. Merging grows the run's first
// action in place, which is harmless as _reset recycles it right after the flush.
void SpriteBatch::_flushMergedRuns(std::vector<DrawAction*> const& actions) {
    DrawAction* run = nullptr;
    for (DrawAction* a : actions) {
        if (run && run->texture == a->texture && run->drawMode == a->drawMode) {
            _mergeDrawActions(run, a);
            continue;
        }
        if (run) {
            _flushToGL(run->texture, run->verts, run->blendSections, run->drawMode);
        }
        run = a;
    }
    if (run) {
        _flushToGL(run->texture, run->verts, run->blendSections, run->drawMode);
    }
}

namespace {

// The triangles of the strip verts[first, first + count) that have an area, as indices in
// the order the strip hands them to GL (an odd triangle's first two vertices swapped, so
// each keeps its facing). The joins between merged quads and shapes are triangles with two
// vertices at one place, which the renderer sets up only to throw away; drawn without
// them, the picture is the same. False, with faces empty, when the strip has no such
// joins or its indices would not fit in 16 bits: then it is drawn as it is.
bool stripFaces(std::vector<PositionTextureColorVert> const& verts, size_t first, size_t count,
                std::vector<GLushort>& faces) {
    faces.clear();
    // The highest index used is first + count - 1, so a total of 65536 still fits, ending at
    // 65535.
    if (count < 3 || first + count > 65536) {
        return false;
    }
    auto samePlace = [&verts](size_t a, size_t b) { return verts[a].x == verts[b].x && verts[a].y == verts[b].y; };
    bool joined = false;
    for (size_t i = 0; i + 2 < count; ++i) {
        // Parity counts from the section's start, as GL does for a strip drawn from first. A
        // single quad stored as corners 0 0 1 2 3 3 drops its triangles at i = 0 and i = 3 and
        // keeps indices 2, 1, 3 and 2, 3, 4. If every triangle is dropped, faces is empty yet the
        // result is true, and nothing is drawn.
        size_t const a = first + i + (i & 1);
        size_t const b = first + i + 1 - (i & 1);
        size_t const c = first + i + 2;
        if (samePlace(a, b) || samePlace(b, c) || samePlace(a, c)) {
            joined = true;
            continue;
        }
        faces.push_back(GLushort(a));
        faces.push_back(GLushort(b));
        faces.push_back(GLushort(c));
    }
    if (!joined) {
        faces.clear();
    }
    return joined;
}

} // namespace

// Draws one action's vertices section by section, then restores the alpha blending read at entry.
// The arrays are client memory that GL reads during the draw calls, so verts must not change until
// they are done, and no array buffer may be bound or GL would take the addresses as offsets.
void SpriteBatch::_flushToGL(unsigned texture, std::vector<PositionTextureColorVert> const& verts,
                             std::vector<BlendSection> const& sections, DrawMode drawMode) {
    if (verts.empty()) {
        return;
    }
    if (logWanted(0)) {
        Logger::printf(kTag, 0, "Drawing with texture name: %d\n", int(texture));
    }
    GraphicsGL::setBlending(true);
    bool blendEnabled = false;
    unsigned blendSrc = 0, blendDst = 0;
    GraphicsGL::getAlphaBlending(blendEnabled, blendSrc, blendDst);

    GraphicsGL::setActiveTexture(0);
    if (texture != 0) {
        GraphicsGL::setTextureEnabled(true);
        GraphicsGL::bindTexture(texture);
        glTexCoordPointer(2, GL_FLOAT, sizeof(PositionTextureColorVert), &verts[0].u);
        GraphicsGL::enableTextureClientState();
    } else {
        GraphicsGL::setTextureEnabled(false);
        GraphicsGL::bindTexture(0);
        GraphicsGL::disableTextureClientState();
    }
    glVertexPointer(2, GL_FLOAT, sizeof(PositionTextureColorVert), &verts[0].x);
    GraphicsGL::enableVertexClientState();
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(PositionTextureColorVert), &verts[0].color);
    GraphicsGL::enableColorClientState();

    GLenum primitive = drawMode == DM_TRIANGLE_STRIP ? GL_TRIANGLE_STRIP
                       : drawMode == DM_TRIANGLE_FAN ? GL_TRIANGLE_FAN
                                                     : 0;
    size_t first = 0;
    for (BlendSection const& section : sections) {
        GraphicsGL::setTextureEnvironmentMode(section.mode);
        // Additive sections use source-alpha blending whatever the caller had set; other sections
        // go back to the caller's setting, so the order of sections does not matter.
        if (section.mode == VCBM_ADD) {
            GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            GraphicsGL::setAlphaBlending(blendEnabled, blendSrc, blendDst);
        }
        // A section reaching past the vertices, or an unknown draw mode, is skipped rather than
        // letting GL read out of bounds.
        if (primitive != 0 && section.count > 0 && first + section.count <= verts.size()) {
            if (primitive == GL_TRIANGLE_STRIP && stripFaces(verts, first, section.count, mFaces)) {
                glDrawElements(GL_TRIANGLES, GLsizei(mFaces.size()), GL_UNSIGNED_SHORT, mFaces.data());
            } else {
                glDrawArrays(primitive, GLint(first), GLsizei(section.count));
            }
            ++mCurrentFlushStats.drawCalls;
        }
        // Advances even when the section was skipped, so later sections keep their own vertices.
        first += section.count;
    }
    GraphicsGL::setTextureEnvironmentMode(VCBM_MODULATE);
    GraphicsGL::setAlphaBlending(blendEnabled, blendSrc, blendDst);
    ++mCurrentFlushStats.actions;
    // Counts stored vertices, including the repeated ones stripFaces leaves out.
    mCurrentFlushStats.vertices += unsigned(verts.size());
}

void SpriteBatch::_reset() {
    // Used actions go to the front of the pool in their order of use, so the next frame's first
    // action gets the buffers this frame's first one had already grown.
    mPool.splice(mPool.begin(), mUsed);
    // Layer lists are emptied but kept, so their storage serves the next frame; a
    // batch that has seen very many distinct layers starts over.
    if (mLayers.size() > 1024) {
        mLayers.clear();
    } else {
        for (auto& layer : mLayers) {
            layer.second.clear();
        }
    }
    mDepthActions.clear();
    mBatchMode = BM_NONE;
    mNextLayer = 0;
    mCurrentLayer = 0;
    mLastLayer = -1;
    mLastTexture = ~0u;
    mLastDepth = 0.0f;
    // The cached action is now in the pool; keeping the pointer would let a lookup append to an
    // action that no list will flush.
    mLastAction = nullptr;
}

} // namespace Vostrel
