#include "game/simulation/RibbonSprite.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/VostrelMath.h"
#include "Vostrel/graphics/SpriteAnimation.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/Texture.h"

#include <algorithm>
#include <cmath>

namespace Tumbel {

namespace {

using Vostrel::kHalfPi;
// The approximate length of a zero vector is not quite 0 (about 8e-20): a ribbon no longer
// than this, the threshold of the engine's own normalisation, counts as having no length.
constexpr float kMinLength = 1e-8f;

// Where a distance falls on a profile split at the peak fraction: true in the rising half,
// false in the falling one, with how far through that half it lies (0 to 1). A half
// without length (peak 0 or 1) and a ribbon without length report the far end of their
// half instead of dividing by zero.
bool profilePosition(float distance, float length, float peak, float& through) {
    through = 1.0f;
    if (!(length > kMinLength)) {
        return false;
    }
    if (distance / length <= peak) {
        float const rise = length * peak;
        if (rise > 0.0f) {
            through = distance / rise;
        }
        return true;
    }
    float const fall = length * (1.0f - peak);
    if (fall > 0.0f) {
        through = (distance - length * peak) / fall;
    }
    return false;
}

} // namespace

RibbonSprite::RibbonSprite(std::string const& name, unsigned maxPoints, float minWidth, float maxWidth,
                           float widthPeakPercent, int layer)
    : Vostrel::Sprite(name, Vostrel::Vector2(0.0f, 0.0f), 0.0f, Vostrel::Vector2(10.0f, 10.0f), 0),
      mMaxPointCount(maxPoints) {
    _setUp(minWidth, maxWidth, widthPeakPercent, layer);
}

RibbonSprite::RibbonSprite(std::string const& name, unsigned maxPoints, Vostrel::SharedPtr<Vostrel::Texture> texture,
                           float minWidth, float maxWidth, float widthPeakPercent, std::string const& animationName,
                           int layer)
    : Vostrel::Sprite(name, texture, Vostrel::Vector2(0.0f, 0.0f), Vostrel::Vector2(1.0f, 1.0f), 0.0f, animationName,
                      0),
      mMaxPointCount(maxPoints) {
    _setUp(minWidth, maxWidth, widthPeakPercent, layer);
}

void RibbonSprite::_setUp(float minWidth, float maxWidth, float widthPeakPercent, int layer) {
    // The base's last argument is the node's group id; the ribbon's layer is its draw layer.
    setLayer(layer);
    _allocate();
    setMinWidth(minWidth);
    setMaxWidth(maxWidth);
    setWidthPeakPercent(widthPeakPercent);
}

void RibbonSprite::_allocate() {
    mPoints = new Vostrel::Vector2[mMaxPointCount]();
    mVertexCapacity = 2 * (mMaxPointCount + 1);
    mVertexPositions = new Vostrel::Vector2[mVertexCapacity]();
    mTextureCoordinates = new Vostrel::Vector2[mVertexCapacity]();
    mVertexColors = new Vostrel::Color[mVertexCapacity];
    std::fill(mVertexColors, mVertexColors + mVertexCapacity, Vostrel::Color(0, 0, 0, 255));
    // The forced-alpha draw replaces the colours for one call; its array is made once here
    // so that drawing allocates nothing.
    mForcedColors.assign(mVertexCapacity, Vostrel::Color(0, 0, 0, 255));
}

RibbonSprite::~RibbonSprite() {
    delete[] mPoints;
    delete[] mVertexPositions;
    delete[] mTextureCoordinates;
    delete[] mVertexColors;
}

void RibbonSprite::setWidthPeakPercent(float percent) {
    mWidthPeakPercent = percent < 0.0f ? 0.0f : (percent > 1.0f ? 1.0f : percent);
}

void RibbonSprite::setUVStartAndEndPercentage(float start, float end) {
    if (end > start) {
        mVStart = start;
        mVEnd = end;
    }
}

bool RibbonSprite::addPoint(Vostrel::Vector2& point) {
    if (mPointCount >= mMaxPointCount) {
        return false;
    }
    mPoints[mPointCount++] = point;
    return true;
}

bool RibbonSprite::addPointsFromVector(std::vector<Vostrel::Vector2>& points) {
    for (Vostrel::Vector2& point : points) {
        if (!addPoint(point)) {
            return false;
        }
    }
    return true;
}

void RibbonSprite::setLastPointPosition(Vostrel::Vector2 position) {
    if (mPointCount > 0) {
        mPoints[mPointCount - 1] = position;
    }
}

std::vector<Vostrel::Vector2> RibbonSprite::getPointPositions() const {
    return std::vector<Vostrel::Vector2>(mPoints, mPoints + mPointCount);
}

std::vector<Vostrel::Vector2> RibbonSprite::getVertPositions() const {
    unsigned const count = std::min(mPointCount, mVertexCapacity);
    return std::vector<Vostrel::Vector2>(mVertexPositions, mVertexPositions + count);
}

void RibbonSprite::refreshRibbonData() {
    _updateRibbonDataForDraw(mPoints, mPointCount, Vostrel::Rect(0.0f, 0.0f, 0.0f, 0.0f));
}

void RibbonSprite::update(float dt) {
    Vostrel::Sprite::update(dt);
}


// Width rises from the minimum to the maximum at the peak, fast at first (sine), and falls
// back to the minimum at the end, slowly at first (one minus cosine).
float RibbonSprite::_getWidthForDistance(float distance, float length) const {
    float through;
    if (profilePosition(distance, length, mWidthPeakPercent, through)) {
        return mMinWidth + (mMaxWidth - mMinWidth) * std::sin(through * kHalfPi);
    }
    return mMaxWidth + (mMinWidth - mMaxWidth) * (1.0f - std::cos(through * kHalfPi));
}

// Alpha follows the same split, linear in each half.
float RibbonSprite::_getAlphaForDistance(float distance, float length) const {
    float through;
    if (profilePosition(distance, length, mWidthPeakPercent, through)) {
        return mMinAlpha + (mMaxAlpha - mMinAlpha) * through;
    }
    return mMaxAlpha + (mMinAlpha - mMaxAlpha) * through;
}

bool RibbonSprite::_updateRibbonDataForDraw(Vostrel::Vector2 const* points, unsigned count,
                                            Vostrel::Rect const& textureRect) {
    if (count < 2 || !points) {
        return false;
    }
    if (count > mMaxPointCount) {
        Vostrel::Logger::printf("Tumbel", 4, "RibbonSprite %s: %u points given, room for %u; not drawn\n",
                                getName(), count, mMaxPointCount);
        return false;
    }
    float length = 0.0f;
    for (unsigned k = 0; k + 1 < count; ++k) {
        length += (points[k + 1] - points[k]).fastLength();
    }
    // A ribbon whose points all coincide has no band to show (and its profiles no scale).
    if (!(length > kMinLength)) {
        return false;
    }

    mOutline.clear();
    float const x = textureRect.mPosition.x;
    float const y = textureRect.mPosition.y;
    float const w = textureRect.mSize.x;
    float const h = textureRect.mSize.y;
    float distance = 0.0f;
    Vostrel::Color color;
    for (unsigned i = 0; i < count; ++i) {
        Vostrel::Vector2 const& a = i + 1 < count ? points[i] : points[count - 2];
        Vostrel::Vector2 const& b = i + 1 < count ? points[i + 1] : points[count - 1];
        float width;
        float alpha;
        if (i == 0) {
            bool const peakAtStart = mWidthPeakPercent == 0.0f;
            width = peakAtStart ? mMaxWidth : mMinWidth;
            alpha = peakAtStart ? mMaxAlpha : mMinAlpha;
        } else {
            width = _getWidthForDistance(distance, length);
            alpha = _getAlphaForDistance(distance, length);
        }
        color = mTint * Vostrel::Color(alpha, alpha, alpha, alpha);

        Vostrel::Vector2 const back = (a - b).fastNormalisedCopy();
        Vostrel::Vector2 const side(-back.y, back.x);
        Vostrel::Vector2 const offset = side * (0.5f * width);
        unsigned const left = 2 * i + 1;
        unsigned const right = 2 * i + 2;
        mVertexPositions[left] = points[i] + offset;
        mVertexPositions[right] = points[i] - offset;
        mOutline.push_back(mVertexPositions[left]);

        // v runs over the frame's own rows, so a frame packed in an atlas keeps to its rectangle.
        float const t = static_cast<float>(i) / static_cast<float>(count - 1);
        float const v = y + (mVStart + t * (mVEnd - mVStart)) * h;
        mTextureCoordinates[left] = Vostrel::Vector2(x + w, v);
        mTextureCoordinates[right] = Vostrel::Vector2(x, v);
        mVertexColors[left] = color;
        mVertexColors[right] = color;

        distance += (b - a).fastLength();
    }
    // Up one side and back down the other: a closed polygon around the band.
    for (unsigned i = count; i-- > 0;) {
        mOutline.push_back(mVertexPositions[2 * i + 2]);
    }

    // The repeated end vertices give zero-area triangles, so strips chain in one batch.
    unsigned const last = 2 * count + 1;
    mVertexPositions[0] = mVertexPositions[1];
    mTextureCoordinates[0] = mTextureCoordinates[1];
    mVertexPositions[last] = mVertexPositions[last - 1];
    mTextureCoordinates[last] = mTextureCoordinates[last - 1];
    mVertexColors[0] = color;
    mVertexColors[last] = color;
    mVertexCount = 2 * count + 2;
    return true;
}

bool RibbonSprite::_currentFrame(Vostrel::SharedPtr<Vostrel::Texture>& texture, Vostrel::Rect& textureRect) const {
    if (!mVisible || !mCurrentAnimation) {
        return false;
    }
    Vostrel::SpriteAnimation const& animation = *mCurrentAnimation;
    if (animation.mFrames.empty()) {
        return false;
    }
    Vostrel::Vector2 position;
    float angle = 0.0f;
    Vostrel::Vector2 size;
    animation.projectCurrentFrame(getWorldPosition2D(), getWorldAngleZ(), getWorldScale2D(), position, angle, size,
                                  textureRect, mFlipped);
    texture = animation.getTexture();
    return true;
}

void RibbonSprite::draw(Vostrel::SpriteBatch* batch) {
    draw(batch, mPoints, mPointCount);
}

void RibbonSprite::draw(Vostrel::SpriteBatch* batch, Vostrel::Vector2 const* points, unsigned count) {
    Vostrel::SharedPtr<Vostrel::Texture> texture;
    Vostrel::Rect textureRect;
    if (!batch || !_currentFrame(texture, textureRect)) {
        return;
    }
    _drawRibbon(batch, texture, points, count, textureRect);
}

void RibbonSprite::drawWithForcedAlpha(Vostrel::SpriteBatch* batch, Vostrel::Vector2 const* points, unsigned count,
                                       float alpha) {
    Vostrel::SharedPtr<Vostrel::Texture> texture;
    Vostrel::Rect textureRect;
    if (!batch || !_currentFrame(texture, textureRect)) {
        return;
    }
    _drawRibbonWithForcedAlpha(batch, texture, points, count, textureRect, alpha);
}

void RibbonSprite::_drawRibbon(Vostrel::SpriteBatch* batch, Vostrel::SharedPtr<Vostrel::Texture> const& texture,
                               Vostrel::Vector2 const* points, unsigned count, Vostrel::Rect const& textureRect) {
    if (!_updateRibbonDataForDraw(points, count, textureRect)) {
        return;
    }
    batch->drawVerts(mLayer, texture, mVertexCount, false, mVertexPositions, mTextureCoordinates, mVertexColors,
                     Vostrel::VCBM_MODULATE);
}

void RibbonSprite::_drawRibbonWithForcedAlpha(Vostrel::SpriteBatch* batch,
                                              Vostrel::SharedPtr<Vostrel::Texture> const& texture,
                                              Vostrel::Vector2 const* points, unsigned count,
                                              Vostrel::Rect const& textureRect, float alpha) {
    if (!_updateRibbonDataForDraw(points, count, textureRect)) {
        return;
    }
    Vostrel::Color const color = mTint * Vostrel::Color(alpha, alpha, alpha, alpha);
    std::fill(mForcedColors.begin(), mForcedColors.begin() + mVertexCount, color);
    batch->drawVerts(mLayer, texture, mVertexCount, false, mVertexPositions, mTextureCoordinates,
                     mForcedColors.data(), Vostrel::VCBM_MODULATE);
}

} // namespace Tumbel
