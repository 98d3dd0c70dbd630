/*
 * Scrolls a group by keeping an offset from a fixed base position and writing the sum to the group
 * in update(). Three sources change the offset, in this order of priority: a running dolly, a held
 * finger, and otherwise a damped glide that is pulled back inside the limits. setGroup() derives
 * those limits from the sizes and must come before snaps and dollies, which convert relative
 * positions or member ids into clamped offsets. Two free helpers, for the pull back and for
 * detecting an ended press, serve the other scrolling widgets as well.
 */
#include "Vostrel/widgets/Widget_ScrollableGroup.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Group.h"

#include <algorithm>
#include <cmath>

namespace Vostrel {

// With high 100, threshold 3 and fraction 0.5, a value of 120 goes to 110, 105, 102.5 and then
// 100. Without the final landing the halving would creep towards the limit.
float scrollPullBack(float value, float low, float high, float threshold, float fraction) {
    float target;
    if (value > high) {
        target = high;
    } else if (value < low) {
        target = low;
    } else {
        return value;
    }
    float const d = target - value;
    if (std::abs(int(d)) > threshold) {
        return value + d * fraction;
    }
    return target;
}

// Without a manager the answer is false, so a noted press then stays noted.
bool scrollPressEnded(WidgetManager const* manager, int fingerId) {
    return fingerId != -1 && manager && manager->getFinger(fingerId) == nullptr;
}

Widget_ScrollableGroup::Widget_ScrollableGroup(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_SCROLLABLE_GROUP, pos, size, PortraitUp, 1), mGroup(nullptr), mBasePosition(pos) {
    init();
}

Widget_ScrollableGroup::~Widget_ScrollableGroup() { mGroup = nullptr; }

// Resets motion and finger state only; the group, its limits and the base position are kept.
void Widget_ScrollableGroup::init() {
    mFinger = nullptr;
    mFingerID = -1;
    mOffset = Vector2(0.0f, 0.0f);
    mFingerDelta = Vector2(0.0f, 0.0f);
    mVelocity = Vector2(0.0f, 0.0f);
    mDamping = 0.9f;
    mDirectionMask = Vector2(1.0f, 1.0f);
    mDollyTime = -1.0f;
    mDollyDuration = 0.0f;
    mDollyFrom = Vector2(0.0f, 0.0f);
    mDollyTo = Vector2(0.0f, 0.0f);
    mOverDrag = 200;
}

// The limits are computed from the sizes at this moment, so call it again after the group or the
// view changes size. A group 1000 wide in a view of 400 may move 300 either way. On an axis where
// the group is smaller than the view, both limits are zero.
void Widget_ScrollableGroup::setGroup(Widget_Group* group) {
    mGroup = group;
    if (!group) {
        return;
    }
    mGroupSize = group->getSize();
    Vector2 const view = getSize();
    mMaxOffset = (mGroupSize - view) * 0.5f;
    mMinOffset = (mGroupSize - view) * -0.5f;
    if (mGroupSize.x < view.x) {
        mMaxOffset.x = mMinOffset.x = 0.0f;
    }
    if (mGroupSize.y < view.y) {
        mMaxOffset.y = mMinOffset.y = 0.0f;
    }
}

Vector2 Widget_ScrollableGroup::_clampInBounds(Vector2 const& o) const {
    return Vector2(std::min(std::max(o.x, mMinOffset.x), mMaxOffset.x),
                   std::min(std::max(o.y, mMinOffset.y), mMaxOffset.y));
}

// Relative 0 is the middle and -1 and 1 are the edges. With a group of 1000 in a view of 400, 1
// gives -300, because the group moves left to show its right side.
Vector2 Widget_ScrollableGroup::_relativePositionToOffset(Vector2 const& r) {
    Vector2 const view = getSize();
    return _clampInBounds(Vector2(-r.x * (mGroupSize.x - view.x) * 0.5f, -r.y * (mGroupSize.y - view.y) * 0.5f));
}

bool Widget_ScrollableGroup::_widgetPositionToOffset(int widgetId, Vector2& offset) {
    Widget* member = mGroup ? mGroup->getWidget(widgetId) : nullptr;
    if (!member) {
        Logger::printf("Vostrel", 2, "Widget_ScrollableGroup [%s]: no member %d to scroll to\n", getName(), widgetId);
        return false;
    }
    // Both positions are world positions, so the current scroll cancels out. A member 200 to the
    // right of the group's position needs the offset -200, if the limits allow it.
    offset = _clampInBounds((member->getWorldPosition2D() - mGroup->getWorldPosition2D()) * -1.0f);
    return true;
}

// The mask zeroes the offset on a locked axis. A running dolly writes its own offset in the next
// update() and so overrides the snap.
void Widget_ScrollableGroup::snapTo(Vector2 relative) { mOffset = _relativePositionToOffset(relative) * mDirectionMask; }

void Widget_ScrollableGroup::snapTo(int widgetId) {
    Vector2 offset;
    if (_widgetPositionToOffset(widgetId, offset)) {
        mOffset = offset * mDirectionMask;
    }
}

// Replaces a dolly already under way. A time of 0 starts it, while -1 means none is running. Both
// ends are clamped, so a start taken from an overdragged offset begins at the limit.
void Widget_ScrollableGroup::_dollyFromTo(Vector2 const& from, Vector2 const& to, float duration) {
    mDollyFrom = _clampInBounds(from);
    mDollyTo = _clampInBounds(to);
    mDollyDuration = duration;
    mDollyTime = 0.0f;
}

void Widget_ScrollableGroup::dollyTo(Vector2 relative, float duration) {
    _dollyFromTo(mOffset, _relativePositionToOffset(relative), duration);
}

void Widget_ScrollableGroup::dollyTo(int widgetId, float duration) {
    Vector2 to;
    if (_widgetPositionToOffset(widgetId, to)) {
        _dollyFromTo(mOffset, to, duration);
    }
}

void Widget_ScrollableGroup::dollyFromTo(Vector2 fromRelative, Vector2 toRelative, float duration) {
    _dollyFromTo(_relativePositionToOffset(fromRelative), _relativePositionToOffset(toRelative), duration);
}

void Widget_ScrollableGroup::dollyFromTo(int fromWidgetId, int toWidgetId, float duration) {
    Vector2 from;
    Vector2 to;
    if (_widgetPositionToOffset(fromWidgetId, from) && _widgetPositionToOffset(toWidgetId, to)) {
        _dollyFromTo(from, to, duration);
    }
}

void Widget_ScrollableGroup::dollyToFromCurrentPosition(Vector2 relativeStep, float duration) {
    _dollyFromTo(mOffset, addOffsetToRelativePosition(relativeStep), duration);
}

// The step counts from the current offset and not from the middle: with a group of 1000 in a view
// of 400, a step of 0.5 moves the offset by -150.
Vector2 Widget_ScrollableGroup::addOffsetToRelativePosition(Vector2 const& relativeStep) {
    Vector2 const view = getSize();
    Vector2 const step(-relativeStep.x * (mGroupSize.x - view.x) * 0.5f,
                       -relativeStep.y * (mGroupSize.y - view.y) * 0.5f);
    return _clampInBounds(mOffset + step);
}

void Widget_ScrollableGroup::draw(SpriteBatch* batch) { Widget::draw(batch); }

bool Widget_ScrollableGroup::update(float dt, WidgetActionRet&) {
    if (!mGroup) {
        return false;
    }
    // A press noted but never taken ends with its finger.
    if (!mFinger && scrollPressEnded(mWidgetMgr, mFingerID)) {
        mFingerID = -1;
        mVelocity = Vector2(0.0f, 0.0f);
    }
    // The group is placed before the offset advances, so a change made below shows in the next
    // update.
    mGroup->setLocalPosition2D(mBasePosition + mOffset);
    if (mDollyTime != -1.0f) {
        mDollyTime += dt;
        // A dolly without length goes straight to its end.
        float t = mDollyDuration > 0.0f ? mDollyTime / mDollyDuration : 1.0f;
        // A long frame may push the time past the duration; the clamp makes the last step land on
        // the end.
        t = std::min(std::max(t, 0.0f), 1.0f);
        mOffset = mDollyFrom.slerp(mDollyTo, t) * mDirectionMask;
        if (mDollyTime >= mDollyDuration) {
            mDollyTime = -1.0f;
        }
    } else if (mFinger) {
        if (dt > 0.0f) {
            mVelocity = mFingerDelta / dt;
        }
    } else {
        // Damping acts once per call, whatever dt is: a speed of 100 becomes 90, then 81.
        mVelocity = mVelocity * mDamping;
        mOffset = mOffset + mVelocity * dt;
        mOffset.x = scrollPullBack(mOffset.x, mMinOffset.x, mMaxOffset.x, 3.0f, 0.5f);
        mOffset.y = scrollPullBack(mOffset.y, mMinOffset.y, mMaxOffset.y, 3.0f, 0.5f);
    }
    return false;
}

// Inside the limits the offset follows the finger fully; past one it follows at half speed, and it
// stops once the unhalved sum exceeds overDrag. With high 300 and overDrag 200, 290 plus 30 gives
// 305, while 490 plus 20 stays at 490.
static float dragAxis(float offset, float delta, float low, float high, float overDrag) {
    float const p = offset + delta;
    if (p > high) {
        return p <= high + overDrag ? offset + delta * 0.5f : offset;
    }
    if (p < low) {
        return p >= low - overDrag ? offset + delta * 0.5f : offset;
    }
    return p;
}

// Dragging has no effect while a dolly runs, so the two never compete for the offset.
void Widget_ScrollableGroup::_updateFinger(bool firstTouch) {
    if (mDollyTime != -1.0f) {
        return;
    }
    if (firstTouch) {
        mVelocity = Vector2(0.0f, 0.0f);
        mFingerDelta = Vector2(0.0f, 0.0f);
    } else if (mFinger) {
        mFingerDelta = mFinger->curPos - mFinger->lastPos;
    }
    mFingerDelta = mFingerDelta * mDirectionMask;
    float const over = float(mOverDrag);
    mOffset.x = dragAxis(mOffset.x, mFingerDelta.x, mMinOffset.x, mMaxOffset.x, over);
    mOffset.y = dragAxis(mOffset.y, mFingerDelta.y, mMinOffset.y, mMaxOffset.y, over);
    // Masking the delta stops new movement on a locked axis; masking the offset also clears what
    // was there before.
    mOffset = mOffset * mDirectionMask;
}

bool Widget_ScrollableGroup::acceptNewFingerDown(int id, FingerInfo*) {
    // A press stops the glide but is not taken. Until the finger enters or moves, update() goes on
    // pulling an overdragged group back.
    if (isEnabled() && mFingerID == -1) {
        mFingerID = id;
        _updateFinger(true);
    }
    return false;
}

bool Widget_ScrollableGroup::acceptNewFingerEntered(int id, FingerInfo* finger) {
    if (!isEnabled() || mFinger) {
        return false;
    }
    mFingerID = id;
    mFinger = finger;
    _updateFinger(true);
    return true;
}

bool Widget_ScrollableGroup::releaseFingerMoved(int, FingerInfo* finger) {
    mFinger = finger;
    _updateFinger(false);
    return false;
}

bool Widget_ScrollableGroup::releaseFingerStayed(int id, FingerInfo* finger) { return releaseFingerMoved(id, finger); }

// The velocity is left alone on purpose of the glide: update() carries it on once no finger is
// held.
void Widget_ScrollableGroup::_release() {
    mFingerID = -1;
    mFinger = nullptr;
}

void Widget_ScrollableGroup::releaseFingerUp(int, FingerInfo*) { _release(); }

bool Widget_ScrollableGroup::releaseFingerLeft(int, FingerInfo*) {
    _release();
    return true;
}

void Widget_ScrollableGroup::notifyFingerLost(int, FingerInfo*) { _release(); }

} // namespace Vostrel
