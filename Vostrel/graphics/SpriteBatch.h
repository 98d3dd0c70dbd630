// The 2D renderer every screen draws through. Between start(mode) and flush() the
// draw calls turn shapes into triangle-strip (or fan) vertices and collect them in
// draw actions grouped by layer and texture; flush() sends them to OpenGL ES 1.1
// with client-side vertex arrays in the order the batch mode defines and returns
// the batch to its empty state. Main (GL) thread only; one batch per owner.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/Rect.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/core/Vector3.h"
#include "Vostrel/graphics/GraphicsGL.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace Vostrel {

class Texture;
class BitmapFont;

// The GL vertex of the batch: z is kept but only x and y are sent.
struct PositionTextureColorVert {
    float x, y, z;
    float u, v;
    uint32_t color; // packColor: r, g, b, a in memory order
};
static_assert(sizeof(PositionTextureColorVert) == 24, "the vertex arrays use a stride of 24 bytes");

class SpriteBatch {
public:
    // How draws are grouped and ordered. Any other value (BM_NONE after construction
    // and after every flush) makes draw calls and flush() do nothing.
    typedef int BatchMode;
    enum : int {
        BM_NONE = 0,
        BM_IMMEDIATE = 1,          // one action per draw, call order; layers not used
        BM_IMMEDIATE_BY_LAYER = 2, // one action per draw; ascending layer, call order within
        BM_OPTIMAL_BY_LAYER = 3,   // one action per (layer, texture, draw mode); the default
        BM_OPTIMAL = 4,            // as 3, every draw on the current layer
        BM_DEPTH = 5,              // ascending depth, then layer
    };

    enum DrawMode : int {
        DM_TRIANGLE_STRIP = 1,
        DM_TRIANGLE_FAN = 2,
    };

    // Text alignment; any other value draws left-aligned.
    typedef int Justification;
    enum : int {
        JUSTIFY_CENTER = 0,
        JUSTIFY_RIGHT = 1,
        JUSTIFY_LEFT = 2,
    };

    // count consecutive vertices drawn with one vertex-colour blend mode.
    struct BlendSection {
        VertexColorBlendMode mode;
        unsigned count;
    };

    // One unit of GL work. The section counts add up to the number of vertices.
    struct DrawAction {
        unsigned texture = 0; // GL name, 0 untextured
        int layer = 0;
        float depth = 0.0f;
        std::vector<PositionTextureColorVert> verts;
        std::vector<BlendSection> blendSections;
        DrawMode drawMode = DM_TRIANGLE_STRIP;
    };

    // What the last flush sent to GL (for tests, benchmarks and overlays).
    struct FlushStats {
        unsigned actions = 0;   // runs handed to GL
        unsigned drawCalls = 0; // GL draw calls
        unsigned vertices = 0;
    };

    // The teardrop shape: eight unit offsets, their texture coordinates and angles.
    static const Vector2 mTeardropOffsets[8];
    static const Vector2 mTeardropUVs[8];
    static const float mTeardropAngles[8];

    SpriteBatch();
    ~SpriteBatch();
    SpriteBatch(SpriteBatch const&) = delete;
    SpriteBatch& operator=(SpriteBatch const&) = delete;

    // Sets the mode and restarts the automatic layers at 0.
    void start(BatchMode mode = BM_OPTIMAL_BY_LAYER);
    // Draws everything batched and returns to BM_NONE; start again before drawing.
    void flush();

    // Pixel coordinates, y growing downward, over the screen resolution.
    static void setDefaultProjectionMatrix();
    // World coordinates with y growing upward: the rectangle of size around centre.
    static void setCameraProjectionMatrix(Vector2 const& centre, Vector2 const& size);

    BatchMode getBatchMode() const { return mBatchMode; }
    int getCurrentLayer() const { return mCurrentLayer; }
    int getNextLayer() const { return mNextLayer; }
    // The batched actions (modes 1 to 4 per layer; mode 5 in call order until the flush sorts them).
    std::map<int, std::vector<DrawAction*>> const& getLayers() const { return mLayers; }
    std::vector<DrawAction*> const& getDepthActions() const { return mDepthActions; }
    FlushStats const& getLastFlushStats() const { return mLastFlushStats; }

    // ---- Draw calls. Angles in radians, sizes are full widths and heights. Forms
    // without a layer take the next automatic layer (modes 2, 3 and 5), so call
    // order is draw order; an explicit layer raises the automatic counter above it.

    // Four colours in corner order (bottom-left, bottom-right, top-left, top-right
    // with y down). Modes 1 to 4.
    void drawQuad(SharedPtr<Texture> const& texture, Vector2 const& centre, float angle, Vector2 const& size,
                  Rect const& uv, Color const* colors, VertexColorBlendMode blend = VCBM_MODULATE);
    void drawQuad(int layer, SharedPtr<Texture> const& texture, Vector2 const& centre, float angle,
                  Vector2 const& size, Rect const& uv, Color const* colors,
                  VertexColorBlendMode blend = VCBM_MODULATE);
    // One colour, given texture rectangle. Modes 1 to 5.
    void drawQuad(SharedPtr<Texture> const& texture, Vector2 const& centre, float angle, Vector2 const& size,
                  Rect const& uv, Color const& color, VertexColorBlendMode blend = VCBM_MODULATE);
    void drawQuad(int layer, SharedPtr<Texture> const& texture, Vector2 const& centre, float angle,
                  Vector2 const& size, Rect const& uv, Color const& color,
                  VertexColorBlendMode blend = VCBM_MODULATE);
    // One colour, the texture's own rectangle. Modes 1 to 5.
    void drawQuad(SharedPtr<Texture> const& texture, Vector2 const& centre, float angle, Vector2 const& size,
                  Color const& color, VertexColorBlendMode blend = VCBM_MODULATE);
    void drawQuad(int layer, SharedPtr<Texture> const& texture, Vector2 const& centre, float angle,
                  Vector2 const& size, Color const& color, VertexColorBlendMode blend = VCBM_MODULATE);

    // Untextured. Modes 1 to 5.
    void drawQuadColored(Vector2 const& centre, float angle, Vector2 const& size, Color const& color);
    void drawQuadColored(int layer, Vector2 const& centre, float angle, Vector2 const& size,
                         Color const& color);
    // An untextured bar of the given width from one point to another. Modes 1 to 5.
    void drawLineColored(int layer, Vector2 const& from, Vector2 const& to, float width, Color const& color);

    // A triangle strip; the texture may be empty and colors null (opaque white). With
    // join the first and last vertex are repeated so strips chain in one action.
    // Modes 1 to 4.
    void drawVerts(SharedPtr<Texture> const& texture, unsigned count, bool join, Vector2 const* positions,
                   Vector2 const* uvs, Color const* colors, VertexColorBlendMode blend = VCBM_MODULATE);
    void drawVerts(int layer, SharedPtr<Texture> const& texture, unsigned count, bool join,
                   Vector2 const* positions, Vector2 const* uvs, Color const* colors,
                   VertexColorBlendMode blend = VCBM_MODULATE);
    // Three vertices, joined. Modes 1 to 4.
    void drawTri(SharedPtr<Texture> const& texture, Vector2 const* positions, Vector2 const* uvs,
                 Color const* colors, VertexColorBlendMode blend = VCBM_MODULATE);
    void drawTri(int layer, SharedPtr<Texture> const& texture, Vector2 const* positions, Vector2 const* uvs,
                 Color const* colors, VertexColorBlendMode blend = VCBM_MODULATE);
    // A strip at a depth (mode 5) or on the given layer (other modes); always makes
    // layer the current layer. Every mode.
    void drawVertsWithDepth(float depth, int layer, SharedPtr<Texture> const& texture, unsigned count,
                            bool join, Vector3 const* positions, Vector2 const* uvs, Color const* colors,
                            VertexColorBlendMode blend = VCBM_MODULATE);

    // An untextured disc of 8 segments. Modes 1 to 4.
    void drawCircleColored(Vector2 const& centre, float radius, Color const& color);
    // A textured disc; uvCircle is a circle in texture space (centre x, y; radii w, h).
    // The strip starts at the top point and zig-zags down to the bottom point.
    // Modes 1 to 4.
    void drawCircle(SharedPtr<Texture> const& texture, Vector2 const& centre, float radius,
                    Rect const& uvCircle, Color const& color, int segments,
                    VertexColorBlendMode blend = VCBM_MODULATE);
    void drawCircle(int layer, SharedPtr<Texture> const& texture, Vector2 const& centre, float radius,
                    Rect const& uvCircle, Color const& color, int segments,
                    VertexColorBlendMode blend = VCBM_MODULATE);
    // A fan covering sweep (0..1) of the full turn from the top towards +x. Modes 1 to 4.
    void drawSweptCircle(SharedPtr<Texture> const& texture, Vector2 const& centre, float radius,
                         Rect const& uv, Color const& color, int segments, float sweep,
                         VertexColorBlendMode blend = VCBM_MODULATE);
    // A drop at position stretched towards tail when the tail lies outside the
    // radius (fluid particles). Modes 1 to 4.
    void drawTeardrop(int layer, SharedPtr<Texture> const& texture, Vector2 const& position,
                      Vector2 const& tail, float radius, Color const& color, VertexColorBlendMode blend,
                      bool fadeTail);

    // Text in the font's blend mode. Modes 1 to 4.
    void drawString(BitmapFont* font, std::string const& text, Vector2 const& position, float angle,
                    float scale, Color const& color, Justification justification);
    void drawString(int layer, BitmapFont* font, std::string const& text, Vector2 const& position,
                    float angle, float scale, Color const& color, Justification justification);
    // Text cut to a clip rectangle (tests on unrotated screen axes). Modes 1 to 4.
    void drawStringClipped(BitmapFont* font, std::string const& text, Vector2 const& position,
                           Rect const& clip, float angle, float scale, Color const& color,
                           Justification justification);
    void drawStringClipped(int layer, BitmapFont* font, std::string const& text, Vector2 const& position,
                           Rect const& clip, float angle, float scale, Color const& color,
                           Justification justification);

    // ---- Internal steps, public for the draw-call helpers and tests.
    DrawAction* _getDrawAction();
    DrawAction* _getDrawActionForTextureOnLayer(int layer, unsigned texture, DrawMode mode);
    DrawAction* _getDrawActionForTextureAtDepth(float depth, unsigned texture, DrawMode mode);
    // Adds count vertices of blend mode to the section list; fan actions keep one
    // section per primitive, since a fan cannot be chained to the next one.
    static void _updateBlendSectionList(std::vector<BlendSection>& sections, unsigned count,
                                        VertexColorBlendMode mode, bool separate = false);
    static void _addQuadToBatchUVRect(std::vector<PositionTextureColorVert>& verts,
                                      std::vector<BlendSection>& sections, Rect const& uv,
                                      Vector2 const& centre, float cosA, float sinA, Vector2 const& size,
                                      Color const* colors, VertexColorBlendMode blend);
    static void _addQuadToBatchUVRect(std::vector<PositionTextureColorVert>& verts,
                                      std::vector<BlendSection>& sections, Rect const& uv,
                                      Vector2 const& centre, float cosA, float sinA, Vector2 const& size,
                                      uint32_t packedColor, VertexColorBlendMode blend);
    static void _mergeDrawActions(DrawAction* a, DrawAction const* b);

private:
    enum ModeSet : unsigned {
        MS_1_TO_4 = 0x1E, // bits 1..4
        MS_1_TO_5 = 0x3E,
    };
    bool _serves(unsigned modeSet) const {
        return mBatchMode >= BM_IMMEDIATE && mBatchMode <= BM_DEPTH && ((modeSet >> mBatchMode) & 1u);
    }
    void _autoLayer();
    void _explicitLayer(int layer);
    // The action of a quad-like primitive on the current layer (depth 100 in mode 5).
    DrawAction* _actionForPrimitive(unsigned texture, DrawMode mode);
    // The optimal lookup; in the immediate modes only the layer's last action is
    // reused, so call order stays draw order.
    DrawAction* _lookupKeepingOrder(int layer, unsigned texture, DrawMode mode);
    DrawAction* _freshActionOnLayer(int layer, unsigned texture, DrawMode mode);

    void _quad(SharedPtr<Texture> const& texture, Vector2 const& centre, float angle, Vector2 const& size,
               Rect const* uv, Color const* colors, Color const& color, VertexColorBlendMode blend);
    void _verts(SharedPtr<Texture> const& texture, unsigned count, bool join, Vector2 const* positions,
                Vector2 const* uvs, Color const* colors, VertexColorBlendMode blend);
    void _circle(unsigned textureName, Vector2 const& centre, float radius, Rect const& uvCircle,
                 Color const& color, int segments, VertexColorBlendMode blend);
    void _string(BitmapFont* font, std::string const& text, Vector2 const& position, Rect const* clip,
                 float angle, float scale, Color const& color, Justification justification);
    void _drawStringLeft(BitmapFont* font, std::string const& text, size_t begin, size_t end,
                         Vector2 const& position, float angle, float scale, uint32_t color);
    void _drawStringLeftClip(BitmapFont* font, std::string const& text, Vector2 const& position,
                             Rect const& clip, float angle, float scale, uint32_t color);
    bool _fontUsable(BitmapFont* font);

    void _flushToGL(unsigned texture, std::vector<PositionTextureColorVert> const& verts,
                    std::vector<BlendSection> const& sections, DrawMode drawMode);
    void _flushImmediate();
    void _flushOptimal();
    void _flushDepth();
    // Draws the actions in order, merging neighbours that share texture and draw mode.
    void _flushMergedRuns(std::vector<DrawAction*> const& actions);
    void _reset();

    std::map<int, std::vector<DrawAction*>> mLayers;
    std::vector<DrawAction*> mDepthActions;
    BatchMode mBatchMode;
    int mNextLayer;
    int mCurrentLayer;
    int mLastLayer;
    unsigned mLastTexture;
    float mLastDepth;
    DrawAction* mLastAction;
    std::list<DrawAction*> mPool;
    std::list<DrawAction*> mUsed;

    FlushStats mLastFlushStats;
    FlushStats mCurrentFlushStats;
    std::vector<GLushort> mFaces; // a strip's triangles with an area, kept for its storage
    bool mLoggedMissingFont;
};

} // namespace Vostrel
