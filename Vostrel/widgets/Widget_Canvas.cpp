/*
 * Turns up to two fingers into press, tap, release, drag and pinch events. The finger callbacks
 * fill two slots and leave at most one pending event, a later one overwriting an earlier one;
 * update then hands it out through the record and clears it. A pinch is never pending: update
 * derives it from the two held fingers when nothing else waits. The slots point at finger records
 * that this widget reads but does not delete.
 */
#include "Vostrel/widgets/Widget_Canvas.h"
#include "Vostrel/widgets/LayoutReader.h"

namespace Vostrel {

Widget_Canvas::Widget_Canvas(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_CANVAS, pos, size, PortraitUp, 1), mTapDuration(0.25f), mTapThreshold(10.0f) {
    init();
}

Widget_Canvas::~Widget_Canvas() {}

void Widget_Canvas::init() {
    mFirstFinger = nullptr;
    mSecondFinger = nullptr;
    mFirstFingerID = 0;
    mSecondFingerID = 0;
    mTapTimer = 0.0f;
    mPendingEvent = EVENT_NONE;
    mPressPosition = Vector2(0.0f, 0.0f);
    mAcceptsEntered = true;
}

// Empties the slots without raising an event; one already pending is still reported by the next
// update.
void Widget_Canvas::reset() {
    mFirstFinger = nullptr;
    mSecondFinger = nullptr;
}

void Widget_Canvas::setProperties(PropertyList const& properties) {
    Widget::setProperties(properties);
    if (Property const* p = properties.getValueForKey("TapDuration")) {
        mTapDuration = p->asFloat();
    }
    if (Property const* p = properties.getValueForKey("TapThreshold")) {
        mTapThreshold = p->asFloat();
    }
    if (Property const* p = properties.getValueForKey("AcceptsEntered")) {
        // Only the value 1 turns this on; a missing key keeps the current setting.
        mAcceptsEntered = p->asInt() == 1;
    }
}

bool Widget_Canvas::_acceptFinger(int id, FingerInfo* finger) {
    if (!mFirstFinger) {
        mFirstFinger = finger;
        mFirstFingerID = id;
        return true;
    }
    if (!mSecondFinger) {
        mSecondFinger = finger;
        mSecondFingerID = id;
        return true;
    }
    // Both slots are taken, so a third finger is refused.
    return false;
}

bool Widget_Canvas::_releaseFinger(FingerInfo* finger) {
    if (!finger) {
        return false;
    }
    // Lifting the second finger raises no event; the first simply carries on.
    if (finger == mSecondFinger) {
        mSecondFinger = nullptr;
        return true;
    }
    if (finger != mFirstFinger) {
        return false;
    }
    // Both limits are exclusive. With the default threshold of 10, a press at (100, 100) lifted at
    // (106, 108) has moved exactly 10, so it is a release however short it was.
    bool const tap = mTapTimer < mTapDuration &&
                     (finger->curPos - mPressPosition).length() < mTapThreshold;
    if (tap) {
        mPendingEvent = EVENT_TAP;
        mPressPosition = finger->curPos;
    } else if (mSecondFinger) {
        // A finger is still held, so the gesture goes on and no release is reported.
        mPendingEvent = EVENT_NONE;
    } else {
        mPendingEvent = EVENT_RELEASE;
        mPressPosition = finger->curPos;
    }
    // The remaining finger moves into the first slot, which keeps the rule that a second finger is
    // held only alongside a first.
    mFirstFinger = mSecondFinger;
    mFirstFingerID = mSecondFingerID;
    mSecondFinger = nullptr;
    return true;
}

bool Widget_Canvas::acceptNewFingerDown(int id, FingerInfo* finger) {
    if (!_acceptFinger(id, finger)) {
        return false;
    }
    mTapTimer = 0.0f;
    mPressPosition = finger->curPos;
    mPendingEvent = EVENT_PRESS;
    return true;
}

bool Widget_Canvas::acceptNewFingerEntered(int id, FingerInfo* finger) {
    // The setting is tested first, so a refused finger occupies no slot. An accepted one raises no
    // press event.
    if (!mAcceptsEntered || !_acceptFinger(id, finger)) {
        return false;
    }
    mTapTimer = -1.0f;
    return true;
}

bool Widget_Canvas::releaseFingerMoved(int id, FingerInfo* finger) {
    (void)id;
    // With two fingers held, movement is left to the pinch in update.
    if (finger == mFirstFinger && !mSecondFinger) {
        mPendingEvent = EVENT_DRAG;
    }
    return false;
}

bool Widget_Canvas::releaseFingerStayed(int id, FingerInfo* finger) {
    // A single resting finger also raises EVENT_DRAG, so drags are reported while it is held
    // still.
    return releaseFingerMoved(id, finger);
}

void Widget_Canvas::releaseFingerUp(int id, FingerInfo* finger) {
    (void)id;
    _releaseFinger(finger);
}

bool Widget_Canvas::releaseFingerLeft(int id, FingerInfo* finger) {
    (void)id;
    // Leaving is handled like a lift, so it too can end in a tap or a release.
    return _releaseFinger(finger);
}

void Widget_Canvas::notifyFingerLost(int id, FingerInfo* finger) {
    (void)id;
    _releaseFinger(finger);
}

bool Widget_Canvas::update(float dt, WidgetActionRet& record) {
    // The tap timer runs while the finger that pressed is held, so a long press that ends
    // where it began is a release, not a tap.
    if (mFirstFinger) {
        mTapTimer += dt;
    }
    // Written on each call, even when no event is reported.
    record.valInt3 = mFirstFingerID;
    switch (mPendingEvent) {
    case EVENT_PRESS:
    case EVENT_TAP:
    case EVENT_RELEASE:
        record.valInt2 = mPendingEvent;
        // For a tap or a release this member already holds the lift position, not where the press
        // began.
        record.valFloat1 = mPressPosition.x;
        record.valFloat2 = mPressPosition.y;
        mPendingEvent = EVENT_NONE;
        return true;
    case EVENT_DRAG:
        // The slot may have been emptied by reset since the drag was raised; the drag is then
        // reported without a new movement.
        if (mFirstFinger) {
            Vector2 const moved = mFirstFinger->curPos - mFirstFinger->lastPos;
            record.valFloat1 = moved.x;
            record.valFloat2 = moved.y;
        }
        record.valInt2 = EVENT_DRAG;
        mPendingEvent = EVENT_NONE;
        return true;
    default:
        break;
    }
    if (mFirstFinger && mSecondFinger) {
        float const now = (mFirstFinger->curPos - mSecondFinger->curPos).length();
        float const before = (mFirstFinger->lastPos - mSecondFinger->lastPos).length();
        record.valInt2 = EVENT_PINCH;
        // Positive when the fingers spread: a distance going from 100 to 120 gives 20. It is
        // reported on each update that gets here, even when the change is 0.
        record.valFloat1 = now - before;
        return true;
    }
    return false;
}

void Widget_Canvas::readLayout(LayoutReader const& layout) {
    // Attributes that cannot be read leave the constructor's or an earlier value in place.
    float value = 0.0f;
    if (layout.readFloat("tapDuration", value))
        mTapDuration = value;
    if (layout.readFloat("tapDistance", value))
        mTapThreshold = value;
}

} // namespace Vostrel
