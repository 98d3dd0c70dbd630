#include "game/simulation/RibbonSprite.h"

// Interface placeholder: the ribbon's drawing lands with its own change.

namespace Tumbel {

RibbonSprite::RibbonSprite(std::string const& name, unsigned maxPoints, float minWidth, float maxWidth,
                           float widthPeakPercent, int layer)
    : Vostrel::Sprite(name, Vostrel::Vector2(0.0f, 0.0f), 0.0f, Vostrel::Vector2(10.0f, 10.0f), layer),
      mMaxPointCount(maxPoints), mMinWidth(minWidth), mMaxWidth(maxWidth) {
    setWidthPeakPercent(widthPeakPercent);
}

RibbonSprite::RibbonSprite(std::string const& name, unsigned maxPoints, Vostrel::SharedPtr<Vostrel::Texture> texture,
                           float minWidth, float maxWidth, float widthPeakPercent, std::string const& animationName,
                           int layer)
    : Vostrel::Sprite(name, texture, Vostrel::Vector2(0.0f, 0.0f), Vostrel::Vector2(1.0f, 1.0f), 0.0f, animationName,
                      layer),
      mMaxPointCount(maxPoints), mMinWidth(minWidth), mMaxWidth(maxWidth) {
    setWidthPeakPercent(widthPeakPercent);
}

RibbonSprite::~RibbonSprite() {}

void RibbonSprite::setWidthPeakPercent(float percent) {
    mWidthPeakPercent = percent < 0.0f ? 0.0f : (percent > 1.0f ? 1.0f : percent);
}
void RibbonSprite::setUVStartAndEndPercentage(float, float) {}
bool RibbonSprite::addPoint(Vostrel::Vector2&) { return false; }
bool RibbonSprite::addPointsFromVector(std::vector<Vostrel::Vector2>&) { return false; }
void RibbonSprite::setLastPointPosition(Vostrel::Vector2) {}
std::vector<Vostrel::Vector2> RibbonSprite::getPointPositions() const { return {}; }
std::vector<Vostrel::Vector2> RibbonSprite::getVertPositions() const { return {}; }
void RibbonSprite::refreshRibbonData() {}
void RibbonSprite::draw(Vostrel::SpriteBatch*) {}
void RibbonSprite::update(float dt) { Vostrel::Sprite::update(dt); }
void RibbonSprite::draw(Vostrel::SpriteBatch*, Vostrel::Vector2 const*, unsigned) {}
void RibbonSprite::drawWithForcedAlpha(Vostrel::SpriteBatch*, Vostrel::Vector2 const*, unsigned, float) {}
float RibbonSprite::_getWidthForDistance(float, float) const { return mMinWidth; }
float RibbonSprite::_getAlphaForDistance(float, float) const { return mMinAlpha; }
bool RibbonSprite::_updateRibbonDataForDraw(Vostrel::Vector2 const*, unsigned, Vostrel::Rect const&) { return false; }
void RibbonSprite::_drawRibbon(Vostrel::SpriteBatch*, Vostrel::SharedPtr<Vostrel::Texture> const&,
                               Vostrel::Vector2 const*, unsigned, Vostrel::Rect const&) {}
void RibbonSprite::_drawRibbonWithForcedAlpha(Vostrel::SpriteBatch*, Vostrel::SharedPtr<Vostrel::Texture> const&,
                                              Vostrel::Vector2 const*, unsigned, Vostrel::Rect const&, float) {}

} // namespace Tumbel
