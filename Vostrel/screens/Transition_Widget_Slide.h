#ifndef VOSTREL_SCREENS_TRANSITION_WIDGET_SLIDE_H
#define VOSTREL_SCREENS_TRANSITION_WIDGET_SLIDE_H

#include "Vostrel/core/AABB.h"
#include "Vostrel/screens/Transition.h"

#include <map>

namespace Vostrel {

class GameScreen;
class Widget;

// No cover is drawn: the widgets of the top screens slide off in one direction and the
// widgets of the new top screens slide in from the other. A box sweeps across the screens;
// each widget starts moving when the box reaches it, over a quarter of the duration with
// "slideStagger" (the default) or half of it without. Group widgets are not moved (their
// members are widgets of their own).
class Transition_Widget_Slide : public Transition {
public:
    Transition_Widget_Slide();
    ~Transition_Widget_Slide() override;

    void setup(float duration) override;
    void setup(float duration, PropertyList const& parameters) override;
    unsigned int update(float dt) override;
    void draw() override;
    // Drops the widgets collected from that screen: they go with it.
    void screenRemoved(GameScreen const* screen) override;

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
    // The screen each collected widget came from, so that a screen leaving the stack while
    // the slide runs takes its widgets out of the slide.
    std::map<Widget*, GameScreen const*> mWidgetScreens;
};

} // namespace Vostrel

#endif
