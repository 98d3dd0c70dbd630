// Drawing the terrain meshes on the fixed pipeline with two texture units. Dirt and rock
// are shaded with the rock render target, a white-on-black picture of the level's rock
// sampled with a small offset and turn per material: it darkens dirt under rock edges and
// lights the edges of rock. Also the algae and coal dots, and the terrain's part of a
// lost graphics context.
#include "game/world/World.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "game/simulation/FluidSimulation.h"

#include <GLES/gl.h>

#include <algorithm>

namespace Tumbel {

using namespace TumbelConstants;
using Vostrel::Vector2;
namespace GL = Vostrel::GraphicsGL;

namespace {

// One texture unit's combiner. Writes GL directly (the state cache knows only modulate
// and add); restoreModulate() puts the unit back to what the cache believes.
struct Combine {
    GLint rgb = GL_MODULATE;
    GLint src0 = GL_PREVIOUS;
    GLint operand0 = GL_SRC_COLOR;
    GLint src1 = GL_TEXTURE;
    GLint operand1 = GL_SRC_COLOR;
    GLint alpha = GL_REPLACE;
    GLint alphaSrc0 = GL_PREVIOUS;
    GLint alphaOperand0 = GL_SRC_ALPHA;
    bool setColour = false;
    GLfloat colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};

    // RGB = function of two sources; alpha = the previous unit's.
    static Combine of(GLint function, GLint a, GLint aOperand, GLint b, GLint bOperand) {
        Combine c;
        c.rgb = function;
        c.src0 = a;
        c.operand0 = aOperand;
        c.src1 = b;
        c.operand1 = bOperand;
        return c;
    }
    // RGB (and, when asked, alpha) = the source as it is.
    static Combine replace(GLint source, GLint alphaSource = GL_PREVIOUS) {
        Combine c;
        c.rgb = GL_REPLACE;
        c.src0 = source;
        c.alphaSrc0 = alphaSource;
        return c;
    }

    void apply() const {
        GL::GLFunctions& gl = GL::glFunctions();
        gl.texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        gl.texEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, rgb);
        gl.texEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, src0);
        gl.texEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, operand0);
        if (rgb != GL_REPLACE) {
            gl.texEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, src1);
            gl.texEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, operand1);
        }
        gl.texEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, alpha);
        gl.texEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, alphaSrc0);
        gl.texEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, alphaOperand0);
        if (setColour) {
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
        }
    }
};

// The active unit to plain modulate, in GL and in the cache.
void restoreModulate() {
    GL::glFunctions().texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    GL::getState().textures[GL::getActiveTexture()].envMode = Vostrel::VCBM_MODULATE;
}

void bindUnit(int unit, Vostrel::SharedPtr<Vostrel::Texture> const& texture) {
    GL::setActiveTexture(unit);
    GL::setTextureEnabled(true);
    GL::bindTexture(texture ? texture->getTextureName() : 0u);
}

void unitOff(int unit) {
    GL::setActiveTexture(unit);
    GL::setTextureEnabled(false);
}

// Every unit back to modulate, unit 1 off, unit 0 active.
void resetUnits() {
    GL::setActiveTexture(1);
    restoreModulate();
    GL::setTextureEnabled(false);
    GL::setActiveTexture(0);
    restoreModulate();
}

} // namespace

bool World::_rockTargetUsable() const {
    return mRockRTT && mRockRTT->getFramebuffer() != 0 && mRockRTT->hasGLTexture();
}

void World::_renderRockRTT() {
    // Without a target the rock would be drawn over the screen: nothing to render.
    if (!_rockTargetUsable() || !mBlockGrid) {
        return;
    }
    mRockRTT->bind();
    mRockRTT->setViewport();

    GLfloat clear[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(clear[0], clear[1], clear[2], clear[3]);
    GL::setAlphaBlending(true, GL_ONE, GL_ZERO);
    GL::setTextureEnabled(true);

    Vector2 const c = mWorldBounds.getCenter();
    Vector2 const s = mWorldBounds.getSize();
    GL::setMatrixModeAndLoadIdentity(GL_PROJECTION);
    glOrthof(c.x - s.x * 0.5f, c.x + s.x * 0.5f, c.y - s.y * 0.5f, c.y + s.y * 0.5f, 0.1f, 1.0f);
    GL::setMatrixModeAndLoadIdentity(GL_MODELVIEW);
    glTranslatef(0.0f, 0.0f, -0.11f);

    // Everything drawn comes out white.
    Combine white = Combine::replace(GL_CONSTANT);
    white.setColour = true;
    for (int unit = 0; unit < 2; ++unit) {
        GL::setActiveTexture(unit);
        white.apply();
    }
    // Unit 0 holds a texture, so its combiner is not skipped for the outlines either.
    bindUnit(0, mMaterialTextures.size() > 1 ? mMaterialTextures[1] : Vostrel::SharedPtr<Vostrel::Texture>());

    if (mMaterialTextures.size() > 1) {
        GridCell topLeft(0, 0);
        GridCell bottomRight(mBlockGrid->columns - 1, mBlockGrid->rows - 1);
        _drawGridMaterialOutline(MATERIAL_ROCK, topLeft, bottomRight, false);
        _drawGridMaterialFill(MATERIAL_ROCK, topLeft, bottomRight, false);
    }

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GL::setTextureEnabled(true);
    GL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mRockRTT->unbind();
    resetUnits();
}

void World::_drawGrid(Vostrel::SpriteBatch* batch, Vector2 const& centre, Vector2 const& size) {
    if (!mBlockGrid || !mFillVBOs || !mEdgeVBOs) {
        return;
    }
    GL::setAlphaBlending(false, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    GridCell topLeft = mBlockGrid->getCellForPos(Vector2(centre.x - size.x * 0.5f, centre.y + size.y * 0.5f));
    GridCell bottomRight = mBlockGrid->getCellForPos(Vector2(centre.x + size.x * 0.5f, centre.y - size.y * 0.5f));
    for (int m = MATERIAL_DIRT; m <= MATERIAL_ICE; ++m) {
        if (mMaterialTextures.size() < size_t(m)) {
            continue;
        }
        GL::setTextureEnabled(true);
        _drawGridMaterialOutline(m, topLeft, bottomRight, true);
        GL::setTextureEnabled(true);
        _drawGridMaterialFill(m, topLeft, bottomRight, true);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GL::setTextureEnabled(true);
    GL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);

    // The rock texture goes on seamlessly above the level, up to the screen's ceiling.
    float const top = mWorldBounds.mMax.y;
    if (mTopLeftIsRock && batch && mMaterialTextures.size() > size_t(ROCK_MATERIAL_TEXTURE_INDEX) &&
        mMaterialTextures[ROCK_MATERIAL_TEXTURE_INDEX] && mCeilingY > top) {
        Vostrel::SharedPtr<Vostrel::Texture> const& rock = mMaterialTextures[ROCK_MATERIAL_TEXTURE_INDEX];
        float const width = mWorldBounds.getSize().x;
        float const height = mCeilingY - top;
        Vector2 const ref(mWorldBounds.mMin.x, top);
        Vector2 const from = mTerrain._uvForPos(rock, -width * 0.5f, top, ref);
        Vector2 const to = mTerrain._uvForPos(rock, width * 0.5f, mCeilingY, ref);
        batch->drawQuad(batch->getCurrentLayer(), rock, Vector2(0.0f, top + height * 0.5f), 0.0f,
                        Vector2(width, height), Vostrel::Rect(from, to - from), Vostrel::Color::White,
                        Vostrel::VCBM_MODULATE);
    }
}

namespace {

// Visits the blocks from top-left to bottom-right, rows outer, both inclusive, and draws
// every record of the material that holds vertices. setUp runs once, before the first
// draw: it sets the same state for every block of the material, and setting it again per
// block (texture units toggled, combiners written) cost more than the draws themselves.
// With textureOffAfter the texture of the active unit is turned off after the last draw.
template <class SetUp>
void drawBlocks(IndexGrid<std::map<int, World::VBOData>>* records, int m, GridCell const& topLeft,
                GridCell const& bottomRight, int limit, bool textureOffAfter, SetUp setUp) {
    if (!records) {
        return;
    }
    int const x0 = std::max(0, topLeft.x);
    int const y0 = std::max(0, topLeft.y);
    int const x1 = std::min(records->width - 1, bottomRight.x);
    int const y1 = std::min(records->height - 1, bottomRight.y);
    bool drawn = false;
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            std::map<int, World::VBOData>& blocks = records->cells[y * records->width + x];
            auto found = blocks.find(m);
            if (found == blocks.end() || found->second.numVerts <= 0 || found->second.buffer == 0) {
                continue;
            }
            World::VBOData& record = found->second;
            if (!drawn) {
                setUp();
                drawn = true;
            }
            record.vao.bind();
            glDrawArrays(GL_TRIANGLE_STRIP, 0, std::min(record.numVerts, limit));
            record.vao.unbind();
        }
    }
    if (drawn && textureOffAfter) {
        GL::setTextureEnabled(false);
        GL::setActiveTexture(0);
    }
}

} // namespace

void World::_drawGridMaterialFill(int m, GridCell& topLeftBlock, GridCell& bottomRightBlock, bool shaded) {
    Vostrel::SharedPtr<Vostrel::Texture> const fill =
        m >= 1 && mMaterialTextures.size() >= size_t(m) ? mMaterialTextures[size_t(m - 1)] : Vostrel::SharedPtr<Vostrel::Texture>();
    bool const shadedMaterial = m == MATERIAL_DIRT || m == MATERIAL_ROCK;
    bool const useTarget = shaded && _rockTargetUsable();
    drawBlocks(mFillVBOs, m, topLeftBlock, bottomRightBlock, kFillDrawLimit, true, [&]() {
        if (shadedMaterial) {
            if (useTarget) {
                // dirt: (vertex colour + 1 - target) x texture; rock: (vertex colour + target) x texture.
                bindUnit(0, mRockRTT);
                Combine::of(GL_ADD, GL_PREVIOUS, GL_SRC_COLOR, GL_TEXTURE,
                            m == MATERIAL_ROCK ? GL_SRC_COLOR : GL_ONE_MINUS_SRC_COLOR)
                    .apply();
                bindUnit(1, fill);
                restoreModulate();
            } else if (shaded) {
                // No render target: the fill texture as it is.
                unitOff(0);
                bindUnit(1, fill);
                Combine::replace(GL_TEXTURE).apply();
            } else {
                // The render-target pass: whatever environment is current.
                bindUnit(0, fill);
                bindUnit(1, fill);
            }
            if (shaded && m == MATERIAL_DIRT) {
                mDraw.mFillDrawn = true;
            }
        } else {
            bindUnit(0, fill);
            if (shaded) {
                restoreModulate();
            }
            unitOff(1);
        }
    });
    unitOff(1);
    GL::setActiveTexture(0);
    if (shaded) {
        resetUnits();
    }
}

void World::_drawGridMaterialOutline(int m, GridCell& topLeftBlock, GridCell& bottomRightBlock, bool shaded) {
    Vostrel::SharedPtr<Vostrel::Texture> const outline = m >= 0 && m < 4 ? mOutlineTextures[m] : Vostrel::SharedPtr<Vostrel::Texture>();
    bool const useTarget = shaded && _rockTargetUsable();
    drawBlocks(mEdgeVBOs, m, topLeftBlock, bottomRightBlock, kOutlineDrawLimit, false, [&]() {
        if (!shaded) {
            return;
        }
        if (m == MATERIAL_DIRT && useTarget) {
            bindUnit(0, mRockRTT);
            Combine tint = Combine::of(GL_ADD, GL_TEXTURE, GL_ONE_MINUS_SRC_COLOR, GL_CONSTANT, GL_SRC_COLOR);
            tint.setColour = true;
            Vostrel::Color const& c = mMaterialColor[MATERIAL_DIRT];
            tint.colour[0] = float(c.r) / 255.0f;
            tint.colour[1] = float(c.g) / 255.0f;
            tint.colour[2] = float(c.b) / 255.0f;
            tint.apply();
            bindUnit(1, outline);
            Combine::of(GL_MODULATE, GL_PREVIOUS, GL_SRC_COLOR, GL_TEXTURE, GL_SRC_COLOR).apply();
        } else {
            unitOff(0);
            bindUnit(1, outline);
            Combine::replace(GL_TEXTURE, GL_TEXTURE).apply();
        }
    });
    if (shaded) {
        resetUnits();
    }
}

void World::_drawGridSprites(Vostrel::SpriteBatch* batch) {
    if (!batch) {
        return;
    }
    int const layer = WORLD_LAYER_TOP_PARTICLES;
    // A dot whose texture is not loaded is skipped.
    auto textureAt = [](std::vector<Vostrel::SharedPtr<Vostrel::Texture>> const& list, int index) {
        return index >= 0 && size_t(index) < list.size() ? list[size_t(index)] : Vostrel::SharedPtr<Vostrel::Texture>();
    };
    for (auto const& entry : mAlgaeDots) {
        AlgaeDot const& dot = entry.second;
        if (Vostrel::SharedPtr<Vostrel::Texture> const texture = textureAt(mAlgaeTextures, dot.textureIndex)) {
            batch->drawQuad(layer, texture, dot.position, dot.angle, dot.size, Vostrel::Color::White,
                            Vostrel::VCBM_MODULATE);
        }
    }
    for (auto const& entry : mCoalDots) {
        CoalDot const& dot = entry.second;
        if (Vostrel::SharedPtr<Vostrel::Texture> const texture = textureAt(mCoalTextures, dot.textureIndex)) {
            batch->drawQuad(layer, texture, dot.position, dot.angle, dot.size, dot.color, Vostrel::VCBM_MODULATE);
        }
    }
    Vostrel::SharedPtr<Vostrel::Texture> const glow = textureAt(mEffectTextures, kCoalGlowEffectIndex);
    if (!glow) {
        return;
    }
    for (auto const& entry : mCoalDots) {
        CoalDot const& dot = entry.second;
        if (!dot.glow) {
            continue;
        }
        float const g = dot.glowTimer;
        int const a = 256 - int((0.85f + (g / 2.5f) * (0.95f - 0.85f)) * 256.0f);
        Vostrel::Color const colour = Vostrel::Color(255, 167, 0, a).lerp(Vostrel::Color(a, a, a, a), 0.9f);
        batch->drawQuad(layer, glow, Vector2(dot.position.x, dot.position.y - dot.size.y * 0.75f), dot.angle,
                        Vector2(3.0f * dot.size.x, 3.0f * dot.size.y), colour, Vostrel::VCBM_MODULATE);
    }
}

void World::recreateGraphicsContext() {
    _calcUVScaleFactor();
    if (mRockRTT) {
        mRockRTT->invalidate();
    }
    mTerrain._initializeMaterialVBOs();
    _setupRenderTextureBuffer();
    mTerrain.rebuildPolygonsForGrid();
    if (mFluidSim) {
        mFluidSim->recreateGraphicsContext();
    }
    mRockRTTDirty = true;
}

} // namespace Tumbel
