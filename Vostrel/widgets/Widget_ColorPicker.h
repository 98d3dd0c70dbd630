// A grid of colour swatches from hue, saturation and value: each column but the last one
// hue running from pale through the pure hue to dark, the last a grey scale. A finger picks
// a swatch and the picked index is reported. Slots: 0 background, 1 swatch, 2 highlight,
// 3 an icon beside the grid.
#pragma once

#include "Vostrel/core/Color.h"
#include "Vostrel/widgets/Widget.h"

#include <vector>

namespace Vostrel {

class Widget_ColorPicker : public Widget {
public:
    Widget_ColorPicker(int id, Vector2 pos, Vector2 size, int columns, int rows, float edgeAmount, int edgePadding,
                       SharedPtr<Texture> background, SharedPtr<Texture> swatch, SharedPtr<Texture> highlight);
    Widget_ColorPicker(int id, Vector2 pos, Vector2 size, int columns, int rows, float edgeAmount);
    // Counts 0 (no grid) until set.
    Widget_ColorPicker(int id, Vector2 pos, Vector2 size);
    // The swatches are copied.
    Widget_ColorPicker(Widget_ColorPicker const& other) = default;
    Widget_ColorPicker& operator=(Widget_ColorPicker const& other) = default;
    ~Widget_ColorPicker() override;
    // Reads the kind's own layout attributes.
    void readLayout(LayoutReader const& layout) override;

    void init();
    // Sizes the table to rows x columns and computes it; fewer than two rows or columns
    // leave no grid (logged).
    void _setupColorSwatches();
    // A colour with no swatch near enough keeps the previous selection and reports nothing.
    void setSelection(Color const& color, bool notify);
    void setIconDrawSize(Vector2 size) { mIconDrawSize = size; }
    bool hasGrid() const { return mRowCount >= 2 && mColumnCount >= 2; }
    Color const& getSwatch(int row, int column) const { return mSwatches[size_t(row * mColumnCount + column)]; }
    int getSelectedIndex() const { return mSelectedRow * mColumnCount + mSelectedColumn; }

    using Widget::draw;
    void draw(SpriteBatch* batch) override;
    bool update(float dt, WidgetActionRet& record) override;
    void setProperties(PropertyList const& properties) override;
    bool acceptNewFingerDown(int id, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int id, FingerInfo* finger) override;
    bool releaseFingerMoved(int id, FingerInfo* finger) override;
    bool releaseFingerStayed(int id, FingerInfo* finger) override;
    void releaseFingerUp(int id, FingerInfo* finger) override;
    bool releaseFingerLeft(int id, FingerInfo* finger) override;
    void notifyFingerLost(int id, FingerInfo* finger) override;
    void _updateFinger(FingerInfo* finger);

    int mRowCount;
    int mColumnCount;
    std::vector<Color> mSwatches;
    int mEdgePadding;
    float mEdgeAmount;
    Vector2 mSwatchSize;
    bool mSelectionChanged;
    int mSelectedColumn;
    int mSelectedRow;
    bool mFireOnUp;
    bool mFirePending;
    Vector2 mIconDrawSize;
};

// The orientation's own angle in degrees: PortraitUp 0, PortraitDown 180, LandscapeDown 270,
// any other 90.
float widgetOrientationDegrees(WidgetOrientation orientation);

} // namespace Vostrel
