/*
 * Turns finger callbacks into tables that can be polled: the fingers held now, the ids that have
 * ended and the last position of each. Presses, and entering fingers where enabled, go through
 * _catch, movement goes through _stay, and the three kinds of ending go through _lose, which takes
 * the id out of the caught table and queues it as lost. A reader takes a lost id, asks
 * getLostFingerPosition for its place and then calls lostFingerHandled.
 */
#include "Vostrel/widgets/Widget_FingerCatcher.h"

#include <algorithm>

namespace Vostrel {

Widget_FingerCatcher::Widget_FingerCatcher(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_FINGER_CATCHER, pos, size, PortraitUp, 1), mAcceptsEntered(false) {
    init();
}

Widget_FingerCatcher::~Widget_FingerCatcher() {}

void Widget_FingerCatcher::init() {
    mAcceptsEntered = false;
}

Vector2 Widget_FingerCatcher::getLostFingerPosition(int id) const {
    std::map<int, Vector2>::const_iterator it = mFingerPositions.find(id);
    return it == mFingerPositions.end() ? Vector2(0.0f, 0.0f) : it->second;
}

void Widget_FingerCatcher::lostFingerHandled(int id) {
    std::list<int>::iterator it = std::find(mLostFingers.begin(), mLostFingers.end(), id);
    if (it != mLostFingers.end()) {
        mLostFingers.erase(it);
    }
}

// Fingers dropped here are not queued as lost: when they end later, _lose no longer finds them and
// returns. Ids already queued stay until they are handled.
void Widget_FingerCatcher::reset() {
    mCaughtFingers.clear();
}

bool Widget_FingerCatcher::update(float dt, WidgetActionRet& record) {
    (void)dt;
    record.valInt2 = int(mCaughtFingers.size());
    record.valInt3 = int(mLostFingers.size());
    return true;
}

void Widget_FingerCatcher::setProperties(PropertyList const& properties) {
    Widget::setProperties(properties);
    if (Property const* p = properties.getValueForKey("AcceptsEntered")) {
        mAcceptsEntered = p->asBool();
    }
}

void Widget_FingerCatcher::_catch(int id, FingerInfo* finger) {
    CaughtFingerInfo info;
    info.mUpdateCount = 0;
    info.mFinger = finger;
    mCaughtFingers[id] = info;
    mFingerPositions[id] = finger->curPos;
}

void Widget_FingerCatcher::_stay(int id, FingerInfo* finger) {
    mFingerPositions[id] = finger->curPos;
    std::map<int, CaughtFingerInfo>::iterator it = mCaughtFingers.find(id);
    if (it != mCaughtFingers.end()) {
        ++it->second.mUpdateCount;
    }
}

// Only a finger still in the caught table is queued, so two endings reported for one catch, say
// releaseFingerLeft and then notifyFingerLost, add its id once.
void Widget_FingerCatcher::_lose(int id, FingerInfo* finger) {
    std::map<int, CaughtFingerInfo>::iterator it = mCaughtFingers.find(id);
    if (it == mCaughtFingers.end()) {
        return;
    }
    mCaughtFingers.erase(it);
    mLostFingers.push_back(id);
    mFingerPositions[id] = finger->curPos;
}

bool Widget_FingerCatcher::acceptNewFingerDown(int id, FingerInfo* finger) {
    _catch(id, finger);
    return true;
}

bool Widget_FingerCatcher::acceptNewFingerEntered(int id, FingerInfo* finger) {
    if (mAcceptsEntered) {
        _catch(id, finger);
    }
    return mAcceptsEntered;
}

bool Widget_FingerCatcher::releaseFingerMoved(int id, FingerInfo* finger) {
    _stay(id, finger);
    return false;
}

bool Widget_FingerCatcher::releaseFingerStayed(int id, FingerInfo* finger) {
    _stay(id, finger);
    return false;
}

void Widget_FingerCatcher::releaseFingerUp(int id, FingerInfo* finger) {
    _lose(id, finger);
}

bool Widget_FingerCatcher::releaseFingerLeft(int id, FingerInfo* finger) {
    _lose(id, finger);
    return true;
}

void Widget_FingerCatcher::notifyFingerLost(int id, FingerInfo* finger) {
    _lose(id, finger);
}

} // namespace Vostrel
