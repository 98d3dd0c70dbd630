// The refraction picture of water, steam and acid water, drawn at graphics level 128 and
// above. The world's background (its brighter water background and the object
// backgrounds) is drawn into one render target and the fluids into another, whose alpha
// holds the fluids' body mask. A grid over the view carries, per vertex, how far the
// background is shifted there: fluid bends it towards its edges and lets it ripple
// slowly. The composition lays the shifted background under the fluids' mask, then the
// fluid picture, partly see-through, over it.
//
// The grid is rebuilt from the particles every drawn frame unless frozen (the pause menu
// freezes it, so the picture under the water holds still while the game is paused).
// Targets are half the screen's size below graphics level 512 and full size from 512;
// they are made on first use and again after a lost context.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/PositionTwoTextureColorVert.h"

#include <vector>

namespace Vostrel {
class RenderTexture2D;
class SpriteBatch;
} // namespace Vostrel

namespace Tumbel {

class FluidSimulation;

// What the fluid drawing hands to the world's draw hooks: the batch and the camera's
// visible rectangle in world units.
struct FluidDrawRecord {
    Vostrel::SpriteBatch* batch = nullptr;
    Vostrel::Vector2 centre;
    Vostrel::Vector2 size;
};

class FluidRefraction {
public:
    // Grid cells across and down the view.
    static constexpr int GRID_COLUMNS = 32;
    static constexpr int GRID_ROWS = 18;
    // The lowest graphics level that draws refraction, and the lowest for full-size targets.
    static constexpr int MIN_GRAPHICS_LEVEL = 128;
    static constexpr int FULL_SIZE_GRAPHICS_LEVEL = 512;
    // How much of the fluid picture covers the background it refracts.
    static constexpr float FLUID_OPACITY = 0.55f;

    FluidRefraction();
    ~FluidRefraction();
    FluidRefraction(FluidRefraction const&) = delete;
    FluidRefraction& operator=(FluidRefraction const&) = delete;

    // Whether the platform's graphics level asks for refraction.
    static bool isWanted();

    // Makes both targets for a screen of that size at the current graphics level, unless
    // they exist at that size already. False when no usable target can be made (said once).
    bool ensureTargets(int screenWidth, int screenHeight);
    // Forgets the targets (after a lost context their GL names are gone).
    void invalidate();

    // Binds a target, sets its viewport and clears it: the background opaque black,
    // the fluids transparent. end() returns to what was bound before.
    void beginBackground();
    void beginFluids();
    // Within beginFluids: only the alpha channel is written until endMask().
    void beginMask();
    void endMask();
    void end();

    // The shift of the background at each grid vertex, from the particles of the kinds.
    // Skipped while frozen once a grid exists.
    void rebuildGrid(FluidSimulation& sim, int const* kinds, int kindCount, Vostrel::Vector2 centre,
                     Vostrel::Vector2 size, bool frozen);
    // Draws the shifted background under the fluids' mask, then the fluid picture.
    void compose(Vostrel::Vector2 centre, Vostrel::Vector2 size);

    bool hasGrid() const { return mGridBuilt; }
    // The shift at grid vertex (column, row), row 0 at the bottom, in fractions of the view.
    Vostrel::Vector2 getShift(int column, int row) const;
    // Grid rebuilds so far (frozen frames do not count).
    int getRebuildCount() const { return mRebuilds; }
    Vostrel::RenderTexture2D* getBackgroundTarget() const { return mBackground.get(); }
    Vostrel::RenderTexture2D* getFluidTarget() const { return mFluids.get(); }

    // Scales every shift (1: as designed; 0 shows the background unbent).
    float mShiftScale = 1.0f;
    // Tint of the background seen through the fluids.
    Vostrel::Color mTint = Vostrel::Color(225, 245, 250);

private:
    static constexpr int kVertexColumns = GRID_COLUMNS + 1;
    static constexpr int kVertexRows = GRID_ROWS + 1;

    void _begin(Vostrel::RenderTexture2D& target, float r, float g, float b, float a);
    void _layOutGrid(Vostrel::Vector2 centre, Vostrel::Vector2 size);

    Vostrel::SharedPtr<Vostrel::RenderTexture2D> mBackground;
    Vostrel::SharedPtr<Vostrel::RenderTexture2D> mFluids;
    Vostrel::RenderTexture2D* mBound = nullptr;
    int mTargetWidth = 0;
    int mTargetHeight = 0;
    bool mFailed = false;

    // Per grid vertex: the accumulated fluid weight and the shift in view fractions.
    std::vector<float> mWeight;
    std::vector<Vostrel::Vector2> mGradient;
    std::vector<Vostrel::Vector2> mShift;
    std::vector<Vostrel::PositionTwoTextureColorVert> mVertices;
    std::vector<unsigned short> mIndices;
    float mPhase = 0.0f;
    bool mGridBuilt = false;
    int mRebuilds = 0;
};

} // namespace Tumbel
