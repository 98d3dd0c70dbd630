// Up to two fingers; reports every update on which side of its centre the main finger is
// (valFloat1 +1 or -1, 0 without a finger) and how the two fingers' distance changed
// (valFloat2).
#pragma once

#include "Vostrel/widgets/Widget.h"

namespace Vostrel {

class Widget_ClassicControls : public Widget {
public:
    Widget_ClassicControls(int id, Vector2 pos, Vector2 size);
    ~Widget_ClassicControls() override;

    // The main finger's position, (0, 0) without one.
    Vector2 getMainFingerPos() const;

    void reset() override;
    bool update(float dt, WidgetActionRet& record) override;
    bool acceptNewFingerDown(int id, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int id, FingerInfo* finger) override;
    bool releaseFingerMoved(int id, FingerInfo* finger) override;
    bool releaseFingerStayed(int id, FingerInfo* finger) override;
    void releaseFingerUp(int id, FingerInfo* finger) override;
    bool releaseFingerLeft(int id, FingerInfo* finger) override;
    void notifyFingerLost(int id, FingerInfo* finger) override;

    FingerInfo* mMainFinger;
    FingerInfo* mSecondFinger;

private:
    bool _take(FingerInfo* finger);
    void _forget(FingerInfo* finger);
};

} // namespace Vostrel
