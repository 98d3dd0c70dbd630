// Drawing of the fluids: every particle of a kind is written into the kind's region of
// one vertex array as a rimmed octagon or teardrop and drawn in one call per kind and
// pass. The GL buffers and the effect textures are made on the first draw, so the
// simulation itself runs without a GL context.
#include "Vostrel/core/Color.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PlatformManager.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/graphics/VertexArraysObject.h"
#include "game/settings/GameSettings.h"
#include "game/simulation/FluidRefraction.h"
#include "game/simulation/FluidSimulation.h"

namespace Tumbel {

namespace {

constexpr GLsizei kStride = static_cast<GLsizei>(sizeof(Vostrel::PositionTextureColorVert2D));

// A shape's ten vertices read as a strip give ten triangles: the six faces below and four
// without area (the doubled first and last vertices, and the two that join it to the next
// shape), which cost the renderer as much to set up and throw away as the faces to draw.
// Drawn as these triangles, each with its vertices in the order the strip gives them
// (every shape starts at an even place in the strip), the faces are the same, in the same
// order, so the picture is the same.
constexpr int kFaceIndices = 18;
constexpr GLushort kShapeFaces[kFaceIndices] = {2, 1, 3, 2, 3, 4, 4, 3, 5, 4, 5, 6, 6, 5, 7, 6, 7, 8};
static_assert(Tumbel::FluidParticleSet::VERTICES_PER_SHAPE == 10, "the faces index a ten-vertex shape");

// The byte offsets of a vertex's position, texture coordinates and colour.
constexpr uintptr_t kPositionOffset = 0;
constexpr uintptr_t kTexCoordOffset = 8;
constexpr uintptr_t kColorOffset = 16;

char const* const kEffectTexturePaths[FluidSimulation::NUM_EFFECT_TEXTURES] = {
    "/Tumbel/Textures/part_water_bubble_1.png", "/Tumbel/Textures/part_water_bubble_2.png",
    "/Tumbel/Textures/part_water_bubble_3.png", "/Tumbel/Textures/part_steam_1.png",
    "/Tumbel/Textures/part_steam_2.png",        "/Tumbel/Textures/part_steam_3.png",
    "/Tumbel/Textures/part_steam_4.png",        "/Tumbel/Textures/part_water_bubble_1.png",
    "/Tumbel/Textures/part_water_bubble_2.png", "/Tumbel/Textures/part_water_bubble_3.png",
    "/Tumbel/Textures/loop01.webp",             "/Tumbel/Textures/loop02.webp",
    "/Tumbel/Textures/part_acid_bubble_1.png",  "/Tumbel/Textures/part_acid_bubble_2.png",
    "/Tumbel/Textures/part_acid_dark_soft.png", "/Tumbel/Textures/part_acid_light_hard.png",
    "/Tumbel/Textures/part_water_bubble_1.png", "/Tumbel/Textures/part_water_bubble_2.png",
    "/Tumbel/Textures/part_water_bubble_3.png", "/Tumbel/Textures/part_acid_dark_soft.png",
    "/Tumbel/Textures/part_acid_light_hard.png"};

// The trail entry a teardrop's tail is drawn at: further back at the fixed frame rate
// and the default graphics level.
int trailStep() {
    Vostrel::PlatformManager const* platform = Vostrel::PlatformManager::getInstancePtr();
    bool const defaultLevel = platform && platform->mGraphicsLevel == 64;
    return (GameSettings::TargetFramerate != 0 || defaultLevel) ? 7 : 3;
}

} // namespace

void FluidSimulation::_initVertexBuffer() {
    Vostrel::GraphicsGL::setActiveTexture(0);
    GLint previous = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous);
    mVertexBuffer = 0;
    glGenBuffers(1, &mVertexBuffer);
    std::fill(mVertexArray.begin(), mVertexArray.end(), Vostrel::PositionTextureColorVert2D());
    for (int& count : mVertexCounts) {
        count = 0;
    }
    glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mVertexArray.size() * sizeof(mVertexArray[0])), nullptr,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previous));
    _initFaceBuffer();

    mVertexLayout.reset(new Vostrel::VertexArraysObject());
    Vostrel::VertexArraysObject& layout = *mVertexLayout;
    layout.mBuffer = mVertexBuffer;
    layout.mVertexArray.enabled = true;
    layout.mVertexArray.size = 2;
    layout.mVertexArray.type = GL_FLOAT;
    layout.mVertexArray.stride = kStride;
    layout.mVertexArray.pointer = reinterpret_cast<void const*>(kPositionOffset);
    layout.mTexCoordArray[0].enabled = true;
    layout.mTexCoordArray[0].size = 2;
    layout.mTexCoordArray[0].type = GL_FLOAT;
    layout.mTexCoordArray[0].stride = kStride;
    layout.mTexCoordArray[0].pointer = reinterpret_cast<void const*>(kTexCoordOffset);
    layout.mColorArray[0].enabled = true;
    layout.mColorArray[0].size = 4;
    layout.mColorArray[0].type = GL_UNSIGNED_BYTE;
    layout.mColorArray[0].stride = kStride;
    layout.mColorArray[0].pointer = reinterpret_cast<void const*>(kColorOffset);
}

void FluidSimulation::_initFaceBuffer() {
    // The indices are relative to the drawn kind's region; a region past 16-bit indices
    // is drawn as its strip.
    mFaceBuffer = 0;
    int const shapes = mRegionVertices / FluidParticleSet::VERTICES_PER_SHAPE;
    if (shapes <= 0 || mRegionVertices > 65536) {
        return;
    }
    std::vector<GLushort> faces(static_cast<size_t>(shapes) * kFaceIndices);
    for (int shape = 0; shape < shapes; ++shape) {
        for (int i = 0; i < kFaceIndices; ++i) {
            faces[static_cast<size_t>(shape * kFaceIndices + i)] =
                static_cast<GLushort>(shape * FluidParticleSet::VERTICES_PER_SHAPE + kShapeFaces[i]);
        }
    }
    GLint previous = 0;
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &previous);
    glGenBuffers(1, &mFaceBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mFaceBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(faces.size() * sizeof(faces[0])), faces.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(previous));
}

void FluidSimulation::_loadEffectTextures() {
    mEffectTextures.clear();
    Vostrel::TextureManager* manager = Vostrel::TextureManager::getManager();
    for (char const* path : kEffectTexturePaths) {
        mEffectTextures.push_back(manager ? manager->getTexture(path) : Vostrel::SharedPtr<Vostrel::Texture>());
    }
}

void FluidSimulation::_ensureGraphics() {
    if (mGraphicsReady) {
        return;
    }
    _initVertexBuffer();
    _loadEffectTextures();
    mGraphicsReady = true;
}

void FluidSimulation::recreateGraphicsContext() {
    // The old buffer name died with the old context; it is not deleted in the new one.
    _initVertexBuffer();
    if (mRefraction) {
        mRefraction->invalidate();
    }
    _loadEffectTextures();
    mGraphicsReady = true;
}

Vostrel::AABB FluidSimulation::_drawView(Vostrel::Vector2 cameraPosition, Vostrel::Vector2 cameraSize) {
    if (!(cameraSize.x > 0.0f && cameraSize.y > 0.0f)) {
        return Vostrel::AABB();
    }
    Vostrel::Vector2 const half = cameraSize * 0.52f;
    return Vostrel::AABB(cameraPosition - half, cameraPosition + half);
}

void FluidSimulation::_updateDrawBufferSubData(int kind, float extra, bool outline, bool teardrops,
                                               Vostrel::AABB const& view) {
    FluidParticleSet const& set = mFluids[static_cast<size_t>(kind)].mParticleSet;
    int& count = mVertexCounts[kind];
    if (set.mLiveCount == 0) {
        count = 0;
        return;
    }
    int const start = kind * mRegionVertices;
    Vostrel::PositionTextureColorVert2D* verts = mVertexArray.data();
    if (teardrops) {
        count = set.drawIntoVertBuffer(verts, start, mRegionVertices, extra, trailStep(), view);
    } else {
        TumbelConstants::FluidDescription const& d = mFluids[static_cast<size_t>(kind)].mDescription;
        count = set.drawIntoVertBufferNoTearDrop(verts, start, mRegionVertices, outline ? d.secondColor : d.color,
                                                 extra, view);
    }
    if (count == 0) {
        return;
    }
    // Only the kind's region changed since its last upload.
    GLint previous = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous);
    glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(start) * kStride, static_cast<GLsizeiptr>(count) * kStride,
                    verts + start);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previous));
}

void FluidSimulation::_drawDrawBuffer(int kind, bool mask) {
    int const count = mVertexCounts[kind];
    Vostrel::GraphicsGL::setBlending(true);
    Vostrel::GraphicsGL::setActiveTexture(0);
    Vostrel::GraphicsGL::setTextureEnabled(true);
    // The layout's bind and unbind give back every array they change: nothing to draw,
    // nothing to bind.
    if (count == 0) {
        return;
    }
    // The arrays start at the kind's region, where its faces' indices count from.
    Vostrel::VertexArraysObject& layout = *mVertexLayout;
    uintptr_t const region = static_cast<uintptr_t>(kind) * static_cast<uintptr_t>(mRegionVertices) * kStride;
    layout.mVertexArray.pointer = reinterpret_cast<void const*>(region + kPositionOffset);
    layout.mTexCoordArray[0].pointer = reinterpret_cast<void const*>(region + kTexCoordOffset);
    layout.mColorArray[0].pointer = reinterpret_cast<void const*>(region + kColorOffset);
    layout.bind();
    TumbelConstants::FluidDescription const& d = mFluids[static_cast<size_t>(kind)].mDescription;
    Vostrel::SharedPtr<Vostrel::Texture> const& texture = mask ? d.texture3 : d.texture1;
    Vostrel::GraphicsGL::bindTexture(texture ? texture->getTextureName() : 0u);
    Vostrel::GraphicsGL::setTextureEnvironmentMode(Vostrel::VCBM_MODULATE);
    if (mFaceBuffer != 0) {
        GLint previous = 0;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &previous);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mFaceBuffer);
        glDrawElements(GL_TRIANGLES, count / FluidParticleSet::VERTICES_PER_SHAPE * kFaceIndices, GL_UNSIGNED_SHORT,
                       nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(previous));
    } else {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, count);
    }
    layout.unbind();
}

void FluidSimulation::_drawEffects(Vostrel::SpriteBatch& batch, Vostrel::ParticleSet* first,
                                   Vostrel::ParticleSet* second) {
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (!first && !second) {
        return;
    }
    batch.start(Vostrel::SpriteBatch::BM_OPTIMAL);
    for (Vostrel::ParticleSet* set : {first, second}) {
        if (set) {
            set->drawParticles(batch, mEffectTextures, Vostrel::Color::White, 0);
        }
    }
    batch.flush();
}

void FluidSimulation::_drawKinds(int const* kinds, int count, bool teardrops, Vostrel::AABB const& view) {
    _ensureGraphics();
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Every rim first, then every fill on top.
    for (int i = 0; i < count; ++i) {
        _updateDrawBufferSubData(kinds[i], mFluids[static_cast<size_t>(kinds[i])].mDescription.outlineGrowth, true,
                                 teardrops, view);
        _drawDrawBuffer(kinds[i]);
    }
    for (int i = 0; i < count; ++i) {
        _updateDrawBufferSubData(kinds[i], 0.0f, false, teardrops, view);
        _drawDrawBuffer(kinds[i]);
    }
}

void FluidSimulation::draw(Vostrel::SpriteBatch& batch, Vostrel::Vector2 cameraPosition,
                           Vostrel::Vector2 cameraSize) {
    int const kinds[3] = {TumbelConstants::FLUID_WATER, TumbelConstants::FLUID_STEAM,
                          TumbelConstants::FLUID_ACIDWATER};
    if (!FluidRefraction::isWanted() || !_drawRefracted(batch, cameraPosition, cameraSize, kinds, 3)) {
        _drawKinds(kinds, 3, true, _drawView(cameraPosition, cameraSize));
    }
    _drawEffects(batch, mMistSet, mAcidHazeSet);
}

void FluidSimulation::drawClouds(Vostrel::SpriteBatch& batch, Vostrel::Vector2 cameraPosition,
                                 Vostrel::Vector2 cameraSize) {
    int const kinds[2] = {TumbelConstants::FLUID_CLOUD, TumbelConstants::FLUID_CLOUDWATER};
    _drawKinds(kinds, 2, false, _drawView(cameraPosition, cameraSize));
    _drawEffects(batch, mCloudPuffSet, nullptr);
}

void FluidSimulation::drawDebug(Vostrel::SpriteBatch& batch, Vostrel::Vector2 /*cameraPosition*/,
                                Vostrel::Vector2 /*cameraSize*/) {
    if (mDebugPoints.empty()) {
        return;
    }
    batch.start();
    for (Vostrel::Vector2 const& point : mDebugPoints) {
        batch.drawLineColored(1000, Vostrel::Vector2::Zero, point, 0.35f, Vostrel::Color::Purple);
    }
    batch.flush();
}

} // namespace Tumbel
