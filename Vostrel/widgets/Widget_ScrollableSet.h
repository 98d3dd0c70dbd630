// A row of widget groups placed a fixed distance apart that pages horizontally: dragged by a
// finger, flipped to the neighbouring page by a flick, snapped onto a page, or moved by an
// eased dolly. Pages, a linked slider and a camera are not owned; it reports no event.
#pragma once

#include "Vostrel/widgets/Widget.h"

#include <list>

namespace Vostrel {

class Camera;
class Widget_Group;
class Widget_Slider;

class Widget_ScrollableSet : public Widget {
public:
    Widget_ScrollableSet(int id, Vector2 pos, Vector2 size);
    Widget_ScrollableSet(Widget_ScrollableSet const& other) = default;
    Widget_ScrollableSet& operator=(Widget_ScrollableSet const& other) = default;
    ~Widget_ScrollableSet() override;

    void init();
    void addGroup(Widget_Group* group);
    void setIndex(int page);
    void dollyTo(int page, float duration);
    void dollyFromTo(int fromPage, int toPage, float duration);
    int getCurrentIndex() const { return mIndex; }
    void setDistanceBetween(float distance) { mDistanceBetween = distance; }
    void linkSlider(Widget_Slider* slider);
    void sliderMoved(Widget_Slider* slider);
    void _updateSlider();
    void setCameraMode(bool on) { mCameraMode = on; }
    bool getCameraMode() const { return mCameraMode; }
    void setCamera(Camera* camera) { mCamera = camera; }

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
    void _updateFinger(bool firstTouch);

    FingerInfo* mFinger;
    int mFingerID;
    int mIndex;
    int mTouchStartIndex;
    int mGroupCount;
    float mOffSet;
    float mFingerDelta;
    float mDistanceBetween;
    float mTimeSinceRelease;
    float mVelocity;
    float mDamping;
    int mDollyTarget;
    float mDollyTime;
    float mDollyDuration;
    std::list<Widget_Group*> mGroups;
    std::list<int> mGroupPositions;
    Widget_Slider* mSlider;
    Camera* mCamera;
    bool mCameraMode;

private:
    void _release();
    // The slider's value for an offset: 0 for a single page.
    float _sliderValueFor(float offset) const;
    void _endDolly();
};

} // namespace Vostrel
