#ifndef VOSTREL_SCREENS_TRANSITION_WIDGET_SLIDE_H
#define VOSTREL_SCREENS_TRANSITION_WIDGET_SLIDE_H

#include "Vostrel/core/AABB.h"
#include "Vostrel/screens/Transition.h"

#include <functional>
#include <map>

namespace Vostrel {

class Widget;
class WidgetManager;

// What the widget slide needs of the widget toolkit, installed by the toolkit. Until it is
// installed the slide finds no widgets: it still runs its phases and draws its caption.
struct WidgetSlideHooks {
    // The largest widget id the manager has handed out so far.
    std::function<int(WidgetManager& manager)> highestWidgetId;
    // WidgetManager::getWidget: the widget with that id, or null.
    std::function<Widget*(WidgetManager& manager, int id)> getWidget;
    // The widget's WidgetType; group widgets (16) are not moved.
    std::function<int(Widget& widget)> widgetType;
    // Widget::getAABB: the bounding box in screen pixels, refreshed first.
    std::function<AABB(Widget& widget)> getAABB;
    // The widget's position in the world, as the scene node gives it.
    std::function<Vector2(Widget& widget)> worldPosition;
    // Widget::applyPositionOffset2D: moves the widget's local position.
    std::function<void(Widget& widget, Vector2 const& offset)> applyPositionOffset2D;
};

// No cover is drawn: the widgets of the top screens slide off in one direction and the
// widgets of the new top screens slide in from the other. A box sweeps across the screens;
// each widget starts moving when the box reaches it, over a quarter of the duration with
// "slideStagger" (the default) or half of it without.
class Transition_Widget_Slide : public Transition {
public:
    static int const kGroupWidgetType = 16;

    Transition_Widget_Slide();
    ~Transition_Widget_Slide() override;

    void setup(float duration) override;
    void setup(float duration, PropertyList const& parameters) override;
    unsigned int update(float dt) override;
    void draw() override;

    static WidgetSlideHooks& widgetHooks();

    Vector2 const& getStartPosition() const { return mStartPosition; }
    Vector2 const& getMiddlePosition() const { return mMiddlePosition; }
    Vector2 const& getEndPosition() const { return mEndPosition; }
    Vector2 const& getBoxCentre() const { return mCurrentBoxCentre; }
    AABB const& getSweepBox() const { return mSweepBox; }
    // Seconds left for each collected widget; -1 for one the box has not reached yet.
    std::map<Widget*, float> const& getWidgetTimes() const { return mWidgetTimes; }

private:
    void _populateWidgetManagerMap();
    void _setPositionsByDirection(AABB box);
    void _moveBoxTo(Vector2 const& centre);
    void _findWidgetsInAABB();
    void _updateWidgetManagers(float dt);
    void _landWidgets();
    Vector2 _pathPoint(float time, float total) const;

    bool mSlidingIn;
    bool mCovered;
    bool mOutOffsetApplied;
    Vector2 mStartPosition;
    Vector2 mMiddlePosition;
    Vector2 mEndPosition;
    Vector2 mDirectionIn;
    Vector2 mDirectionOut;
    Vector2 mCurrentBoxCentre;
    AABB mSweepBox;
    int mHighestWidgetIndex;
    int mScreensToInclude;
    bool mStagger;
    std::map<Widget*, float> mWidgetTimes;
};

} // namespace Vostrel

#endif
