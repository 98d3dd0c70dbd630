/*
 * Lays icons out in rows, scrolls them with one finger and reports a tapped icon. The finger
 * callbacks only record state: they move mScroll, remember the pressed icon and raise
 * mSelectionPending, and update later turns that into an event, the glide or the scroll towards a
 * selection. mScroll is 0 with the first row at the top and falls to mMinScroll, which is zero or
 * negative, at the last row. Hit testing, scrolling and drawing share one local frame, with its
 * origin at the widget's centre and y growing down the list, turned by the widget's orientation.
 * mMinScroll depends on the sizes and the icon count, so setIconListSizes and addIcon recompute
 * it.
 */
#include "Vostrel/widgets/Widget_IconList.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/core/VectorTools.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/widgets/LayoutReader.h"
#include "Vostrel/widgets/WidgetHelper.h"
#include "Vostrel/widgets/Widget_ColorPicker.h"
#include "Vostrel/widgets/Widget_ScrollableGroup.h"

#include <algorithm>
#include <cmath>

namespace Vostrel {

namespace {

// The width follows from the grid and the height is taken as given. Four icons 64 wide with edge
// 10 and padding 8 need 20 + 256 + 24 = 300, as padding lies only between the columns.
Vector2 listSize(Vector2 iconSize, int perRow, int height, int edge, int padding) {
    return Vector2(2.0f * float(edge) + float(perRow) * iconSize.x + float(perRow - 1) * float(padding),
                   float(height));
}

} // namespace

Widget_IconList::Widget_IconList(int id, Vector2 pos, Vector2 iconSize, int iconsPerRow, int listHeight,
                                 int edgePadding, int iconPadding, SharedPtr<Texture> background,
                                 SharedPtr<Texture> thumb, SharedPtr<Texture> highlight)
    : Widget_IconList(id, pos, iconSize, iconsPerRow, listHeight, edgePadding, iconPadding) {
    setTexture(0, background);
    setTexture(1, thumb);
    setTexture(2, highlight);
}

Widget_IconList::Widget_IconList(int id, Vector2 pos, Vector2 iconSize, int iconsPerRow, int listHeight,
                                 int edgePadding, int iconPadding)
    : Widget(id, WT_ICON_LIST, pos, listSize(iconSize, iconsPerRow, listHeight, edgePadding, iconPadding),
             PortraitUp, 1),
      mIconsPerRow(iconsPerRow), mEdgePadding(edgePadding), mIconPadding(iconPadding), mIconSize(iconSize) {
    init();
    if (!hasGrid()) {
        Logger::printf("Vostrel", 2, "Widget_IconList [%s]: no grid for %d icons per row\n", getName(), iconsPerRow);
    }
}

// The zero icon size makes hasGrid false, so no icon is drawn or picked until setIconListSizes
// gives the list a real grid.
Widget_IconList::Widget_IconList(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_ICON_LIST, pos, size, PortraitUp, 1), mIconsPerRow(1), mEdgePadding(0), mIconPadding(0),
      mIconSize(0.0f, 0.0f) {
    init();
}

Widget_IconList::~Widget_IconList() {}

// Resets scrolling, selection and finger state only; the icons, the grid sizes and the textures
// are left alone.
void Widget_IconList::init() {
    mVelocity = 0.0f;
    mScroll = 0.0f;
    mFingerDelta = 0.0f;
    mMinScroll = 0.0f;
    mPressedIndex = -1;
    mSelectedIndex = -1;
    mDamping = 0.9f;
    mSelectionPending = false;
    mScrollToSelection = false;
    mFinger = nullptr;
}

void Widget_IconList::setIconListSizes(Vector2 iconSize, int iconsPerRow, int listHeight, int edgePadding,
                                       int iconPadding) {
    // The size must be set before _updateMinScroll runs, which reads the list's height back
    // through getSize.
    setBaseSize(listSize(iconSize, iconsPerRow, listHeight, edgePadding, iconPadding));
    mIconSize = iconSize;
    mIconsPerRow = iconsPerRow;
    mEdgePadding = edgePadding;
    mIconPadding = iconPadding;
    if (!hasGrid()) {
        Logger::printf("Vostrel", 2, "Widget_IconList [%s]: no grid for %d icons per row\n", getName(), iconsPerRow);
    }
    _updateMinScroll();
}

void Widget_IconList::_updateMinScroll() {
    if (!hasGrid()) {
        mMinScroll = 0.0f;
        return;
    }
    // Adding 0.999 before the cut rounds a part-filled row up: 10 icons at 4 per row give 3.499
    // and so 3 rows, while 8 icons give 2.999 and stay at 2.
    int const rows = int(float(mIcons.size()) / float(mIconsPerRow) + 0.999f);
    float const content = float(rows) * (float(mIconPadding) + mIconSize.y);
    float const room = getSize().y - 2.0f * float(mEdgePadding);
    // Each row counts one padding, the last one too. Three rows of 64 + 8 make 216; in a list 200
    // high with edge 10 the room is 180, so mMinScroll is -36. Content that fits gives 0, which
    // leaves nothing to scroll.
    mMinScroll = content > room ? room - content : 0.0f;
}

void Widget_IconList::addIcon(std::string const& textureName, int id) {
    Icon icon;
    icon.mTextureName = textureName;
    icon.mID = id;
    mIcons.push_back(icon);
    _updateMinScroll();
}

void Widget_IconList::addIcon(SharedPtr<Texture> texture, int id) {
    Icon icon;
    icon.mTexture = texture;
    icon.mID = id;
    mIcons.push_back(icon);
    _updateMinScroll();
}

// Takes the first icon with the id and leaves the selection as it was when there is none. The
// scrolling is left to update, and no event is reported for it.
void Widget_IconList::selectIconWithID(int id) {
    for (size_t i = 0; i < mIcons.size(); ++i) {
        if (mIcons[i].mID == id) {
            mSelectedIndex = int(i);
            mScrollToSelection = true;
            return;
        }
    }
}

// Expects a point relative to the centre with the widget's rotation already undone. In a 300 by
// 200 list with edge 10, icons of 64, padding 8, four per row and no scroll, (-50, 10) gives cx
// 1.25 and cy 1.39, so column 1, row 1 and index 5. The padding right of and below an icon counts
// as part of that icon.
int Widget_IconList::_iconFromPos(Vector2 p) const {
    if (!hasGrid()) {
        return -1;
    }
    Vector2 const size = getSize();
    float const e = float(mEdgePadding);
    float const cx = (p.x - (-size.x / 2.0f + e)) / (mIconSize.x + float(mIconPadding));
    float const cy = (p.y - (mScroll - size.y / 2.0f + e)) / (mIconSize.y + float(mIconPadding));
    int const column = int(cx);
    int const row = int(cy);
    // Left of the first column or right of the last one lies outside the grid.
    if (cx < 0.0f || column >= mIconsPerRow || cy < 0.0f) {
        return -1;
    }
    int const index = row * mIconsPerRow + column;
    return index >= 0 && size_t(index) < mIcons.size() ? index : -1;
}

Vector2 Widget_IconList::_downDirection() const {
    float const degrees = widgetOrientationDegrees(mOrientation);
    return VectorTools::rotateVector(Vector2(0.0f, 1.0f), degrees * float(M_PI) / 180.0f);
}

// Only the part of the movement along the list's own down axis counts, so sideways drags do not
// scroll.
void Widget_IconList::_updateFinger() {
    if (!mFinger) {
        return;
    }
    mFingerDelta = (mFinger->curPos - mFinger->lastPos).dotProduct(_downDirection());
    float const s = mScroll + mFingerDelta;
    // Dragging further out past an end moves the list at half speed, while dragging back in keeps
    // full speed. From mScroll 10, a delta of 6 leads to 13, but a delta of -6 leads to 4.
    // mFingerDelta itself is not halved, so the speed update derives from it is the finger's.
    bool const half = (s > 0.0f && s > mScroll) || (s < mMinScroll && s < mScroll);
    mScroll = half ? mScroll + mFingerDelta * 0.5f : s;
}

bool Widget_IconList::acceptNewFingerDown(int, FingerInfo* finger) {
    if (mFinger || !finger) {
        return false;
    }
    mFinger = finger;
    float const degrees = widgetOrientationDegrees(mOrientation);
    Vector2 const local =
        VectorTools::rotateVector(finger->curPos - getWorldPosition2D(), -degrees * float(M_PI) / 180.0f);
    // The icon is looked up before _updateFinger changes mScroll, so that the press is matched
    // against the scroll position from before this movement.
    mPressedIndex = _iconFromPos(local);
    _updateFinger();
    // A touch cancels a running scroll to the selection, which would otherwise work against the
    // finger.
    mScrollToSelection = false;
    return true;
}

bool Widget_IconList::acceptNewFingerEntered(int, FingerInfo*) { return false; }

bool Widget_IconList::releaseFingerMoved(int, FingerInfo*) {
    // Movement turns the press into a drag, so lifting the finger afterwards selects nothing. A
    // finger that merely stays keeps its pressed icon.
    mPressedIndex = -1;
    _updateFinger();
    return false;
}

bool Widget_IconList::releaseFingerStayed(int, FingerInfo*) {
    _updateFinger();
    return false;
}

void Widget_IconList::releaseFingerUp(int, FingerInfo*) {
    if (mPressedIndex != -1) {
        mSelectionPending = true;
    }
    mFinger = nullptr;
}

// The pressed index may remain set here, but without mSelectionPending it causes no event, and the
// next press overwrites it.
bool Widget_IconList::releaseFingerLeft(int, FingerInfo*) {
    mFinger = nullptr;
    return true;
}

void Widget_IconList::notifyFingerLost(int, FingerInfo*) { mFinger = nullptr; }

bool Widget_IconList::update(float dt, WidgetActionRet& record) {
    // Without a finger the list glides on, and the speed shrinks by mDamping once per update,
    // whatever dt is. While a finger holds it, the speed is measured afresh, so the glide starts
    // at the last drag speed: 6 units in 0.02 seconds give 300 per second, then 270 after the
    // first gliding update.
    if (!mFinger) {
        mScroll += mVelocity * dt;
        mVelocity *= mDamping;
        mScroll = scrollPullBack(mScroll, mMinScroll, 1.0f, 3.0f, 0.5f);
    } else if (dt > 0.0f) {
        mVelocity = mFingerDelta / dt;
    }
    if (mSelectionPending) {
        mSelectionPending = false;
        // The index is checked again because the icons can change between the press and this
        // update.
        if (mPressedIndex >= 0 && size_t(mPressedIndex) < mIcons.size()) {
            record.valInt1 = 1;
            record.valInt2 = mIcons[size_t(mPressedIndex)].mID;
            mSelectedIndex = mPressedIndex;
            mPressedIndex = -1;
            return true;
        }
        mPressedIndex = -1;
        return false;
    }
    // Moves the list by two icon heights per second until the selected row lies wholly between the
    // edges: with icons 64 high and dt 0.02 that is 2.56 units per update. A row above the view
    // needs a larger mScroll, one below it a smaller. Without a grid or a selection the request is
    // dropped, which also keeps the division by mIconsPerRow from meeting zero.
    if (mScrollToSelection) {
        if (!hasGrid() || mSelectedIndex < 0) {
            mScrollToSelection = false;
            return false;
        }
        Vector2 const size = getSize();
        float const e = float(mEdgePadding);
        float const viewTop = -size.y / 2.0f + e;
        float const viewBottom = size.y / 2.0f - e;
        int const row = mSelectedIndex / mIconsPerRow;
        float const top = mScroll - size.y / 2.0f + e + float(row) * (mIconSize.y + float(mIconPadding));
        float const bottom = top + mIconSize.y;
        if (top >= viewTop && bottom <= viewBottom) {
            mScrollToSelection = false;
        } else if (top < viewTop) {
            mScroll += 2.0f * mIconSize.y * dt;
        } else {
            mScroll -= 2.0f * mIconSize.y * dt;
        }
    }
    return false;
}

void Widget_IconList::draw(SpriteBatch* batch) {
    if (batch) {
        float const a = _getAngle();
        int const layer = getLayer();
        Vector2 const at = getWorldPosition2D() + mDrawOffset;
        Vector2 const size = getSize();
        float const e = float(mEdgePadding);
        float const p = float(mIconPadding);
        Color const white(255, 255, 255, 255);
        Color const shade(0.0f, 0.0f, 0.0f, 0.6f);
        SharedPtr<Texture> const background = getTexture(0);
        if (background) {
            // The background reaches one edge padding beyond the list on all sides and 14 units
            // more on the right, under the scroll bar. Moving the centre by 7, half of that, keeps
            // the left side in place.
            Vector2 const grown(size.x + 2.0f * e + 14.0f, size.y + 2.0f * e);
            batch->drawQuad(layer, background, at + VectorTools::rotateVector(Vector2(7.0f, 0.0f), a), a, grown,
                            background->getTextureRect(), white);
        } else {
            batch->drawQuadColored(layer, at, a, size, shade);
        }
        float const viewTop = -size.y / 2.0f + e;
        float const viewBottom = size.y / 2.0f - e;
        if (hasGrid()) {
            SharedPtr<Texture> const highlight = getTexture(2);
            for (size_t i = 0; i < mIcons.size(); ++i) {
                int const row = int(i) / mIconsPerRow;
                int const column = int(i) % mIconsPerRow;
                float const left = -size.x / 2.0f + e + float(column) * (mIconSize.x + p);
                float top = mScroll - size.y / 2.0f + e + float(row) * (mIconSize.y + p);
                float bottom = top + mIconSize.y;
                // Skipping rows outside the view also puts off the loading below, so a named icon
                // asks for its texture only once it comes into view.
                if (bottom <= viewTop || top >= viewBottom) {
                    continue;
                }
                Icon& icon = mIcons[i];
                if (!icon.mTexture && !icon.mTextureName.empty() && TextureManager::getManager()) {
                    icon.mTexture = TextureManager::getManager()->getTexture(icon.mTextureName);
                }
                Rect uv = icon.mTexture ? icon.mTexture->getTextureRect() : Rect(0.0f, 0.0f, 1.0f, 1.0f);
                if (top < viewTop) {
                    float const cut = (viewTop - top) / mIconSize.y;
                    uv.mPosition.y = cut;
                    uv.mSize.y *= 1.0f - cut;
                    top = viewTop;
                }
                // The quad and its part of the texture shrink by the same share, so the icon is
                // cut off at the edge and not squashed. With 16 of 64 units below the view, cut is
                // 0.25 and three quarters of the height remain.
                if (bottom > viewBottom) {
                    float const cut = (bottom - viewBottom) / mIconSize.y;
                    uv.mSize.y *= 1.0f - cut;
                    bottom = viewBottom;
                }
                Vector2 const box(mIconSize.x, bottom - top);
                Vector2 const centre =
                    at + VectorTools::rotateVector(Vector2(left + mIconSize.x / 2.0f, (top + bottom) / 2.0f), a);
                if (int(i) == mSelectedIndex) {
                    // The frame is built from the clipped box and reaches one icon padding beyond
                    // it on each side; with no padding it is no larger than the icon.
                    Vector2 const ring = box + Vector2(2.0f * p, 2.0f * p);
                    if (highlight) {
                        batch->drawQuad(layer, highlight, centre, a, ring, highlight->getTextureRect(), Color::Red);
                    } else {
                        batch->drawQuadColored(layer, centre, a, ring, Color::Red);
                    }
                }
                if (icon.mTexture) {
                    batch->drawQuad(layer + 1, icon.mTexture, centre, a, box, uv, white);
                }
            }
        }
        // The scroll bar at the right border: track (without a background) and thumb.
        float const trackWidth = 12.0f;
        float const trackX = size.x / 2.0f + trackWidth / 2.0f;
        if (!background) {
            batch->drawQuadColored(layer, at + VectorTools::rotateVector(Vector2(trackX, 0.0f), a), a,
                                   Vector2(trackWidth, size.y), shade);
        }
        float const room = size.y - 2.0f * e;
        float const m = float(std::abs(int(mMinScroll)));
        // The thumb takes the share of the room that the view has of the content: room 180 and
        // mMinScroll -36 give 180 / 216 * 180 = 150. The test avoids a division by zero.
        float const thumbHeight = room + m > 0.0f ? float(int(room / (room + m) * room)) : 0.0f;
        float offset = 0.0f;
        if (mMinScroll != 0.0f) {
            float const limit = (room - thumbHeight) * 0.5f;
            // The quotient runs from 0 at the top to 1 at the end, so with 30 units free the thumb
            // moves from -15 to 15. The clamp holds it inside the track while the list is pulled
            // past an end. With mMinScroll 0 the division is skipped and the thumb stays centred.
            offset = std::min(std::max((mScroll / mMinScroll - 0.5f) * (room - thumbHeight), -limit), limit);
        }
        Vector2 const thumbAt = at + VectorTools::rotateVector(Vector2(trackX, offset), a);
        Vector2 const thumbSize(trackWidth - 6.0f, thumbHeight);
        SharedPtr<Texture> const thumb = getTexture(1);
        if (thumb) {
            batch->drawQuad(layer, thumb, thumbAt, a, thumbSize, thumb->getTextureRect(), white);
        } else {
            batch->drawQuadColored(layer, thumbAt, a, thumbSize, white);
        }
    }
    Widget::draw(batch);
}

// Keys that are absent keep their present values. The height is passed through unchanged, while
// the width is worked out again from the grid.
void Widget_IconList::setProperties(PropertyList const& properties) {
    Widget::setProperties(properties);
    Property const* size = properties.getValueForKey("IconSize");
    Property const* perRow = properties.getValueForKey("IconsPerRow");
    Property const* edge = properties.getValueForKey("EdgePadding");
    Property const* padding = properties.getValueForKey("IconPadding");
    setIconListSizes(size ? size->asVector2() : mIconSize, perRow ? perRow->asInt() : mIconsPerRow,
                     int(getBaseSize().y), edge ? edge->asInt() : mEdgePadding,
                     padding ? padding->asInt() : mIconPadding);
}

void Widget_IconList::readLayout(LayoutReader const& layout) {
    Vector2 iconSize;
    layout.readPartSize("iconSizeMM", "iconSize", "forceIconAspect", iconSize);
    int perRow = -1;
    if (layout.readInt("iconsPerRow", perRow) && perRow < 1) {
        layout.logBad("iconsPerRow", "is below one, skipped", std::to_string(perRow));
        perRow = mIconsPerRow;
    }
    int heightMM = -1;
    float height = 0.0f;
    // A height in millimetres wins when it is present and not negative; otherwise listHeight is
    // read as a fraction of the screen's height.
    if (layout.readInt("listHeightMM", heightMM) && heightMM >= 0)
        height = float(heightMM) * ScreenCoord::sRealScreenConvert.y;
    else
        height = layout.parseFloat("listHeight") * ScreenCoord::getScreenResolution().y;
    setIconListSizes(iconSize, perRow, LayoutReader::boundedInt(height),
                     LayoutReader::boundedInt(float(layout.parseInt("edgePadding"))),
                     LayoutReader::boundedInt(float(layout.parseInt("iconPadding"))));
    setTexture(0, layout.texture("texBGName"));
    setTexture(1, layout.texture("texScrollBarName"));
    setTexture(2, layout.texture("texIconHilightName"));
    // Icons are read as icon0, icon1 and so on up to the first empty name, so a gap hides the ones
    // after it. The number becomes the id that update reports on a tap.
    for (int index = 0; index < WidgetHelper::kMaxElementsPerLoad; ++index) {
        std::string const name = layout.text(("icon" + std::to_string(index)).c_str());
        if (name.empty())
            break;
        addIcon(layout.texturePath() + name, index);
    }
    // The list is placed again with its icon size standing for its size.
    setLocalPosition2D(layout.position(iconSize));
}

} // namespace Vostrel
