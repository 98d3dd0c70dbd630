/*
 * Turns a value into the width, offset and texture rectangle of a fill quad drawn over a
 * background quad. Quads are placed by their centres, so setPadding and updateValue work out
 * centre offsets from the bar's size and draw just adds them to the world position. updateValue
 * reads the fill scale that setPadding writes, so the padding has to be set first. It also raises
 * a flag, which update turns into an event.
 */
#include "Vostrel/widgets/Widget_ProgressBar.h"

#include "Vostrel/core/StringHelper.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/widgets/LayoutReader.h"
#include "Vostrel/widgets/WidgetHelper.h"

#include <algorithm>

namespace Vostrel {

Widget_ProgressBar::Widget_ProgressBar(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_PROGRESS_BAR, pos, size, PortraitUp, 1), mPaddingOffset(0.0f, 0.0f), mValueOffset(0.0f, 0.0f),
      mFillScale(1.0f, 1.0f), mValue(0.0f), mRepeatStep(0.1f), mFillMode(FM_Stretch), mValueChanged(false),
      mColor(255, 255, 255, 255) {}

Widget_ProgressBar::Widget_ProgressBar(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> background,
                                       SharedPtr<Texture> fill, float left, float right, float top, float bottom,
                                       FillMode mode)
    : Widget_ProgressBar(id, pos, size) {
    mFillMode = mode;
    setTexture(0, background);
    setTexture(1, fill);
    setPadding(left, right, top, bottom);
    // Needs the mFillScale set by setPadding. It also raises mValueChanged, so the first update
    // reports a value of 0.
    updateValue(0.0f);
}

Widget_ProgressBar::Widget_ProgressBar(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> background,
                                       SharedPtr<Texture> fill, float padding, FillMode mode)
    : Widget_ProgressBar(id, pos, size) {
    mFillMode = mode;
    setTexture(0, background);
    setTexture(1, fill);
    Vector2 const now = getSize();
    // A zero width or height keeps that axis at full scale instead of dividing by zero. When
    // getSize equals size, padding 0.1 gives a scale of 0.9.
    mFillScale = Vector2(size.x != 0.0f ? 1.0f - padding * now.x / size.x : 1.0f,
                         size.y != 0.0f ? 1.0f - padding * now.y / size.y : 1.0f);
}

Widget_ProgressBar::~Widget_ProgressBar() {}

void Widget_ProgressBar::setPadding(float left, float right, float top, float bottom) {
    // With left 0.1, right 0.3 and width 200, the centre moves by -0.2 * 0.5 * 200 = -20 and the
    // scale is 0.6: a fill 120 wide, from -80 to 40 around the bar's centre.
    Vector2 const size = getSize();
    // Half the difference keeps the fill between the two paddings.
    mPaddingOffset = Vector2((left - right) * 0.5f * size.x, (top - bottom) * 0.5f * size.y);
    mFillScale = Vector2(1.0f - (left + right), 1.0f - (top + bottom));
}

void Widget_ProgressBar::updateValue(float value) {
    mValue = std::min(std::max(value, 0.0f), 1.0f);
    mValueChanged = true;
    // Holds the left end still while the width changes. With width 200, scale 1 and value 0.25 the
    // fill is 50 wide and its centre sits at -75, so it spans -100 to -50.
    mValueOffset.x = -0.5f * getSize().x * mFillScale.x * (1.0f - mValue);
}

bool Widget_ProgressBar::update(float, WidgetActionRet& record) {
    if (!mValueChanged) {
        return false;
    }
    // Several updateValue calls between two updates merge into one event that carries the latest
    // value.
    mValueChanged = false;
    record.valFloat1 = getValue();
    return true;
}

void Widget_ProgressBar::draw(SpriteBatch* batch) {
    if (batch) {
        float const a = _getAngle();
        int const layer = getLayer();
        Vector2 const world = getWorldPosition2D();
        Vector2 const size = getSize();
        SharedPtr<Texture> const background = getTexture(0);
        SharedPtr<Texture> const fill = getTexture(1);
        if (background) {
            batch->drawQuad(layer, background, world + mDrawOffset, a, size, background->getTextureRect(), mColor,
                            VCBM_MODULATE);
        }
        if (fill && mValue > 0.0f) {
            Rect uv = fill->getTextureRect();
            if (mFillMode == FM_Clamp) {
                // At value 0.5 half the texture covers half the bar, so the image is cut rather
                // than squeezed.
                uv.mSize.x *= mValue;
            } else if (mFillMode == FM_Repeat && mRepeatStep > 0.0f) {
                // With step 0.1, value 0.5 spans five texture widths. A step of zero or less fails
                // the test above and the texture is stretched.
                uv.mSize.x *= mValue / mRepeatStep;
            }
            batch->drawQuad(layer + 1, fill, world + mValueOffset + mPaddingOffset, a,
                            Vector2(size.x * mValue * mFillScale.x, size.y * mFillScale.y), uv, mColor,
                            VCBM_MODULATE);
        }
    }
    Widget::draw(batch);
}

void Widget_ProgressBar::setProperties(PropertyList const& properties) {
    Widget::setProperties(properties);
    // A key that is absent leaves its setting as it was.
    if (Property const* p = properties.getValueForKey("RepeatStep")) {
        mRepeatStep = p->asFloat();
    }
    if (Property const* p = properties.getValueForKey("FillMode")) {
        mFillMode = stringToFillMode(p->asString());
    }
    if (Property const* p = properties.getValueForKey("Color")) {
        mColor = p->asColor();
    }
}

std::string Widget_ProgressBar::fillModeToString(FillMode mode) {
    switch (mode) {
    case FM_Clamp:
        return "Clamp";
    case FM_Repeat:
        return "Repeat";
    default:
        return "Stretch";
    }
}

// Ignores case and falls back to stretch for unknown text, unlike readLayout, which falls back to
// clamp.
Widget_ProgressBar::FillMode Widget_ProgressBar::stringToFillMode(std::string const& text) {
    std::string const lower = StringHelper::toLower(text);
    if (lower == "clamp") {
        return FM_Clamp;
    }
    if (lower == "repeat") {
        return FM_Repeat;
    }
    return FM_Stretch;
}

void Widget_ProgressBar::readLayout(LayoutReader const& layout) {
    // Names texName0, texName1, ... up to the first absent or empty one; the first two are used.
    for (int slot = 0; slot < WidgetHelper::kMaxElementsPerLoad; ++slot) {
        std::string const name = "texName" + std::to_string(slot);
        if (layout.text(name.c_str()).empty())
            break;
        SharedPtr<Texture> const texture = layout.texture(name.c_str());
        if (slot < 2 && texture)
            setTexture(slot, texture);
    }
    LayoutEdges const padding = layout.readEdges("fillPadding", "fillPadding");
    setPadding(padding.left, padding.right, padding.top, padding.bottom);
    std::string const mode = layout.text("fillMode");
    // Compares exactly, so only lower-case names match; a missing or unknown mode gives clamp.
    mFillMode = mode == "stretch" ? FM_Stretch : mode == "repeat" ? FM_Repeat : FM_Clamp;
    float step = 0.1f;
    mRepeatStep = layout.readFloat("repeatStep", step) ? step : 0.1f;
}

} // namespace Vostrel
