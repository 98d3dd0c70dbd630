// One frame of the level in its fixed order. The depth buffer keeps the order: the
// terrain is drawn first and nearest of the early groups, so the full-screen background
// drawn after it, further away, only fills what the terrain left open; every later group
// sits a little nearer than the one before.
#include "game/world/World.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/ParticleEmitter.h"
#include "Vostrel/graphics/ParticleSet.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "game/objects/InteractiveObject.h"
#include "game/simulation/FluidSimulation.h"

#include <GLES/gl.h>

namespace Tumbel {

using namespace TumbelConstants;
using Vostrel::SpriteBatch;
using Vostrel::Vector2;
namespace GL = Vostrel::GraphicsGL;

namespace {

constexpr int kPartTerrain = 1;
constexpr int kPartFluids = 2;
constexpr int kPartObjects = 4;
constexpr int kDrawLayers = 3;

void drawSet(SpriteBatch& batch, Vostrel::ParticleSet* set,
             std::vector<Vostrel::SharedPtr<Vostrel::Texture>> const& textures, int layer) {
    if (set) {
        set->drawParticles(batch, textures, Vostrel::Color::White, layer);
    }
}

// The level's background, fixed to the camera: at the centre and half a unit right of it,
// and outside space half a unit left of it too.
void drawCameraBackground(World const& world, SpriteBatch& batch, Vector2 centre, Vector2 size) {
    if (world.mBGTexture) {
        Vostrel::Rect const r = world.mBGTexture->getTextureRect();
        float const s = world.mDraw.mWaterBGScale;
        float const k = world.mSpaceEnvironment ? 0.5f : 0.25f;
        float const h = r.mSize.y;
        float const hu = size.x * k * s * h;
        float const hv = size.y * -0.5f * s * h;
        Vostrel::Rect const uv(r.mPosition.x + r.mSize.x * 0.5f - hu, r.mPosition.y + h * 0.5f - hv,
                               2.0f * hu, 2.0f * hv);
        batch.drawQuad(WORLD_LAYER_BG, world.mBGTexture, centre, 0.0f, size, uv, Vostrel::Color::White,
                       Vostrel::VCBM_MODULATE);
        batch.drawQuad(WORLD_LAYER_BG, world.mBGTexture, centre + Vector2(0.5f, 0.0f), 0.0f, size, uv,
                       Vostrel::Color::White, Vostrel::VCBM_MODULATE);
        if (!world.mSpaceEnvironment) {
            batch.drawQuad(WORLD_LAYER_BG, world.mBGTexture, centre - Vector2(0.5f, 0.0f), 0.0f, size, uv,
                           Vostrel::Color::White, Vostrel::VCBM_MODULATE);
        }
    }
}

// The backgrounds of the objects keep accepts, a batch per draw layer.
template <class Keep>
void drawObjectBackgrounds(std::vector<InteractiveObject*> const& objects, SpriteBatch* batch, Keep keep) {
    for (int layer = 0; layer < kDrawLayers; ++layer) {
        batch->start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
        for (InteractiveObject* object : objects) {
            if (object && keep(*object)) {
                object->drawBackground(batch, layer);
            }
        }
        batch->flush();
    }
}

// The objects, a matrix push per draw layer, each object a little nearer.
void drawObjectLayers(std::vector<InteractiveObject*> const& objects, SpriteBatch* batch) {
    GL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (int layer = 0; layer < kDrawLayers; ++layer) {
        glTranslatef(0.0f, 0.0f, 0.1f);
        glPushMatrix();
        batch->start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
        for (InteractiveObject* object : objects) {
            glTranslatef(0.0f, 0.0f, 0.00001f);
            if (object) {
                object->draw(batch, layer);
            }
        }
        batch->flush();
        glPopMatrix();
    }
}

// The top particle sets and the ambient emitter.
void drawTopParticles(World const& world, SpriteBatch* batch) {
    batch->start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
    for (Vostrel::ParticleSet* set : {world.mEffects.mAcidSmokeParticles, world.mEffects.mWindEffectParticles,
                                      world.mEffects.mTopParticles, world.mEffects.mCloudEffectParticles}) {
        drawSet(*batch, set, world.mEffectTextures, WORLD_LAYER_TOP_PARTICLES);
    }
    if (world.mEffects.mAmbientEmitter && world.mEffects.mAmbientEmitter->mActive) {
        world.mEffects.mAmbientEmitter->draw(batch);
    }
    batch->flush();
}

} // namespace

void World::draw(SpriteBatch* batch, Vector2 centre, Vector2 /*extra*/, Vector2 size, int parts) {
    mDraw.mFillDrawn = false;
    // A world whose level did not load has nothing to draw.
    if (!batch || !mGrid) {
        return;
    }
    // 1. The rock target, once after construction and after a lost context.
    if (mRockRTTDirty) {
        _renderRockRTT();
        mRockRTTDirty = false;
        SpriteBatch::setCameraProjectionMatrix(centre, size);
    }

    // 2.
    batch->flush();
    glPushMatrix();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glTranslatef(0.0f, 0.0f, -0.6f);

    // 3. Terrain.
    if (parts & kPartTerrain) {
        batch->start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
        _drawGrid(batch, centre, size);
        batch->flush();
    }
    GL::checkForError();

    // 4. The background, fixed to the camera, behind the terrain.
    glTranslatef(0.0f, 0.0f, -0.2f);
    batch->start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
    drawCameraBackground(*this, *batch, centre, size);
    batch->flush();

    // 5. Object backgrounds; wind decay zones show theirs only in the editor.
    glTranslatef(0.0f, 0.0f, 0.05f);
    if (parts & kPartObjects) {
        drawObjectBackgrounds(mObjects, batch, [this](InteractiveObject const& object) {
            return object.mType != IO_TYPE_WINDDECAYZONE || mEditorMode;
        });
    }

    // 6. Dig particles.
    if (mEffects.mDigParticles) {
        glTranslatef(0.0f, 0.0f, 0.03f);
        batch->start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
        drawSet(*batch, mEffects.mDigParticles, mEffectTextures, WORLD_LAYER_MIST_PARTICLES);
        batch->flush();
    }

    // 7. Fluids.
    glTranslatef(0.0f, 0.0f, 0.05f);
    if ((parts & kPartFluids) && mFluidSim) {
        mFluidSim->draw(*batch, centre, size);
    }

    // 8. Plant backgrounds, in every world.
    drawObjectBackgrounds(mObjects, batch,
                          [](InteractiveObject const& object) { return object.mType == IO_TYPE_PLANT; });

    // 9. Algae and coal dots.
    glTranslatef(0.0f, 0.0f, 0.1f);
    GL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    batch->start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
    _drawGridSprites(batch);
    batch->flush();

    // 10. Effect particles.
    glTranslatef(0.0f, 0.0f, 0.01f);
    batch->start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
    drawSet(*batch, mEffects.mEffectParticles, mEffectTextures, WORLD_LAYER_PARTICLES);
    batch->flush();

    // 11. Objects, a matrix push per draw layer, each object a little nearer.
    glTranslatef(0.0f, 0.0f, 0.05f);
    if (parts & kPartObjects) {
        drawObjectLayers(mObjects, batch);
    }

    // 12. Wind.
    glTranslatef(0.0f, 0.0f, 0.05f);
    _drawWindSimulation(batch, centre, size);

    // 13. Clouds.
    glTranslatef(0.0f, 0.0f, 0.05f);
    if ((parts & kPartFluids) && mFluidSim) {
        mFluidSim->drawClouds(*batch, centre, size);
    }

    // 14. The top particle sets and the ambient emitter.
    drawTopParticles(*this, batch);

    // 15.
    batch->start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
    mCloudTracker.draw(batch);
    batch->flush();

    // 16.
    glDisable(GL_DEPTH_TEST);
    glPopMatrix();

    // 17.
    if ((parts & kPartFluids) && mFluidSim) {
        mFluidSim->drawDebug(*batch, centre, size);
    }

    // 18. Started again for the caller.
    batch->start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
}

void World::_drawWaterBG(void* record) {
    DrawBackgroundParameters const* p = static_cast<DrawBackgroundParameters const*>(record);
    if (!p || !p->batch) {
        return;
    }
    SpriteBatch* batch = p->batch;
    Vector2 const& c = p->centre;
    Vector2 const& z = p->size;
    if (mDraw.mBGTextureBright) {
        Vostrel::Rect const r = mDraw.mBGTextureBright->getTextureRect();
        float const s = mDraw.mWaterBGScale;
        float const w = r.mSize.x;
        float const hu = z.x * 0.5f * s * w;
        float const hv = z.y * -0.5f * s * w;
        Vostrel::Rect const uv(r.mPosition.x + w * 0.5f - hu + c.x * 0.7f * s * w,
                               r.mPosition.y + r.mSize.y * 0.5f - hv + c.y * -0.7f * s * w, 2.0f * hu, 2.0f * hv);
        batch->drawQuad(WORLD_LAYER_BG, mDraw.mBGTextureBright, c, 0.0f, z, uv, Vostrel::Color::White,
                        Vostrel::VCBM_MODULATE);
    }
    for (int layer = 0; layer < kDrawLayers; ++layer) {
        for (InteractiveObject* object : mObjects) {
            if (object && object->mType != IO_TYPE_WINDDECAYZONE) {
                object->drawBackground(batch, layer);
            }
        }
    }
}

void World::_installFluidDrawHandlers() {
    if (!mFluidSim) {
        return;
    }
    mFluidSim->setDrawBackgroundCallback(Vostrel::CreateMemberCallbackPtr(*this, &World::_drawWaterBG));
    mFluidSim->setDrawRefractionColorCallback(
        Vostrel::CreateMemberCallbackPtr(*this, &World::_drawFluidRefractionColor));
    mFluidSim->setDrawRefractionAlphaCallback(
        Vostrel::CreateMemberCallbackPtr(*this, &World::_drawFluidRefractionAlpha));
}

} // namespace Tumbel
