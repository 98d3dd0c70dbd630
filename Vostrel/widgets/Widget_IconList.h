// A vertically scrolling grid of icons, each an image with an id: dragged up and down, it
// glides and springs back at its ends; a tap picks an icon and reports its id. Icons added
// by name load their image the first time they are in view. Slots: 0 background,
// 1 scroll-bar thumb, 2 highlight of the selected icon.
#pragma once

#include "Vostrel/widgets/Widget.h"

#include <string>
#include <vector>

namespace Vostrel {

class Widget_IconList : public Widget {
public:
    struct Icon {
        SharedPtr<Texture> mTexture;
        std::string mTextureName;
        int mID = 0;
    };

    Widget_IconList(int id, Vector2 pos, Vector2 iconSize, int iconsPerRow, int listHeight, int edgePadding,
                    int iconPadding, SharedPtr<Texture> background, SharedPtr<Texture> thumb,
                    SharedPtr<Texture> highlight);
    Widget_IconList(int id, Vector2 pos, Vector2 iconSize, int iconsPerRow, int listHeight, int edgePadding,
                    int iconPadding);
    Widget_IconList(int id, Vector2 pos, Vector2 size);
    // The icons are copied.
    Widget_IconList(Widget_IconList const& other) = default;
    Widget_IconList& operator=(Widget_IconList const& other) = default;
    ~Widget_IconList() override;
    // Reads the kind's own layout attributes.
    void readLayout(LayoutReader const& layout) override;

    void init();
    void setIconListSizes(Vector2 iconSize, int iconsPerRow, int listHeight, int edgePadding, int iconPadding);
    void addIcon(std::string const& textureName, int id);
    void addIcon(SharedPtr<Texture> texture, int id);
    void clearIcons() { mIcons.clear(); }
    void selectIconWithID(int id);
    // False (logged once per change) with fewer than one icon per row or no icon size.
    bool hasGrid() const { return mIconsPerRow >= 1 && mIconSize.x > 0.0f && mIconSize.y > 0.0f; }
    // -1 for none; a point right of the last column picks nothing.
    int _iconFromPos(Vector2 p) const;
    void _updateFinger();

    using Widget::draw;
    void draw(SpriteBatch* batch) override;
    void reset() override { mFinger = nullptr; }
    bool update(float dt, WidgetActionRet& record) override;
    void setProperties(PropertyList const& properties) override;
    bool acceptNewFingerDown(int id, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int id, FingerInfo* finger) override;
    bool releaseFingerMoved(int id, FingerInfo* finger) override;
    bool releaseFingerStayed(int id, FingerInfo* finger) override;
    void releaseFingerUp(int id, FingerInfo* finger) override;
    bool releaseFingerLeft(int id, FingerInfo* finger) override;
    void notifyFingerLost(int id, FingerInfo* finger) override;

    std::vector<Icon> mIcons;
    int mIconsPerRow;
    int mEdgePadding;
    int mIconPadding;
    Vector2 mIconSize;
    float mVelocity;
    float mDamping;
    float mScroll;
    float mFingerDelta;
    float mMinScroll;
    int mPressedIndex;
    int mSelectedIndex;
    bool mSelectionPending;
    bool mScrollToSelection;
    FingerInfo* mFinger;

private:
    void _updateMinScroll();
    Vector2 _downDirection() const;
};

} // namespace Vostrel
