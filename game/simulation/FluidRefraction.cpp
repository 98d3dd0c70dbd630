/*
 * Draws the world as seen through fluid: two offscreen pictures are filled, a grid of 33 by 19
 * vertices gets a background shift from the particles near each vertex, and both pictures are laid
 * over the view. ensureTargets must have returned true before beginBackground or beginFluids,
 * which dereference the targets, and end closes each of them before the next begins. rebuildGrid
 * leaves its result in the per-vertex shifts, and compose turns those into texture coordinates for
 * its two draws. The shifts live in ordinary memory, so losing the targets does not lose the grid.
 */
#include "game/simulation/FluidRefraction.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PlatformManager.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/RenderTexture2D.h"
#include "Vostrel/graphics/VertexArraysObject.h"
#include "game/simulation/FluidParticleSet.h"
#include "game/simulation/FluidSimulation.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>

namespace Tumbel {

namespace GL = Vostrel::GraphicsGL;
using Vostrel::Vector2;

namespace {

char const* const kTag = "KPTumbel";

// In grid cells: how far a particle's weight reaches, how strongly the fluid's edges
// bend the background and how far it ripples, and the most it may shift.
constexpr float kReach = 1.5f;
constexpr float kLens = 0.35f;
constexpr float kRipple = 0.2f;
constexpr float kMaxShift = 0.5f;
// Ripple phase per rebuilt frame (radians; about two per second at 60 frames).
constexpr float kPhaseStep = 2.0f / 60.0f;

bool usable(Vostrel::SharedPtr<Vostrel::RenderTexture2D> const& target) {
    return target && target->getFramebuffer() != 0 && target->hasGLTexture();
}

int graphicsLevel() {
    Vostrel::PlatformManager const* platform = Vostrel::PlatformManager::getInstancePtr();
    // Without a platform manager the level counts as 64, which is below MIN_GRAPHICS_LEVEL, so
    // refraction stays off.
    return platform ? platform->mGraphicsLevel : 64;
}

// The active unit back to plain modulate, in GL and in the state cache.
void restoreModulate() {
    GL::glFunctions().texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    GL::getState().textures[GL::getActiveTexture()].envMode = Vostrel::VCBM_MODULATE;
}

// Leaves the given unit active, so the texture environment calls that follow it act on that unit.
void bindUnit(int unit, Vostrel::RenderTexture2D const& target) {
    GL::setActiveTexture(unit);
    GL::setTextureEnabled(true);
    GL::bindTexture(target.getTextureName());
}

} // namespace

// The vertex arrays get their final size here, 33 * 19 = 627 entries stored row by row, and the
// indices never change afterwards. The largest index, 626, fits an unsigned short.
FluidRefraction::FluidRefraction()
    : mWeight(size_t(kVertexColumns * kVertexRows), 0.0f),
      mGradient(size_t(kVertexColumns * kVertexRows)),
      mShift(size_t(kVertexColumns * kVertexRows)),
      mVertices(size_t(kVertexColumns * kVertexRows)) {
    mIndices.reserve(size_t(GRID_COLUMNS * GRID_ROWS * 6));
    for (int r = 0; r < GRID_ROWS; ++r) {
        for (int c = 0; c < GRID_COLUMNS; ++c) {
            // The cell's corners: a and b on its lower row, d and e on the row above. Row 1,
            // column 2 gives 35, 36, 68 and 69, drawn as triangles 35, 36, 68 and 36, 69, 68,
            // which share the diagonal from b to d.
            unsigned short const a = static_cast<unsigned short>(r * kVertexColumns + c);
            unsigned short const b = static_cast<unsigned short>(a + 1);
            unsigned short const d = static_cast<unsigned short>(a + kVertexColumns);
            unsigned short const e = static_cast<unsigned short>(d + 1);
            mIndices.insert(mIndices.end(), {a, b, d, b, e, d});
        }
    }
}

FluidRefraction::~FluidRefraction() {}

bool FluidRefraction::isWanted() {
    return graphicsLevel() >= MIN_GRAPHICS_LEVEL;
}

bool FluidRefraction::ensureTargets(int screenWidth, int screenHeight) {
    bool const full = graphicsLevel() >= FULL_SIZE_GRAPHICS_LEVEL;
    // Halving rounds down, so a screen one pixel wide would give 0; the lower bound keeps a target
    // at least 1 by 1.
    int const width = std::max(1, full ? screenWidth : screenWidth / 2);
    int const height = std::max(1, full ? screenHeight : screenHeight / 2);
    // The size compared is the target's, not the screen's, so a graphics level that crosses
    // FULL_SIZE_GRAPHICS_LEVEL also makes the targets anew.
    if (usable(mBackground) && usable(mFluids) && width == mTargetWidth && height == mTargetHeight) {
        return true;
    }
    // After one failure nothing is tried again, for another screen size either, until invalidate
    // clears the flag. Otherwise every call would repeat the attempt and the log line.
    if (mFailed) {
        return false;
    }
    mBackground = Vostrel::createRenderTexture2D(unsigned(width), unsigned(height), Vostrel::TIMC_RGBA8888);
    mFluids = Vostrel::createRenderTexture2D(unsigned(width), unsigned(height), Vostrel::TIMC_RGBA8888);
    if (!usable(mBackground) || !usable(mFluids)) {
        Vostrel::Logger::printf(kTag, 4, "the fluids' refraction targets (%d x %d) could not be made; "
                                         "the fluids are drawn without refraction\n",
                                width, height);
        // Both go even when just one of them failed: the pictures are used as a pair.
        mBackground = Vostrel::SharedPtr<Vostrel::RenderTexture2D>();
        mFluids = Vostrel::SharedPtr<Vostrel::RenderTexture2D>();
        mFailed = true;
        return false;
    }
    mTargetWidth = width;
    mTargetHeight = height;
    return true;
}

void FluidRefraction::invalidate() {
    // The old names died with the old context: forget them without deleting them there.
    for (Vostrel::SharedPtr<Vostrel::RenderTexture2D>* target : {&mBackground, &mFluids}) {
        if (*target) {
            (*target)->invalidate();
        }
        *target = Vostrel::SharedPtr<Vostrel::RenderTexture2D>();
    }
    // Forgotten without an unbind, as the framebuffer belonged to the lost context. Clearing
    // mFailed below gives the new context an attempt of its own.
    mBound = nullptr;
    mTargetWidth = mTargetHeight = 0;
    mFailed = false;
}

// glClear obeys the colour mask, so a target must not be begun between beginMask and endMask: its
// colour channels would keep their old contents. The clear colour is global GL state, hence it is
// read first and put back afterwards.
void FluidRefraction::_begin(Vostrel::RenderTexture2D& target, float r, float g, float b, float a) {
    mBound = &target;
    target.bind();
    target.setViewport();
    GLfloat saved[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, saved);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(saved[0], saved[1], saved[2], saved[3]);
}

void FluidRefraction::beginBackground() {
    _begin(*mBackground, 0.0f, 0.0f, 0.0f, 1.0f);
}

void FluidRefraction::beginFluids() {
    _begin(*mFluids, 0.0f, 0.0f, 0.0f, 0.0f);
}

// With this blending overlapping shapes build up alpha without passing 1: two layers of 0.5 give
// 0.5 + 0.5 * (1 - 0.5) = 0.75.
void FluidRefraction::beginMask() {
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    GL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Restores the channel mask alone; the blending set by beginMask stays in force.
void FluidRefraction::endMask() {
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// One bound target is remembered at a time. Without one, as after invalidate, this does nothing.
void FluidRefraction::end() {
    if (mBound) {
        mBound->unbind();
        mBound = nullptr;
    }
}

void FluidRefraction::rebuildGrid(FluidSimulation& sim, int const* kinds, int kindCount, Vector2 centre,
                                  Vector2 size, bool frozen) {
    if (frozen && mGridBuilt) {
        return;
    }
    std::fill(mWeight.begin(), mWeight.end(), 0.0f);
    std::fill(mGradient.begin(), mGradient.end(), Vector2::Zero);
    float const cx = size.x / float(GRID_COLUMNS);
    float const cy = size.y / float(GRID_ROWS);
    // Written as negated comparisons so that a size that is not a number is refused too. The
    // previous shifts then stay, and the rebuild is not counted.
    if (!(cx > 0.0f) || !(cy > 0.0f)) {
        return;
    }
    Vector2 const origin = centre - size * 0.5f;
    // The longer cell side sets the reach, so a particle's influence is a circle in world units
    // even where cells are not square.
    float const cell = std::max(cx, cy);
    float const reach = kReach * cell;
    float const reachSq = reach * reach;

    // Every particle spreads a weight over the vertices in reach, falling off to 0 at the
    // edge of its reach; the weighted directions from the particles to a vertex add up to
    // the slope of the fluid's body there (none inside a uniform body, outwards at its edge).
    for (int k = 0; k < kindCount; ++k) {
        FluidParticleSet* set = sim.getParticlesForFluid(kinds[k]);
        if (!set) {
            continue;
        }
        int const highest = set->getHighestIndex();
        for (int i = 0; i <= highest && i < set->getCapacity(); ++i) {
            FluidParticle const* p = set->getParticle(i);
            if (!p->mAlive) {
                continue;
            }
            Vector2 const at = p->mPosition - origin;
            // The columns and rows whose vertices may lie in reach. With cx 1, reach 1.5 and at.x
            // 4.2 these are ceil(2.7) = 3 to floor(5.7) = 5. A particle slightly outside the view
            // still counts at its border, while one further out gives an empty range.
            int const c0 = std::max(0, int(std::ceil((at.x - reach) / cx)));
            int const c1 = std::min(GRID_COLUMNS, int(std::floor((at.x + reach) / cx)));
            int const r0 = std::max(0, int(std::ceil((at.y - reach) / cy)));
            int const r1 = std::min(GRID_ROWS, int(std::floor((at.y + reach) / cy)));
            for (int r = r0; r <= r1; ++r) {
                for (int c = c0; c <= c1; ++c) {
                    Vector2 const d(float(c) * cx - at.x, float(r) * cy - at.y);
                    float const dSq = d.x * d.x + d.y * d.y;
                    if (dSq >= reachSq) {
                        continue;
                    }
                    // q runs from 1 at the particle to 0 at its reach, and squaring it lets the
                    // weight fade out smoothly. At half the reach q is 0.5 and w is 0.25. Dividing
                    // by reach below makes the slope independent of the cell size.
                    float const q = 1.0f - std::sqrt(dSq) / reach;
                    float const w = q * q;
                    size_t const v = size_t(r * kVertexColumns + c);
                    mWeight[v] += w;
                    mGradient[v] += d * (w / reach);
                }
            }
        }
    }

    float const maxShift = kMaxShift * cell;
    for (int r = 0; r < kVertexRows; ++r) {
        for (int c = 0; c < kVertexColumns; ++c) {
            size_t const v = size_t(r * kVertexColumns + c);
            // Capped at 1, so crowded particles do not strengthen the ripple any further.
            float const fill = std::min(mWeight[v], 1.0f);
            Vector2 shift;
            if (fill > 0.0f) {
                Vector2 const at = origin + Vector2(float(c) * cx, float(r) * cy);
                // The phase depends on the world position, so the ripple pattern stays with the
                // world when the view moves.
                Vector2 const ripple(std::sin(mPhase + at.x * 0.9f + at.y * 0.4f),
                                     std::cos(mPhase * 0.8f + at.y * 0.9f - at.x * 0.3f));
                shift = (mGradient[v] * kLens + ripple * (kRipple * fill)) * cell;
                float const length = std::sqrt(shift.x * shift.x + shift.y * shift.y);
                // Shortens the shift but keeps its direction: with a cell of 1, a length of 0.8 is
                // scaled by 0.5 / 0.8.
                if (length > maxShift) {
                    shift = shift * (maxShift / length);
                }
            }
            // Stored as a fraction of the view, so compose can add it straight to grid coordinates
            // running from 0 to 1.
            mShift[v] = Vector2(shift.x / size.x, shift.y / size.y);
        }
    }
    // Wraps after ten full turns. The cosine above uses 0.8 of the phase, which is then exactly
    // eight turns, so neither wave jumps; wrapping after a single turn would make the cosine jump.
    mPhase = std::fmod(mPhase + kPhaseStep, 6.28318531f * 10.0f);
    mGridBuilt = true;
    ++mRebuilds;
}

Vector2 FluidRefraction::getShift(int column, int row) const {
    if (column < 0 || column >= kVertexColumns || row < 0 || row >= kVertexRows) {
        return Vector2::Zero;
    }
    return mShift[size_t(row * kVertexColumns + column)];
}

void FluidRefraction::_layOutGrid(Vector2 centre, Vector2 size) {
    Vector2 const origin = centre - size * 0.5f;
    Vector2 const bgMax = mBackground->getMaxUV();
    Vector2 const fluidMax = mFluids->getMaxUV();
    // A shifted look-up stays half a texel inside the picture.
    float const du = 0.5f / float(std::max(mTargetWidth, 1));
    float const dv = 0.5f / float(std::max(mTargetHeight, 1));
    for (int r = 0; r < kVertexRows; ++r) {
        for (int c = 0; c < kVertexColumns; ++c) {
            size_t const v = size_t(r * kVertexColumns + c);
            Vector2 const f(float(c) / float(GRID_COLUMNS), float(r) / float(GRID_ROWS));
            Vector2 const shifted = f + mShift[v] * mShiftScale;
            // Clamped before the scaling by getMaxUV, so the half-texel margin is measured within
            // the picture. At a target width of 960, x stays between about 0.0005 and 0.9995.
            Vector2 const bg(std::min(std::max(shifted.x, du), 1.0f - du) * bgMax.x,
                             std::min(std::max(shifted.y, dv), 1.0f - dv) * bgMax.y);
            Vector2 const position = origin + Vector2(f.x * size.x, f.y * size.y);
            mVertices[v] = Vostrel::PositionTwoTextureColorVert(position, bg, Vector2(f.x * fluidMax.x, f.y * fluidMax.y),
                                                                mTint);
        }
    }
}

// Neither target may still be bound for drawing here, since GL leaves sampling a texture that is
// being rendered to undefined. The centre and size should be those given to rebuildGrid, or the
// shifts belong to other places.
void FluidRefraction::compose(Vector2 centre, Vector2 size) {
    if (!usable(mBackground) || !usable(mFluids)) {
        return;
    }
    _layOutGrid(centre, size);
    GLsizei const stride = GLsizei(sizeof(Vostrel::PositionTwoTextureColorVert));
    // The layout holds raw pointers into mVertices, so the vector must not be resized before the
    // last draw.
    Vostrel::PositionTwoTextureColorVert const* first = mVertices.data();
    Vostrel::VertexArraysObject layout;
    layout.mVertexArray.enabled = true;
    layout.mVertexArray.size = 2;
    layout.mVertexArray.stride = stride;
    layout.mVertexArray.pointer = &first->x;

    // 1. The shifted background, tinted, where the fluids' mask lies: unit 0 the background
    // at the shifted coordinates, unit 1 keeps that colour and takes the mask as alpha.
    GL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    bindUnit(0, *mBackground);
    GL::setTextureEnvironmentMode(Vostrel::VCBM_MODULATE);
    bindUnit(1, *mFluids);
    GL::GLFunctions& gl = GL::glFunctions();
    // Unit 1 passes on the colour of unit 0, background times tint, and replaces alpha with that
    // of the fluid picture. The tint's own alpha therefore has no effect.
    gl.texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    gl.texEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_REPLACE);
    gl.texEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PREVIOUS);
    gl.texEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    gl.texEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
    gl.texEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
    gl.texEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    layout.mTexCoordArray[0].enabled = true;
    layout.mTexCoordArray[0].size = 2;
    layout.mTexCoordArray[0].stride = stride;
    layout.mTexCoordArray[0].pointer = &first->u0;
    layout.mTexCoordArray[1].enabled = true;
    layout.mTexCoordArray[1].size = 2;
    layout.mTexCoordArray[1].stride = stride;
    layout.mTexCoordArray[1].pointer = &first->u1;
    layout.mColorArray[0].enabled = true;
    layout.mColorArray[0].size = 4;
    layout.mColorArray[0].type = GL_UNSIGNED_BYTE;
    layout.mColorArray[0].stride = stride;
    layout.mColorArray[0].pointer = &first->r;
    layout.bind();
    glDrawElements(GL_TRIANGLES, GLsizei(mIndices.size()), GL_UNSIGNED_SHORT, mIndices.data());
    layout.unbind();
    // Unit 1 must be active for the two calls below. Left enabled or in combine mode, it would
    // affect the next draw, which uses unit 0 alone.
    GL::setActiveTexture(1);
    restoreModulate();
    GL::setTextureEnabled(false);
    GL::setActiveTexture(0);

    // 2. The fluid picture over it, premultiplied and partly see-through.
    GL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    bindUnit(0, *mFluids);
    GL::setTextureEnvironmentMode(Vostrel::VCBM_MODULATE);
    // The fluid picture is read at its unshifted coordinates, now on unit 0.
    layout.mTexCoordArray[0].pointer = &first->u1;
    layout.mTexCoordArray[1].enabled = false;
    layout.mColorArray[0].enabled = false;
    layout.bind();
    // The picture is premultiplied, so colour and alpha are scaled alike. Where its alpha is 1,
    // 0.55 of the fluid covers 0.45 of what lies beneath. The colour array is off for this draw,
    // and white is set again afterwards because the current colour persists.
    gl.color4f(FLUID_OPACITY, FLUID_OPACITY, FLUID_OPACITY, FLUID_OPACITY);
    glDrawElements(GL_TRIANGLES, GLsizei(mIndices.size()), GL_UNSIGNED_SHORT, mIndices.data());
    gl.color4f(1.0f, 1.0f, 1.0f, 1.0f);
    layout.unbind();
    GL::checkForError();
}

} // namespace Tumbel
