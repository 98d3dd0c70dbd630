/*
 * Tracks up to two fingers and turns them into a steering side and a pinch amount on each update.
 * The finger callbacks fill and empty two borrowed pointers through _take and _forget, and update
 * reads positions straight from them. A pointer therefore has to be dropped by an up, left or lost
 * callback, or by reset, before its FingerInfo goes away.
 */
#include "Vostrel/widgets/Widget_ClassicControls.h"

namespace Vostrel {

Widget_ClassicControls::Widget_ClassicControls(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_CLASSIC_CONTROLS, pos, size, PortraitUp, 1), mMainFinger(nullptr), mSecondFinger(nullptr) {
    mCustomizable = false;
}

Widget_ClassicControls::~Widget_ClassicControls() {}

Vector2 Widget_ClassicControls::getMainFingerPos() const {
    return mMainFinger ? mMainFinger->curPos : Vector2(0.0f, 0.0f);
}

void Widget_ClassicControls::reset() {
    mMainFinger = nullptr;
    mSecondFinger = nullptr;
}

// Fills the main slot first, then the second; a third finger is refused.
bool Widget_ClassicControls::_take(FingerInfo* finger) {
    if (!mMainFinger) {
        mMainFinger = finger;
        return true;
    }
    if (!mSecondFinger) {
        mSecondFinger = finger;
        return true;
    }
    return false;
}

void Widget_ClassicControls::_forget(FingerInfo* finger) {
    if (finger && finger == mMainFinger) {
        // The second finger moves up to main, so steering carries on with it and a lone finger is
        // always the main one.
        mMainFinger = mSecondFinger;
        mSecondFinger = nullptr;
    } else if (finger && finger == mSecondFinger) {
        mSecondFinger = nullptr;
    }
}

bool Widget_ClassicControls::acceptNewFingerDown(int id, FingerInfo* finger) {
    (void)id;
    return _take(finger);
}

bool Widget_ClassicControls::acceptNewFingerEntered(int id, FingerInfo* finger) {
    (void)id;
    return _take(finger);
}

bool Widget_ClassicControls::releaseFingerMoved(int id, FingerInfo* finger) {
    (void)id;
    (void)finger;
    return false;
}

bool Widget_ClassicControls::releaseFingerStayed(int id, FingerInfo* finger) {
    (void)id;
    (void)finger;
    return false;
}

void Widget_ClassicControls::releaseFingerUp(int id, FingerInfo* finger) {
    (void)id;
    _forget(finger);
}

bool Widget_ClassicControls::releaseFingerLeft(int id, FingerInfo* finger) {
    (void)id;
    _forget(finger);
    return true;
}

void Widget_ClassicControls::notifyFingerLost(int id, FingerInfo* finger) {
    (void)id;
    _forget(finger);
}

bool Widget_ClassicControls::update(float dt, WidgetActionRet& record) {
    (void)dt;
    // Both values are cleared first because update returns true even with no finger, so the caller
    // then reads zeros.
    record.valFloat1 = 0.0f;
    record.valFloat2 = 0.0f;
    if (!mMainFinger) {
        return true;
    }
    Vector2 const centre = getWorldPosition2D();
    bool const landscape = mOrientation == LandscapeDown || mOrientation == LandscapeUp;
    float const along = landscape ? mMainFinger->curPos.y - centre.y : mMainFinger->curPos.x - centre.x;
    // A finger exactly on the centre counts as the negative side. With the centre at x 160 and a
    // finger at x 200, along is 40 and side is 1; PortraitDown turns that into -1.
    float side = along > 0.0f ? 1.0f : -1.0f;
    if (mOrientation == PortraitDown || mOrientation == LandscapeDown) {
        side = -side;
    }
    record.valFloat1 = side;
    if (mSecondFinger) {
        float const now = (mMainFinger->curPos - mSecondFinger->curPos).length();
        float const before = (mMainFinger->lastPos - mSecondFinger->lastPos).length();
        // Positive when the fingers spread: 100 apart before and 120 now gives 20.
        record.valFloat2 = now - before;
    }
    return true;
}

} // namespace Vostrel
