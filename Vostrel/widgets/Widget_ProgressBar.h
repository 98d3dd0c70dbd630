// Shows a value 0..1 as a fill over a background (slot 0 background, slot 1 fill); the fill
// texture is stretched, cut or repeated. Each updateValue is reported once as an event.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/widgets/Widget.h"

namespace Vostrel {

class Widget_ProgressBar : public Widget {
public:
    enum FillMode { FM_Stretch = 0, FM_Clamp = 1, FM_Repeat = 2 };

    Widget_ProgressBar(int id, Vector2 pos, Vector2 size);
    Widget_ProgressBar(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> background, SharedPtr<Texture> fill,
                       float left, float right, float top, float bottom, FillMode mode);
    // padding is a fraction of the bar's size taken off each axis of the fill.
    Widget_ProgressBar(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> background, SharedPtr<Texture> fill,
                       float padding, FillMode mode);
    Widget_ProgressBar(Widget_ProgressBar const& other) = default;
    Widget_ProgressBar& operator=(Widget_ProgressBar const& other) = default;
    ~Widget_ProgressBar() override;
    // Reads the kind's own layout attributes.
    void readLayout(LayoutReader const& layout) override;

    // Paddings are fractions of the bar's size.
    void setPadding(float left, float right, float top, float bottom);
    void updateValue(float value);
    float getValue() const { return mValue; }

    using Widget::draw;
    void draw(SpriteBatch* batch) override;
    bool update(float dt, WidgetActionRet& record) override;
    void setProperties(PropertyList const& properties) override;

    static std::string fillModeToString(FillMode mode);
    static FillMode stringToFillMode(std::string const& text);

    Vector2 mPaddingOffset;
    Vector2 mValueOffset;
    Vector2 mFillScale;
    float mValue;
    float mRepeatStep;
    int mFillMode;
    bool mValueChanged;
    Color mColor;
};

} // namespace Vostrel
