// A textured band of varying width along a polyline, drawn as one triangle strip: the
// stem of a plant, the stream of a wind generator, the wind's ribbons. Its texture and
// texture rectangle come from the sprite's current animation frame, its tint from the
// sprite's colour. The band is widest at a chosen fraction of its length and narrows
// towards both ends; an alpha profile split at the same fraction fades the vertices.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/Rect.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/Sprite.h"

#include <string>
#include <vector>

namespace Vostrel {
class SpriteBatch;
class Texture;
} // namespace Vostrel

namespace Tumbel {

class RibbonSprite : public Vostrel::Sprite {
public:
    // A sprite at (0, 0), size (10, 10), without texture: the owner loads its animations.
    RibbonSprite(std::string const& name, unsigned maxPoints, float minWidth, float maxWidth, float widthPeakPercent,
                 int layer);
    // A sprite showing the texture as the named animation, size (1, 1).
    RibbonSprite(std::string const& name, unsigned maxPoints, Vostrel::SharedPtr<Vostrel::Texture> texture,
                 float minWidth, float maxWidth, float widthPeakPercent, std::string const& animationName, int layer);
    ~RibbonSprite() override;

    void setMinWidth(float width) { mMinWidth = width; }
    void setMaxWidth(float width) { mMaxWidth = width; }
    float getMinWidth() const { return mMinWidth; }
    void setMinAlpha(float alpha) { mMinAlpha = alpha; }
    void setMaxAlpha(float alpha) { mMaxAlpha = alpha; }
    // Clamped to 0..1.
    void setWidthPeakPercent(float percent);
    // Only when end > start.
    void setUVStartAndEndPercentage(float start, float end);

    // False (nothing changes) when the list is full.
    bool addPoint(Vostrel::Vector2& point);
    // Stops at the first point that does not fit and returns false.
    bool addPointsFromVector(std::vector<Vostrel::Vector2>& points);
    void clearPointList() { mPointCount = 0; }
    // Replaces the last point; does nothing on an empty list.
    void setLastPointPosition(Vostrel::Vector2 position);
    std::vector<Vostrel::Vector2> getPointPositions() const;
    std::vector<Vostrel::Vector2> getCollisionShape() const { return mOutline; }
    std::vector<Vostrel::Vector2> getVertPositions() const;
    // Rebuilds the vertex data from the own points with an empty texture rectangle.
    void refreshRibbonData();

    void draw(Vostrel::SpriteBatch* batch) override;
    virtual void update(float dt);
    // Draws along the given points (count at most the maximum point count).
    void draw(Vostrel::SpriteBatch* batch, Vostrel::Vector2 const* points, unsigned count);
    void drawWithForcedAlpha(Vostrel::SpriteBatch* batch, Vostrel::Vector2 const* points, unsigned count, float alpha);

    unsigned getPointCount() const { return mPointCount; }
    unsigned getMaxPointCount() const { return mMaxPointCount; }
    unsigned getVertexCount() const { return mVertexCount; }
    Vostrel::Vector2 const* getVertexPositions() const { return mVertexPositions; }
    Vostrel::Vector2 const* getTextureCoordinates() const { return mTextureCoordinates; }
    Vostrel::Color const* getVertexColors() const { return mVertexColors; }

    float _getWidthForDistance(float distance, float length) const;
    float _getAlphaForDistance(float distance, float length) const;
    bool _updateRibbonDataForDraw(Vostrel::Vector2 const* points, unsigned count, Vostrel::Rect const& textureRect);

private:
    RibbonSprite(RibbonSprite const&) = delete;
    RibbonSprite& operator=(RibbonSprite const&) = delete;

    void _drawRibbon(Vostrel::SpriteBatch* batch, Vostrel::SharedPtr<Vostrel::Texture> const& texture,
                     Vostrel::Vector2 const* points, unsigned count, Vostrel::Rect const& textureRect);
    void _drawRibbonWithForcedAlpha(Vostrel::SpriteBatch* batch, Vostrel::SharedPtr<Vostrel::Texture> const& texture,
                                    Vostrel::Vector2 const* points, unsigned count, Vostrel::Rect const& textureRect,
                                    float alpha);
    void _setUp(float minWidth, float maxWidth, float widthPeakPercent, int layer);
    void _allocate();
    // The current frame's texture and texture rectangle; false when the sprite is hidden or
    // has no frame to show.
    bool _currentFrame(Vostrel::SharedPtr<Vostrel::Texture>& texture, Vostrel::Rect& textureRect) const;

    Vostrel::Vector2* mPoints = nullptr;
    unsigned mPointCount = 0;
    unsigned mMaxPointCount = 0;
    float mMinWidth = 0.0f;
    float mMaxWidth = 0.0f;
    float mMinAlpha = 1.0f;
    float mMaxAlpha = 1.0f;
    float mWidthPeakPercent = 0.0f;
    std::vector<Vostrel::Vector2> mOutline;
    unsigned mVertexCapacity = 0;
    unsigned mVertexCount = 0;
    Vostrel::Vector2* mVertexPositions = nullptr;
    Vostrel::Vector2* mTextureCoordinates = nullptr;
    float mVStart = 0.0f;
    float mVEnd = 1.0f;
    Vostrel::Color* mVertexColors = nullptr;
    std::vector<Vostrel::Color> mForcedColors;
};

} // namespace Tumbel
