// A touch area of up to two fingers that reports one event per update in valInt2: 1 press,
// 2 drag, 3 tap, 4 release, 5 pinch; valInt3 is the first finger's id.
#pragma once

#include "Vostrel/widgets/Widget.h"

namespace Vostrel {

class Widget_Canvas : public Widget {
public:
    enum Event : int {
        EVENT_NONE = 0,
        EVENT_PRESS = 1,
        EVENT_DRAG = 2,
        EVENT_TAP = 3,
        EVENT_RELEASE = 4,
        EVENT_PINCH = 5,
    };

    Widget_Canvas(int id, Vector2 pos, Vector2 size);
    ~Widget_Canvas() override;
    // Reads the kind's own layout attributes.
    void readLayout(LayoutReader const& layout) override;

    // Forgets fingers, ids, timer, pending event and press position; accepts entering fingers.
    void init();

    // Forgets both fingers.
    void reset() override;
    bool update(float dt, WidgetActionRet& record) override;
    void setProperties(PropertyList const& properties) override;
    bool acceptNewFingerDown(int id, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int id, FingerInfo* finger) override;
    bool releaseFingerMoved(int id, FingerInfo* finger) override;
    bool releaseFingerStayed(int id, FingerInfo* finger) override;
    void releaseFingerUp(int id, FingerInfo* finger) override;
    bool releaseFingerLeft(int id, FingerInfo* finger) override;
    void notifyFingerLost(int id, FingerInfo* finger) override;

    // The two fingers held (not owned); the first is the main finger.
    FingerInfo* mFirstFinger;
    FingerInfo* mSecondFinger;
    // 0 at a press, -1 when a finger entered; counts up while the first finger is held.
    float mTapTimer;
    Vector2 mPressPosition;
    int mFirstFingerID;
    int mSecondFingerID;
    int mPendingEvent;
    bool mAcceptsEntered;
    float mTapDuration;
    float mTapThreshold;

private:
    bool _acceptFinger(int id, FingerInfo* finger);
    // True when the finger was one of the two.
    bool _releaseFinger(FingerInfo* finger);
};

} // namespace Vostrel
