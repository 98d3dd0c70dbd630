// Drawing a star: its background sprites and teleport vortex through the batch, then the
// fill sprite with the fill texture laid over it on a second texture unit (the fill
// level decides how much of the sprite it covers), then its overlay and emotion sprites.
// The fill needs the second unit, so those quads go straight to GL through the state
// cache, after the batch was flushed so that the order stays.
#include "Vostrel/core/VectorTools.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/PositionTwoTextureColorVert.h"
#include "Vostrel/graphics/Sprite.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "game/objects/StarSeed.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>

namespace Tumbel {

using Vostrel::Color;
using Vostrel::PositionTwoTextureColorVert;
using Vostrel::Rect;
using Vostrel::Sprite;
using Vostrel::Vector2;

namespace {

using Vostrel::kPi;
constexpr int kQuadVertices = 6;

// The current frame of a sprite as a six-vertex strip (empty triangles at both ends):
// positions and frame texture coordinates; the fill coordinates stay for the caller.
// False when the sprite shows nothing.
bool frameQuad(Sprite const& sprite, Color const& color, PositionTwoTextureColorVert* out, unsigned& texture) {
    auto animation = sprite.getCurrentAnimation();
    if (!animation || !animation->getTexture()) {
        return false;
    }
    Vector2 const scale = sprite.getWorldScale2D();
    Vector2 centre;
    Vector2 size;
    float angle = 0.0f;
    Rect uv;
    animation->projectCurrentFrame(sprite.getWorldPosition2D(), sprite.getWorldAngleZ(), Vector2(scale.x, -scale.y),
                                   centre, angle, size, uv, sprite.isFlipped());
    float const w = size.x * 0.5f;
    float const h = size.y * 0.5f;
    float const x = uv.mPosition.x;
    float const y = uv.mPosition.y;
    float const uw = uv.mSize.x;
    float const vh = uv.mSize.y;
    struct Corner {
        float dx, dy, u, v;
    };
    Corner const corners[kQuadVertices] = {
        {-w, h, x, y}, {-w, h, x, y}, {-w, -h, x, y + vh}, {w, h, x + uw, y}, {w, -h, x + uw, y + vh},
        {w, -h, x + uw, y + vh},
    };
    for (int i = 0; i < kQuadVertices; ++i) {
        Vector2 const p = centre + Vostrel::VectorTools::rotateVector(Vector2(corners[i].dx, corners[i].dy), angle);
        out[i] = PositionTwoTextureColorVert(p, Vector2(corners[i].u, corners[i].v), Vector2(), color);
    }
    texture = animation->getTexture()->getTextureName();
    return true;
}

void pointArrays(PositionTwoTextureColorVert const* verts) {
    glVertexPointer(2, GL_FLOAT, sizeof(PositionTwoTextureColorVert), &verts[0].x);
    Vostrel::GraphicsGL::enableVertexClientState();
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(PositionTwoTextureColorVert), &verts[0].r);
    Vostrel::GraphicsGL::enableColorClientState();
}

void useUnit0(unsigned texture, PositionTwoTextureColorVert const* verts) {
    namespace GL = Vostrel::GraphicsGL;
    GL::setActiveTexture(0);
    GL::setTextureEnabled(true);
    GL::bindTexture(texture);
    GL::setTextureEnvironmentMode(Vostrel::VCBM_MODULATE);
    glTexCoordPointer(2, GL_FLOAT, sizeof(PositionTwoTextureColorVert), &verts[0].u0);
    GL::enableTextureClientState();
}

} // namespace

void StarSeed::draw(Vostrel::SpriteBatch* batch, int layer, bool, float) {
    if (!mVisible) {
        return;
    }
    _drawBGSprites(batch);
    if (layer != DL_FRONT) {
        return;
    }
    bool blendEnabled = false;
    unsigned blendSrc = 0;
    unsigned blendDst = 0;
    Vostrel::GraphicsGL::getAlphaBlending(blendEnabled, blendSrc, blendDst);
    Vostrel::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    _drawFill();
    if (mSeedState == SEED_IDLE || mSeedState == SEED_WAITING || mSeedState == SEED_ENTERING) {
        _drawOverlayAndEmotions();
    }
    Vostrel::GraphicsGL::setAlphaBlending(blendEnabled, blendSrc, blendDst);
}

void StarSeed::_drawBGSprites(Vostrel::SpriteBatch* batch) {
    if (!batch) {
        return;
    }
    int const backgroundCount = std::min(mFillSpriteIndex, static_cast<int>(mMainSprites.size()));
    for (int i = 0; i < backgroundCount; ++i) {
        mMainSprites[static_cast<size_t>(i)].mSprite->draw(batch);
    }
    Sprite* vortex = mVortexSpriteIndex >= 0 ? getMainSprite(mVortexSpriteIndex) : nullptr;
    TeleportWaypoint const* next = getNextTeleport();
    if (vortex && next && next->moveTime <= 0.0f) {
        float const window = std::min(mWaypoints[static_cast<size_t>(mWaypointIndex)].waitTime, TELEPORT_VORTEX_TIME);
        if (mTeleportRemaining >= 0.0f && mTeleportRemaining < window) {
            float const k = mTeleportRemaining / window;
            Vector2 const worldScale = getWorldScale2D();
            Vector2 const offset = next->position - getWorldPosition2D();
            vortex->setLocalScale2D(mVortexRestScale * (1.0f - k));
            vortex->setLocalPosition2D(Vector2(worldScale.x != 0.0f ? offset.x / worldScale.x : 0.0f,
                                               worldScale.y != 0.0f ? offset.y / worldScale.y : 0.0f));
            vortex->setLocalAngleZ(k * TELEPORT_VORTEX_ROTATE * kPi / 180.0f);
            vortex->draw(batch);
        }
    }
    batch->flush();
    batch->start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
}

void StarSeed::_drawFill() {
    Sprite* fill = _roleSprite(mFillSpriteIndex);
    PositionTwoTextureColorVert verts[kQuadVertices];
    unsigned frameTexture = 0;
    if (!fill || !mFillTexture || !frameQuad(*fill, mColor, verts, frameTexture)) {
        return;
    }
    float const ratio = mHatchNumber > 0 ? static_cast<float>(mAbsorbedCount) / static_cast<float>(mHatchNumber) : 0.0f;
    float target = 0.0f;
    if (mSeedState == SEED_FULL) {
        // The level of a full star: the fill covers the whole sprite while it fades.
        target = 0.0f;
    } else if (mFillDirection == FILL_DOWN) {
        target = 1.0f - ratio;
    } else {
        target = ratio - 1.0f;
    }
    mDisplayedFillLevel += (target - mDisplayedFillLevel) * 0.5f;
    // The first three vertices are on the -w side, the +h side at 0, 1 and 3.
    for (int i = 0; i < kQuadVertices; ++i) {
        bool const plusW = i >= 3;
        bool const plusH = i == 0 || i == 1 || i == 3;
        verts[i].u1 = plusW ? mFillScroll + 1.0f : mFillScroll;
        verts[i].v1 = plusH ? mDisplayedFillLevel : mDisplayedFillLevel + 1.0f;
    }

    namespace GL = Vostrel::GraphicsGL;
    pointArrays(verts);
    useUnit0(frameTexture, verts);
    GL::setActiveTexture(1);
    GL::setTextureEnabled(true);
    GL::bindTexture(mFillTexture->getTextureName());
    GL::setTextureEnvironmentMode(Vostrel::VCBM_INTERPOLATE_PREVIOUS);
    glTexCoordPointer(2, GL_FLOAT, sizeof(PositionTwoTextureColorVert), &verts[0].u1);
    GL::enableTextureClientState();
    glDrawArrays(GL_TRIANGLE_STRIP, 0, kQuadVertices);
    // Unit 1 goes back to its resting state: off, plain modulation, no coordinate array.
    GL::setTextureEnvironmentMode(Vostrel::VCBM_MODULATE);
    GL::disableTextureClientState();
    GL::setTextureEnabled(false);
    GL::setActiveTexture(0);
}

void StarSeed::_drawOverlayAndEmotions() {
    int const order[] = {mOverlaySpriteIndex, kEmotionSpriteB, kEmotionSpriteA};
    for (int index : order) {
        Sprite* sprite = _roleSprite(index);
        if (!sprite || (index != mOverlaySpriteIndex && static_cast<int>(mMainSprites.size()) < kRoleSpriteCount)) {
            continue;
        }
        PositionTwoTextureColorVert verts[kQuadVertices];
        unsigned texture = 0;
        if (!frameQuad(*sprite, mColor, verts, texture)) {
            continue;
        }
        pointArrays(verts);
        useUnit0(texture, verts);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, kQuadVertices);
    }
}

} // namespace Tumbel
