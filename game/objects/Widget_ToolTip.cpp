/*
 * Sizes a label to its text, centres its box above an arrow point and draws box, arrow and text.
 * setText and setArrowPosition each change one input, size or arrow point, and then call
 * _updatePosition, which first fits the box between the screen margins and then the arrow to the
 * box. draw reads the results, so both setters may come in either order.
 */
#include "game/objects/Widget_ToolTip.h"

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/BitmapFont.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/TextureManager.h"

namespace Tumbel {

using Vostrel::Vector2;

Widget_ToolTip::Widget_ToolTip(int id, std::string const& text, Vostrel::Color const& fill)
    : Vostrel::Widget_Label(id, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f)), mFillColor(fill) {
    init();
    mFillTexture = Vostrel::TextureManager::getManager()->getTexture("/Tumbel/Textures/white.png");
    setFont("outlined");
    mTextColor = Vostrel::Color(255, 255, 255, 255);
    setText(text);
}

Widget_ToolTip::~Widget_ToolTip() {
    mFillTexture = Vostrel::SharedPtr<Vostrel::Texture>();
}

void Widget_ToolTip::setText(std::string const& text) {
    // Without a font there is nothing to measure and the size stays as it was; the constructor
    // therefore sets the font before the text.
    if (Vostrel::BitmapFont* font = getFont()) {
        setBaseSize(font->measureString(text, 1.0f) * mTextScale);
    }
    Widget_Label::setText(text);
    _updatePosition();
}

void Widget_ToolTip::setArrowPosition(Vector2 const& anchor) {
    mArrowPoint = Vector2(anchor.x + mToolTipOffset.x, anchor.y - mArrowHeight + mToolTipOffset.y);
    _updatePosition();
}

void Widget_ToolTip::_updatePosition() {
    Vector2 const size = getSize();
    float const hw = (size.x + mBoxPadding.x) / 2.0f;
    float const hh = (size.y + mBoxPadding.y) / 2.0f;
    float x = mArrowPoint.x;
    // Puts the box's lower edge on the arrow's base. For an arrow point at y 190 and a box 20
    // high, y is 190 - 10 - 10 = 170, so the box spans 160 to 180 and the arrow 180 to 190.
    float const y = mArrowPoint.y - hh + mArrowBaseOffset;
    float const left = Vostrel::ScreenCoord::toScreen(Vostrel::ScreenCoord(0.0f, 0.0f)).x + kScreenMargin;
    float const right = Vostrel::ScreenCoord::toScreen(Vostrel::ScreenCoord(1.0f, 0.0f)).x - kScreenMargin;
    if (2.0f * hw > right - left) {
        x = left + (right - left) / 2.0f;
        setBaseSize(Vector2(right - left, size.y));
    } else if (x + hw > right) {
        x = right - hw;
    } else if (x - hw < left) {
        x = left + hw;
    }
    // The arrow's base stays inside the box's sides.
    float const q = mArrowHalfWidth / 2.0f;
    // The clamped x replaces the stored point, so getArrowPoint returns it. With the box's right
    // side at 790 the limit is 790 - 5 - 10 = 775.
    if (mArrowPoint.x + q > x + hw - kArrowMargin) {
        mArrowPoint.x = x + hw - q - kArrowMargin;
    }
    if (mArrowPoint.x - q < x - hw + kArrowMargin) {
        mArrowPoint.x = x - hw + q + kArrowMargin;
    }
    setLocalPosition2D(Vector2(x, y));
}

void Widget_ToolTip::draw(Vostrel::SpriteBatch* batch) {
    if (!batch) {
        return;
    }
    // The fill goes first so that the text, drawn last, lies on top of it.
    batch->drawQuad(mFillTexture, getLocalPosition2D(), 0.0f, getSize() + mBoxPadding, mFillColor,
                    Vostrel::VCBM_MODULATE);
    float const base = mArrowPoint.y + mArrowBaseOffset;
    Vector2 const corners[3] = {Vector2(mArrowPoint.x - mArrowHalfWidth, base),
                                Vector2(mArrowPoint.x + mArrowHalfWidth, base),
                                Vector2(mArrowPoint.x, base + mArrowHeight)};
    Vector2 const uvs[3] = {Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(0.5f, 1.0f)};
    Vostrel::Color const colors[3] = {mFillColor, mFillColor, mFillColor};
    batch->drawTri(mFillTexture, corners, uvs, colors, Vostrel::VCBM_MODULATE);
    Widget_Label::draw(batch);
}

bool Widget_ToolTip::update(float dt, Vostrel::Widget::WidgetActionRet& record) {
    Widget_Label::update(dt, record);
    return false;
}

} // namespace Tumbel
