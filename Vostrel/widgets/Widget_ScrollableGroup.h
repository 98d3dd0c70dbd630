// A view that scrolls a widget group by dragging: the group follows the finger, glides on
// after a release, springs back to its limits and can be moved by eased dollies. The group
// is not owned; the view never reports an event.
#pragma once

#include "Vostrel/widgets/Widget.h"

namespace Vostrel {

class Widget_Group;

class Widget_ScrollableGroup : public Widget {
public:
    Widget_ScrollableGroup(int id, Vector2 pos, Vector2 size);
    // Shares the group (it is not owned).
    Widget_ScrollableGroup(Widget_ScrollableGroup const& other) = default;
    Widget_ScrollableGroup& operator=(Widget_ScrollableGroup const& other) = default;
    ~Widget_ScrollableGroup() override;

    void init();
    void setGroup(Widget_Group* group);
    Widget_Group* getGroup() const { return mGroup; }
    void setDirectionMask(Vector2 mask) { mDirectionMask = mask; }

    void snapTo(Vector2 relative);
    // An id no member bears leaves the offset as it is (logged).
    void snapTo(int widgetId);
    void dollyTo(Vector2 relative, float duration);
    void dollyTo(int widgetId, float duration);
    void dollyFromTo(Vector2 fromRelative, Vector2 toRelative, float duration);
    void dollyFromTo(int fromWidgetId, int toWidgetId, float duration);
    void dollyToFromCurrentPosition(Vector2 relativeStep, float duration);
    Vector2 addOffsetToRelativePosition(Vector2 const& relativeStep);

    using Widget::draw;
    void draw(SpriteBatch* batch) override;
    bool update(float dt, WidgetActionRet& record) override;
    bool acceptNewFingerDown(int id, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int id, FingerInfo* finger) override;
    bool releaseFingerMoved(int id, FingerInfo* finger) override;
    bool releaseFingerStayed(int id, FingerInfo* finger) override;
    void releaseFingerUp(int id, FingerInfo* finger) override;
    bool releaseFingerLeft(int id, FingerInfo* finger) override;
    void notifyFingerLost(int id, FingerInfo* finger) override;

    Vector2 _relativePositionToOffset(Vector2 const& relative);
    // False (offset untouched) when the group has no member with the id.
    bool _widgetPositionToOffset(int widgetId, Vector2& offset);
    Vector2 _clampInBounds(Vector2 const& offset) const;
    void _dollyFromTo(Vector2 const& from, Vector2 const& to, float duration);
    void _updateFinger(bool firstTouch);

    FingerInfo* mFinger;
    int mFingerID;
    Widget_Group* mGroup;
    Vector2 mGroupSize;
    Vector2 mMaxOffset;
    Vector2 mMinOffset;
    Vector2 mOffset;
    Vector2 mFingerDelta;
    Vector2 mBasePosition;
    Vector2 mVelocity;
    float mDamping;
    Vector2 mDirectionMask;
    float mDollyTime;
    float mDollyDuration;
    Vector2 mDollyFrom;
    Vector2 mDollyTo;
    int mOverDrag;

private:
    void _release();
};

// One axis of a glide's pull back: past a limit the value returns by half the remaining
// distance while that distance (truncated) exceeds the threshold, then lands exactly.
float scrollPullBack(float value, float low, float high, float threshold, float fraction);
// A noted press the manager no longer tracks (it went to another widget and ended there).
bool scrollPressEnded(WidgetManager const* manager, int fingerId);

} // namespace Vostrel
