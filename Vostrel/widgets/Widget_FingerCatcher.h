// Catches every finger pressed on its area and keeps them in a table the screen reads each
// frame; fingers that end are queued as lost, with their last position, until the screen
// has handled them. Reports one event every update.
#pragma once

#include "Vostrel/widgets/Widget.h"

#include <list>
#include <map>

namespace Vostrel {

class Widget_FingerCatcher : public Widget {
public:
    struct CaughtFingerInfo {
        // Finger updates since it was caught (0 in the frame it was caught).
        int mUpdateCount = 0;
        FingerInfo* mFinger = nullptr; // not owned
    };

    Widget_FingerCatcher(int id, Vector2 pos, Vector2 size);
    ~Widget_FingerCatcher() override;

    // mAcceptsEntered = false.
    void init();
    // The last known position of the finger, (0, 0) for one never seen.
    Vector2 getLostFingerPosition(int id) const;
    // Removes the first occurrence of the id from the lost fingers.
    void lostFingerHandled(int id);

    // Empties the caught fingers only.
    void reset() override;
    // valInt2 = caught fingers, valInt3 = lost fingers; always an event.
    bool update(float dt, WidgetActionRet& record) override;
    void setProperties(PropertyList const& properties) override;
    bool acceptNewFingerDown(int id, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int id, FingerInfo* finger) override;
    bool releaseFingerMoved(int id, FingerInfo* finger) override;
    bool releaseFingerStayed(int id, FingerInfo* finger) override;
    void releaseFingerUp(int id, FingerInfo* finger) override;
    bool releaseFingerLeft(int id, FingerInfo* finger) override;
    void notifyFingerLost(int id, FingerInfo* finger) override;

    std::map<int, CaughtFingerInfo> mCaughtFingers;
    // Last known position of every finger ever caught (never removed).
    std::map<int, Vector2> mFingerPositions;
    // Ended fingers not yet handled, in the order they ended.
    std::list<int> mLostFingers;
    bool mAcceptsEntered;

private:
    void _catch(int id, FingerInfo* finger);
    void _stay(int id, FingerInfo* finger);
    void _lose(int id, FingerInfo* finger);
};

} // namespace Vostrel
