// A text label in a filled box with a small arrow under it that points at an anchor (the
// level button that has the focus, say). It keeps itself on screen: the box stays 10 units
// inside the left and right screen edges (narrowed when the screen is too small for it),
// and the arrow stays a margin inside the box.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/core/Vector2.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/widgets/Widget_Label.h"

#include <string>

namespace Tumbel {

class Widget_ToolTip : public Vostrel::Widget_Label {
public:
    Widget_ToolTip(int id, std::string const& text, Vostrel::Color const& fill);
    ~Widget_ToolTip() override;

    // Measures the text with the label's font, sizes the label to it and places the box.
    void setText(std::string const& text);
    // Added to the anchor of the next setArrowPosition.
    void setToolTipOffset(Vostrel::Vector2 const& offset) { mToolTipOffset = offset; }
    // The arrow's tip at the anchor (plus the offset, less the arrow height); the box follows.
    void setArrowPosition(Vostrel::Vector2 const& anchor);
    void setFillColor(Vostrel::Color const& fill) { mFillColor = fill; }
    void fadeIn() {}
    void fadeOut() {}

    using Vostrel::Widget_Label::draw;
    void draw(Vostrel::SpriteBatch* batch) override;
    // Never reports an event.
    bool update(float dt, Vostrel::Widget::WidgetActionRet& record) override;

    Vostrel::Vector2 const& getArrowPoint() const { return mArrowPoint; }

    static constexpr float kScreenMargin = 10.0f;
    static constexpr float kArrowMargin = 10.0f;

private:
    void _updatePosition();

    Vostrel::SharedPtr<Vostrel::Texture> mFillTexture;
    Vostrel::Color mFillColor;
    Vostrel::Vector2 mArrowPoint;
    float mArrowHalfWidth = 10.0f;
    float mArrowHeight = 10.0f;
    float mArrowBaseOffset = -10.0f;
    Vostrel::Vector2 mToolTipOffset;
    Vostrel::Vector2 mBoxPadding = Vostrel::Vector2(16.0f, 5.0f);
};

} // namespace Tumbel
