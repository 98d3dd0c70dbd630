/*
 * Builds a table of swatch colours, maps a finger to one of its cells and reports the picked
 * index. _setupColorSwatches derives mSwatches and mSwatchSize from the counts, edge amount,
 * padding and widget size as they are at that moment, and the finger code, setSelection and draw
 * all work from that result. Picks only raise flags; update turns the flags into one report and
 * clears them. mFireOnUp decides whether a pick fires at once or waits until the finger goes up.
 */
#include "Vostrel/widgets/Widget_ColorPicker.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/VectorTools.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/widgets/LayoutReader.h"
#include "Vostrel/widgets/WidgetHelper.h"

#include <cmath>

namespace Vostrel {

float widgetOrientationDegrees(WidgetOrientation orientation) {
    switch (orientation) {
    case PortraitUp:
        return 0.0f;
    case PortraitDown:
        return 180.0f;
    case LandscapeDown:
        return 270.0f;
    default:
        return 90.0f;
    }
}

Widget_ColorPicker::Widget_ColorPicker(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_COLOR_PICKER, pos, size, PortraitUp, 1), mRowCount(0), mColumnCount(0), mEdgePadding(0),
      mEdgeAmount(0.0f), mSwatchSize(0.0f, 0.0f) {
    // Leaves the grid fields alone, so the zero counts from the initialiser list stand and there
    // is no table yet.
    init();
}

Widget_ColorPicker::Widget_ColorPicker(int id, Vector2 pos, Vector2 size, int columns, int rows, float edgeAmount)
    : Widget_ColorPicker(id, pos, size) {
    mColumnCount = columns;
    mRowCount = rows;
    mEdgeAmount = edgeAmount;
    _setupColorSwatches();
}

Widget_ColorPicker::Widget_ColorPicker(int id, Vector2 pos, Vector2 size, int columns, int rows, float edgeAmount,
                                       int edgePadding, SharedPtr<Texture> background, SharedPtr<Texture> swatch,
                                       SharedPtr<Texture> highlight)
    : Widget_ColorPicker(id, pos, size) {
    mColumnCount = columns;
    mRowCount = rows;
    mEdgeAmount = edgeAmount;
    // Has to be set before the build below, which takes the padding out of the swatch size.
    mEdgePadding = edgePadding;
    setTexture(0, background);
    setTexture(1, swatch);
    setTexture(2, highlight);
    _setupColorSwatches();
}

Widget_ColorPicker::~Widget_ColorPicker() {}

// Resets selection, flags and icon size only; counts, swatches and textures stay.
void Widget_ColorPicker::init() {
    mSelectionChanged = false;
    mFireOnUp = false;
    mFirePending = false;
    mSelectedColumn = 0;
    mSelectedRow = 0;
    mIconDrawSize = Vector2(1.0f, 1.0f);
}

void Widget_ColorPicker::_setupColorSwatches() {
    // This guard also protects the divisions by n - 1 and m - 1 further down, which need at least
    // two of each.
    if (!hasGrid()) {
        mSwatches.clear();
        mSwatchSize = Vector2(0.0f, 0.0f);
        Logger::printf("Vostrel", 2, "Widget_ColorPicker [%s]: %d x %d swatches make no grid\n", getName(), mRowCount,
                       mColumnCount);
        return;
    }
    int const n = mColumnCount;
    int const m = mRowCount;
    // Stored row by row, the order getSwatch and getSelectedIndex rely on.
    mSwatches.assign(size_t(n * m), Color(0, 0, 0, 255));
    Vector2 const size = getSize();
    float const p = float(mEdgePadding);
    // Padding is taken off both sides: a width of 320 with padding 10 and 10 columns gives
    // swatches 30 wide.
    mSwatchSize = Vector2((size.x - 2.0f * p) / float(n), (size.y - 2.0f * p) / float(m));
    for (int c = 0; c < n; ++c) {
        // With 13 columns each step is 30 degrees, so columns 0 to 11 run from 0 to 330. The last
        // column would be 360, the same red as column 0, which is why it can hold the greys
        // instead.
        float const hue = 360.0f * float(c) / float(n - 1);
        for (int r = 0; r < m; ++r) {
            // Runs from -1 in the first row to 1 in the last; five rows give -1, -0.5, 0, 0.5 and
            // 1.
            float const g = 2.0f * float(r) / float(m - 1) - 1.0f;
            float saturation;
            float value;
            if (c == n - 1) {
                saturation = 0.0f;
                // White in the first row (g is -1) down to black in the last (g is 1).
                value = 0.5f - 0.5f * g;
            } else if (g > 0.0f) {
                saturation = 1.0f;
                // Past the middle the hue darkens: with an edge amount of 0.8 the last row has
                // value 0.2.
                value = 1.0f - g * mEdgeAmount;
            } else {
                // Before the middle the hue pales: with an edge amount of 0.8 the first row has
                // saturation 0.2. At g 0 both terms are 1, the pure hue.
                saturation = 1.0f + g * mEdgeAmount;
                value = 1.0f;
            }
            Color colour = Color::fromHSV(hue, saturation, value);
            colour.a = 255;
            mSwatches[size_t(r * n + c)] = colour;
        }
    }
    // A selection that still fits survives a rebuild. If either index is out, both go back to 0,
    // because getSwatch does no range check.
    if (mSelectedRow >= m || mSelectedColumn >= n) {
        mSelectedRow = 0;
        mSelectedColumn = 0;
    }
}

// Searches the whole table for the smallest squared RGB distance; alpha plays no part.
void Widget_ColorPicker::setSelection(Color const& color, bool notify) {
    if (!hasGrid()) {
        return;
    }
    // Doubles as the limit for near enough: a swatch off by 18 in each channel scores 972 and can
    // win, one off by 19 scores 1083 and cannot.
    int best = 1000;
    int row = -1;
    int column = -1;
    for (int c = 0; c < mColumnCount; ++c) {
        for (int r = 0; r < mRowCount; ++r) {
            Color const& s = getSwatch(r, c);
            int const dr = int(s.r) - int(color.r);
            int const dg = int(s.g) - int(color.g);
            int const db = int(s.b) - int(color.b);
            int const d = dr * dr + dg * dg + db * db;
            // Strictly less, so on a tie the first swatch found wins, scanning column by column.
            if (d < best) {
                best = d;
                row = r;
                column = c;
            }
        }
    }
    if (row < 0) {
        return;
    }
    mSelectedRow = row;
    mSelectedColumn = column;
    if (notify) {
        // mFirePending is not touched, so a selection made in code is reported with valInt1 0
        // unless a fire is already waiting.
        mSelectionChanged = true;
    }
}

void Widget_ColorPicker::_updateFinger(FingerInfo* finger) {
    // Padding of half the widget or more makes the swatch size zero or negative, which the
    // divisions below cannot use.
    if (!finger || !hasGrid() || mSwatchSize.x <= 0.0f || mSwatchSize.y <= 0.0f) {
        return;
    }
    float const a = widgetOrientationDegrees(mOrientation) * float(M_PI) / 180.0f;
    // Turns the finger's offset from the centre back by the widget's own angle, so the grid can be
    // treated as upright.
    Vector2 const v = VectorTools::rotateVector(finger->curPos - getWorldPosition2D(), -a);
    Vector2 const size = getSize();
    float const p = float(mEdgePadding);
    // Measured from the grid's left edge. With width 320, padding 10 and swatches 30 wide, a
    // finger at the centre gives (0 + 150) / 30, column 5.
    int const column = int((v.x - (p - size.x / 2.0f)) / mSwatchSize.x);
    int const row = int((v.y - (p - size.y / 2.0f)) / mSwatchSize.y);
    // An index outside the grid leaves the earlier selection and the flags as they were.
    if (row >= 0 && row < mRowCount && column >= 0 && column < mColumnCount) {
        mSelectedColumn = column;
        mSelectedRow = row;
        mSelectionChanged = true;
        if (!mFireOnUp) {
            mFirePending = true;
        }
    }
}

bool Widget_ColorPicker::update(float, WidgetActionRet& record) {
    if (!mSelectionChanged && !mFirePending) {
        return false;
    }
    // Tells a fired pick (1) from a mere change of selection (0). Several picks between two
    // updates merge into one report with the latest index.
    record.valInt1 = mFirePending ? 1 : 0;
    record.valInt2 = getSelectedIndex();
    mSelectionChanged = false;
    mFirePending = false;
    return true;
}

void Widget_ColorPicker::draw(SpriteBatch* batch) {
    if (batch) {
        float const a = _getAngle();
        int const layer = getLayer();
        Vector2 const at = getWorldPosition2D() + mDrawOffset;
        Vector2 const size = getSize();
        SharedPtr<Texture> const background = getTexture(0);
        // Untextured quads go through the batch too, one layer per step so that the
        // swatches stay above the background and the highlight above the swatches.
        if (background) {
            batch->drawQuad(layer, background, at, a, size, background->getTextureRect(), Color(255, 255, 255, 255));
        } else {
            batch->drawQuadColored(layer, at, a, size, Color(0.0f, 0.0f, 0.0f, 0.6f));
        }
        // The counts are public and can change without a rebuild; comparing sizes keeps getSwatch
        // from reading past the table.
        if (hasGrid() && size_t(mRowCount * mColumnCount) == mSwatches.size()) {
            SharedPtr<Texture> const swatch = getTexture(1);
            float const p = float(mEdgePadding);
            Vector2 selectedAt = at;
            for (int r = 0; r < mRowCount; ++r) {
                for (int c = 0; c < mColumnCount; ++c) {
                    // The swatch centre relative to the widget centre, before rotation. With width
                    // 320, padding 10 and swatches 30 wide, column 0 lies at -135 and column 9 at
                    // 135.
                    Vector2 const cell(p - size.x / 2.0f + mSwatchSize.x / 2.0f + float(c) * mSwatchSize.x,
                                       p - size.y / 2.0f + mSwatchSize.y / 2.0f + float(r) * mSwatchSize.y);
                    Vector2 const centre = at + VectorTools::rotateVector(cell, a);
                    Color const& colour = getSwatch(r, c);
                    if (swatch) {
                        batch->drawQuad(layer + 1, swatch, centre, a, mSwatchSize, swatch->getTextureRect(), colour);
                    } else {
                        batch->drawQuadColored(layer + 1, centre, a, mSwatchSize, colour);
                    }
                    if (r == mSelectedRow && c == mSelectedColumn) {
                        selectedAt = centre;
                    }
                }
            }
            Color const& chosen = getSwatch(mSelectedRow, mSelectedColumn);
            SharedPtr<Texture> const highlight = getTexture(2);
            if (highlight) {
                // The highlight texture is tinted with the chosen colour, so it also shows the
                // pick.
                batch->drawQuad(layer + 2, highlight, selectedAt, a, mSwatchSize, highlight->getTextureRect(), chosen);
            } else {
                // Without a highlight texture, a white quad 4 larger than the swatch leaves a
                // border of 2 on each side once the chosen colour is drawn one layer above it.
                batch->drawQuadColored(layer + 2, selectedAt, a, mSwatchSize + Vector2(4.0f, 4.0f),
                                       Color(255, 255, 255, 255));
                batch->drawQuadColored(layer + 3, selectedAt, a, mSwatchSize, chosen);
            }
        }
        SharedPtr<Texture> const icon = getTexture(3);
        if (icon) {
            // Puts the icon's left edge on the widget's right edge: width 320 and icon width 40
            // give an x offset of 180, covering 160 to 200.
            Vector2 const offset(size.x / 2.0f + mIconDrawSize.x / 2.0f,
                                 size.y / 2.0f - mIconDrawSize.y / 2.0f + float(mEdgePadding) / 2.0f);
            batch->drawQuad(layer + 1, icon, at + VectorTools::rotateVector(offset, a), a, mIconDrawSize,
                            icon->getTextureRect(), Color(255, 255, 255, 255));
        }
    }
    Widget::draw(batch);
}

void Widget_ColorPicker::setProperties(PropertyList const& properties) {
    Widget::setProperties(properties);
    if (Property const* p = properties.getValueForKey("Dimensions")) {
        std::vector<std::string> const parts = StringHelper::split(p->asString(), ':');
        if (parts.size() == 2) {
            // Rows come first here, unlike in the constructors: "4:12" means 4 rows and 12
            // columns. Text that does not split into two parts leaves the grid unchanged.
            mRowCount = StringHelper::strToInt(parts[0]);
            mColumnCount = StringHelper::strToInt(parts[1]);
            _setupColorSwatches();
        }
    }
    if (Property const* p = properties.getValueForKey("EdgeAmount")) {
        mEdgeAmount = p->asFloat();
    }
    if (Property const* p = properties.getValueForKey("EdgePadding")) {
        mEdgePadding = int(p->asFloat());
    }
    if (Property const* p = properties.getValueForKey("IconDrawSize")) {
        mIconDrawSize = p->asVector2();
    }
    if (Property const* p = properties.getValueForKey("Selection")) {
        // Comes after Dimensions so that the search runs over the new table.
        setSelection(p->asColor(), true);
    }
    if (Property const* p = properties.getValueForKey("FireOnUp")) {
        mFireOnUp = p->asBool();
    }
}

bool Widget_ColorPicker::acceptNewFingerDown(int, FingerInfo* finger) {
    // The finger is accepted even when it hits no swatch, so it can still slide onto one.
    _updateFinger(finger);
    return true;
}

bool Widget_ColorPicker::acceptNewFingerEntered(int, FingerInfo*) { return false; }

bool Widget_ColorPicker::releaseFingerMoved(int, FingerInfo* finger) {
    _updateFinger(finger);
    return false;
}

bool Widget_ColorPicker::releaseFingerStayed(int, FingerInfo*) { return false; }

void Widget_ColorPicker::releaseFingerUp(int, FingerInfo*) {
    if (mFireOnUp) {
        // Fires whatever is selected now, even if this finger never touched a swatch.
        mFirePending = true;
    }
}

// Leaving or losing the finger raises no flag, so with mFireOnUp only a real lift fires. No finger
// pointer is kept, so there is nothing to forget either.
bool Widget_ColorPicker::releaseFingerLeft(int, FingerInfo*) { return true; }

void Widget_ColorPicker::notifyFingerLost(int, FingerInfo*) {}

void Widget_ColorPicker::readLayout(LayoutReader const& layout) {
    // All four grid values are read first and the swatches built once: building after each
    // one would size the table with the other count still unset.
    int counts[2] = {-1, -1};
    char const* const names[2] = {"columnCount", "rowCount"};
    int const current[2] = {mColumnCount, mRowCount};
    for (int i = 0; i < 2; ++i) {
        // A missing count becomes -1 and so leaves no grid, while a count out of range is logged
        // and the earlier one kept.
        if (!layout.readInt(names[i], counts[i]))
            counts[i] = -1;
        else if (counts[i] < 2 || counts[i] > WidgetHelper::kMaxColorPickerCount) {
            layout.logBad(names[i], "is out of range, skipped", std::to_string(counts[i]));
            counts[i] = current[i];
        }
    }
    mColumnCount = counts[0];
    mRowCount = counts[1];
    // A missing edge amount becomes 0, which gives every row of a coloured column the same pure
    // hue.
    mEdgeAmount = layout.readFloat("edgeAmount", mEdgeAmount) ? mEdgeAmount : 0.0f;
    float padding = 0.0f;
    layout.readFloat("edgePadding", padding);
    mEdgePadding = LayoutReader::boundedInt(padding);
    _setupColorSwatches();
    setTexture(0, layout.texture("texBGName"));
    setTexture(1, layout.texture("texSwatchName"));
    setTexture(2, layout.texture("texSwatchHilightName"));
    mFireOnUp = layout.parseBool("fireOnUp");
}

} // namespace Vostrel
