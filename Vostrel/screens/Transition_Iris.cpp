/*
 * Closes a ring of square blades over the screen and opens it again. The blades' resting places
 * are computed once per setup or change of blade count; update then only moves one common angle
 * and one common scale, which draw applies to every blade. Angles are kept in degrees for the
 * common turn but in radians for the single blades, and draw brings them together.
 */
#include "Vostrel/screens/Transition_Iris.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/VectorTools.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/TextureManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Vostrel {

namespace {

// More blades than this add nothing to the picture.
int const kMaxBlades = 1024;

float limit(float x) {
    return std::min(std::max(x, 0.0f), 1.0f);
}

} // namespace

Transition_Iris::Transition_Iris()
    : mBladeCount(8), mCurrentAngle(0.0f), mMaxAngle(90.0f), mScaleStart(1.8f), mScaleEnd(1.0f),
      mCurrentScale(1.0f), mBladeColor(Color::White), mTextureRect(0.0f, 0.0f, 1.0f, 1.0f) {}

Transition_Iris::~Transition_Iris() {}

void Transition_Iris::_initBladeAnchors() {
    mBlades.clear();
    Vector2 const half = ScreenCoord::getScreenResolution() * 0.5f;
    // Half the screen's diagonal, so the ring of anchors passes through the screen's corners. On a
    // 320 by 480 screen the radius is about 288, and the first anchor lies at about (448, 240),
    // outside the right edge.
    float const radius = half.length();
    for (int i = 0; i < mBladeCount; ++i) {
        // The blades are spread evenly over a full turn: with 8 blades, neighbours are 45 degrees
        // apart. With no blades the loop does not run, so the division by the count is never
        // reached with zero.
        Vector2 const v =
            VectorTools::rotateVector(Vector2(radius, 0.0f), float(i) / float(mBladeCount) * 2.0f * kPi);
        Vector2 const anchor = half + v;
        mBlades.push_back(BladeInfo{anchor.x, anchor.y, std::atan2(v.y, v.x)});
    }
}

void Transition_Iris::setup(float duration) {
    _restartCover(duration);
    _initBladeAnchors();
}

void Transition_Iris::setup(float duration, PropertyList const& parameters) {
    Transition::setup(duration, parameters);
    if (Property const* count = parameters.getValueForKey(tk_irisBladeCount)) {
        int const asked = count->asInt();
        // A negative count becomes 0 and 2000 becomes 1024. The anchors depend on the count, so
        // they are rebuilt below.
        mBladeCount = std::min(std::max(asked, 0), kMaxBlades);
        if (mBladeCount != asked) {
            Logger::printf("Vostrel", 4, "Transition_Iris: %d blades taken as %d\n", asked, mBladeCount);
        }
        _initBladeAnchors();
    }
    if (Property const* texture = parameters.getValueForKey(tk_irisTextureName)) {
        mBladeTexture = TextureManager::getManager()->getTexture(texture->asString());
    }
    if (Property const* angle = parameters.getValueForKey(tk_irisMaxAngle)) {
        mMaxAngle = angle->asFloat();
    }
    mIn = _readFlag(parameters, tk_irisIn, mIn);
    mOut = _readFlag(parameters, tk_irisOut, mOut);
}

unsigned int Transition_Iris::update(float dt) {
    // A negative time step counts as zero, so the iris cannot run backwards.
    CoverStep const step = _advanceCover(std::min(std::max(dt, 0.0f), kMaxStep));
    switch (step.stage) {
    case CS_Covering: {
        float const c = limit(step.fraction);
        mCurrentAngle = c * mMaxAngle;
        // Turn and scale move together: halfway, with the default values, the angle is 45 degrees
        // and the scale 1.4.
        mCurrentScale = mScaleStart + (mScaleEnd - mScaleStart) * c;
        mCaptionColor = mCaptionColorStart.lerp(mCaptionColorEnd, c);
        break;
    }
    case CS_Covered:
        mCurrentAngle = mMaxAngle;
        mCurrentScale = mScaleEnd;
        mCaptionColor = mCaptionColorEnd;
        break;
    case CS_Uncovering: {
        float const d = limit(step.fraction);
        // Mirrors the covering stage, starting from the covered pose so there is no jump. A
        // quarter of the way, the default angle is 67.5 degrees and the scale 1.2.
        mCurrentAngle = mMaxAngle * (1.0f - d);
        mCurrentScale = mScaleEnd + (mScaleStart - mScaleEnd) * d;
        mCaptionColor = mCaptionColorEnd.lerp(mCaptionColorStart, d);
        break;
    }
    case CS_Finished:
        mCurrentAngle = 0.0f;
        mCurrentScale = mScaleStart;
        mCaptionColor = mCaptionColorStart;
        break;
    }
    return step.phase;
}

void Transition_Iris::draw() {
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch->start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
    _setScreenProjection();
    float const radius = (ScreenCoord::getScreenResolution() * 0.5f).length();
    float const side = radius * mCurrentScale;
    Vector2 const size(side, side);
    for (size_t k = 0; k < mBlades.size(); ++k) {
        BladeInfo const& blade = mBlades[k];
        float const a = blade.angle + mCurrentAngle * kPi / 180.0f;
        // The quad's centre is placed half a diagonal away from the anchor, in a direction that
        // turns with the blade. One corner of the square thus stays on the anchor as a pivot,
        // whatever the angle and scale.
        Vector2 const position = Vector2(blade.anchorX, blade.anchorY) +
                                 VectorTools::rotateVector(Vector2(side * 0.5f, side * 0.5f), a);
        if (mBladeTexture) {
            // A quarter turn maps a square onto itself, so the extra angle changes only how the
            // texture lies, not the area covered.
            mSpriteBatch->drawQuad(mBladeTexture, position, a + kPi * 0.5f, size, mTextureRect, mBladeColor);
        } else {
            // Each blade a shade lighter than the one before, so the blades stay apart.
            uint8_t const grey = static_cast<uint8_t>(128 + 16 * k);
            mSpriteBatch->drawQuadColored(position, a, size, Color(grey, grey, grey, 255));
        }
    }
    _drawFont();
    mSpriteBatch->flush();
}

} // namespace Vostrel
