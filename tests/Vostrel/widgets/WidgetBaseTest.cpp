// The widget base: hit boxes, texture slots, name maps, copies.
#include "WidgetTestSupport.h"

#include "Vostrel/widgets/Widget.h"
#include "Vostrel/widgets/WidgetManager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Vostrel;

namespace {

// The two area corners are fractions of the widget's size and count only when withArea is set;
// expected is the box in world units after orientation, area and scale.
struct HitBoxRow {
    WidgetOrientation orientation;
    Vector2 areaTopLeft;
    Vector2 areaBottomRight;
    bool withArea;
    Vector2 scale;
    AABB expected;
};

// Keeps the slots that reach the _textureWasSet hook, in order, so a test can tell a slot that was
// set from one that was refused or merely created.
class SlotWatcher : public Widget {
public:
    SlotWatcher() : Widget(3, WT_LABEL, Vector2(0, 0), Vector2(1, 1), PortraitUp, 1) {}
    std::vector<int> seen;

protected:
    void _textureWasSet(int slot, SharedPtr<Texture> texture) override {
        (void)texture;
        seen.push_back(slot);
    }
};

} // namespace

// Worked from the centre: half of (100, 40) gives 200 ± 50 by 300 ± 20 upright, and the landscape
// rows swap the halves to 200 ± 20 by 300 ± 50. The area row keeps the middle half of the width,
// 150 + 25 to 150 + 75. Scaling by (2, 0.5) makes the size (200, 20), so 100 to 300 by 290 to 310.
TEST(WidgetBase, HitBoxes) {
    // A widget of (100, 40) at (200, 300).
    HitBoxRow const rows[] = {
        {PortraitUp, {}, {}, false, {1, 1}, AABB(Vector2(150, 280), Vector2(250, 320))},
        {PortraitDown, {}, {}, false, {1, 1}, AABB(Vector2(150, 280), Vector2(250, 320))},
        {LandscapeUp, {}, {}, false, {1, 1}, AABB(Vector2(180, 250), Vector2(220, 350))},
        {LandscapeDown, {}, {}, false, {1, 1}, AABB(Vector2(180, 250), Vector2(220, 350))},
        {PortraitUp, {0.25f, 0}, {0.75f, 1}, true, {1, 1}, AABB(Vector2(175, 280), Vector2(225, 320))},
        {PortraitUp, {}, {}, false, {2, 0.5f}, AABB(Vector2(100, 290), Vector2(300, 310))},
    };
    for (HitBoxRow const& row : rows) {
        Widget w(1, WT_LABEL, Vector2(200, 300), Vector2(100, 40), row.orientation, 1);
        // The empty corners in the other rows are placeholders that are not passed on, so those
        // rows measure the widget's default area.
        if (row.withArea) {
            w.setCustomizeAreaTop(row.areaTopLeft);
            w.setCustomizeAreaBottom(row.areaBottomRight);
        }
        w.setLocalScale2D(row.scale);
        EXPECT_EQ(row.expected, w.getAABB()) << widgetOrientationToString(row.orientation);
    }
}

TEST(WidgetBase, HitBoxFollowsParentsAndEdgesCount) {
    WidgetManager manager(nullptr, Vector2(1280, 720));
    Widget* parent = new Widget(1, WT_GROUP, Vector2(100, 100), Vector2(10, 10), PortraitUp, 1);
    // The child's position is relative to its parent: 100 + 50 puts its centre at (150, 100), and
    // half of its size, 10, goes to each side.
    Widget* child = new Widget(2, WT_LABEL, Vector2(50, 0), Vector2(20, 20), PortraitUp, 1);
    manager.addWidget(parent, 0);
    parent->addChild(child);
    EXPECT_EQ(AABB(Vector2(140, 90), Vector2(160, 110)), child->getAABB());
    // Only the parent moves, and no update runs before the next read, so the child's box has to
    // follow at once.
    parent->applyPositionOffset2D(Vector2(10, 0));
    EXPECT_EQ(AABB(Vector2(150, 90), Vector2(170, 110)), child->getAABB());
    // (170, 110) is exactly the bottom right corner, so a point on the edge counts as inside.
    EXPECT_TRUE(child->getAABB().contains(Vector2(170, 110)));
}

TEST(WidgetBase, TextureSlots) {
    SlotWatcher w;
    EXPECT_EQ(4u, w.getTextureSlotCount());
    // Indices off either end give an empty pointer. Reading must not grow the slots: after index
    // 10 there would be 11, not the 7 counted below.
    EXPECT_FALSE(w.getTexture(-1));
    EXPECT_FALSE(w.getTexture(10));
    EXPECT_FALSE(w._hasTexture(0));
    // Slot 6 needs seven entries, so 4 and 5 are created empty on the way. The hook hears of slot
    // 6 alone, and it does so even though the pointer set is empty.
    w.setTexture(6, SharedPtr<Texture>());
    EXPECT_EQ(7u, w.getTextureSlotCount());
    EXPECT_FALSE(w.getTexture(4));
    EXPECT_FALSE(w.getTexture(5));
    EXPECT_EQ(std::vector<int>({6}), w.seen);
    // A negative slot is refused rather than written before the vector.
    w.setTexture(-2, SharedPtr<Texture>());
    EXPECT_EQ(7u, w.getTextureSlotCount());
    EXPECT_EQ(std::vector<int>({6}), w.seen);
}

TEST(WidgetBase, NameMaps) {
    EXPECT_EQ(21u, Widget::widgetEnumMap.size());
    struct {
        char const* name;
        int value;
    } const kinds[] = {{"WT_CLASSIC_CONTROLS", 0}, {"WT_PUSH_BUTTON", 1}, {"WT_TOGGLE", 8}, {"WT_LABEL", 10},
                       {"WT_MOVING_TEXT_BOX", 12}, {"WT_SLIDEWHEEL", 13}, {"WT_GROUP", 16}, {"WT_ANIMATION", 20}};
    for (auto const& k : kinds) {
        // Starts as a kind that no row expects, so a lookup that returned true without writing its
        // result would fail.
        WidgetType type = WT_SPINNER;
        EXPECT_TRUE(Widget::getWidgetTypeFromString(k.name, type)) << k.name;
        EXPECT_EQ(k.value, int(type)) << k.name;
    }
    WidgetType untouched = WT_SPINNER;
    // A failed lookup leaves the caller's variable as it was, so a default can be put there
    // beforehand.
    EXPECT_FALSE(Widget::getWidgetTypeFromString("WT_BUTTON", untouched));
    EXPECT_EQ(WT_SPINNER, untouched);

    struct {
        char const* text;
        WidgetOrientation orientation;
    } const orientations[] = {{"PortraitDown", PortraitDown}, {"LANDSCAPEUP", LandscapeUp},
                              {"landscapedown", LandscapeDown}, {"PortraitUp", PortraitUp},
                              {"", PortraitUp},                 {"sideways", PortraitUp}};
    // Letter case is ignored, and an empty or unknown text falls back to PortraitUp instead of
    // failing.
    for (auto const& o : orientations) {
        EXPECT_EQ(o.orientation, stringToWidgetOrientation(o.text)) << o.text;
    }
    EXPECT_EQ("LandscapeDown", widgetOrientationToString(LandscapeDown));
    // A value outside the orientations prints as PortraitUp, the same fallback the parser uses.
    EXPECT_EQ("PortraitUp", widgetOrientationToString(WidgetOrientation(7)));
}

TEST(WidgetBase, IdsAnglesAndProperties) {
    Widget w(42, WT_LABEL, Vector2(0, 0), Vector2(10, 10), LandscapeUp, 3);
    EXPECT_EQ(42, w.getWidgetNameAsInt());
    EXPECT_EQ(3, w.getLayer());
    // The widget was never added to a manager, which is where a priority is given, so it reads -1.
    EXPECT_EQ(-1, w.getTouchPriority());
    w.setRotation(300.0f);
    // getRotation gives back the degrees that were set, without the orientation's share; _getAngle
    // adds that share and answers in radians.
    EXPECT_NEAR(300.0f, w.getRotation(), 1e-3f);
    // 90 for LandscapeUp plus 300 wraps to 30 degrees.
    EXPECT_NEAR(30.0f * 0.017453292f, w._getAngle(), 1e-5f);

    PropertyList p;
    p.setValueForKey("Visible", Property(0));
    // 2 ends up as disabled below, so a nonzero number alone does not switch the flag on.
    p.setValueForKey("Enabled", Property(2));
    p.setValueForKey("AllowCustomize", Property(0));
    p.setValueForKey("Transparency", Property(0.25f));
    p.setValueForKey("Orientation", Property(std::string("portraitdown")));
    w.setProperties(p);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.isEnabled());
    EXPECT_FALSE(w.isCustomizable());
    EXPECT_FLOAT_EQ(0.25f, w.mOpacityFactor);
    EXPECT_EQ(PortraitDown, w.getOrientation());

    // A base widget takes no finger and lets go of any.
    FingerInfo finger;
    EXPECT_FALSE(w.acceptNewFingerDown(0, &finger));
    EXPECT_FALSE(w.acceptNewFingerEntered(0, &finger));
    EXPECT_TRUE(w.releaseFingerMoved(0, &finger));
    EXPECT_TRUE(w.releaseFingerLeft(0, &finger));
}

TEST(WidgetBase, CopyIsUnlinkedAndAssignmentKeepsNameAndPlace) {
    WidgetManager manager(nullptr, Vector2(1280, 720));
    Widget* placed = new Widget(5, WT_LABEL, Vector2(10, 10), Vector2(4, 4), PortraitUp, 1);
    Widget* other = new Widget(6, WT_LABEL, Vector2(20, 20), Vector2(4, 4), PortraitUp, 1);
    manager.addWidget(other, 7);
    // Added last but with the lower number, placed must still come before other among the
    // siblings, which the next-sibling checks rely on.
    manager.addWidget(placed, 3);

    // The copy takes the name but no parent or sibling, since the links describe the original's
    // place in the manager's tree.
    Widget copy(*placed);
    EXPECT_STREQ("5", copy.getName());
    EXPECT_EQ(nullptr, copy.getParent());
    EXPECT_EQ(nullptr, copy.getNextSibling());

    Widget prototype(-1, WT_LABEL, Vector2(300, 200), Vector2(50, 20), LandscapeUp, 4);
    prototype.mOpacityFactor = 0.5f;
    *placed = prototype;
    EXPECT_STREQ("5", placed->getName());
    EXPECT_EQ(manager.getRoot(), placed->getParent());
    EXPECT_EQ(other, placed->getNextSibling());
    EXPECT_EQ(3, placed->getTouchPriority());
    EXPECT_EQ(&manager, placed->getWidgetMgr());
    // The prototype's layer 4 came over with the assignment, and the manager must take note:
    // layers 0 to 4 make five.
    EXPECT_EQ(5, manager.getLayerCount());
    // The position is copied although parent, sibling and priority stay, so placed moves without
    // changing its place in the tree.
    EXPECT_EQ(Vector2(300, 200), placed->getWorldPosition2D());
    EXPECT_FLOAT_EQ(0.5f, placed->mOpacityFactor);
    EXPECT_EQ(placed, manager.getWidget(5));
    EXPECT_EQ(other, manager.getWidget(6));
}
