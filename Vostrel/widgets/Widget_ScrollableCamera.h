// A horizontal pager that pans a camera over pages laid out side by side as widget groups,
// settles on a page after a release and shows the current page with a row of dots. Pages,
// dots, movable groups and the camera belong to the screen; the widget reports no event.
#pragma once

#include "Vostrel/widgets/Widget.h"

#include <list>

namespace Vostrel {

class Camera;
class Widget_Group;
class Widget_Label;

class Widget_ScrollableCamera : public Widget {
public:
    Widget_ScrollableCamera(int id, Vector2 pos, Vector2 size);
    Widget_ScrollableCamera(int id, Vector2 pos, Vector2 size, Camera* camera);
    // Shares pages, dots and camera (none is owned).
    Widget_ScrollableCamera(Widget_ScrollableCamera const& other) = default;
    Widget_ScrollableCamera& operator=(Widget_ScrollableCamera const& other) = default;
    ~Widget_ScrollableCamera() override;

    void initCamera(Camera* camera);
    void addGroup(Widget_Group* group, bool withDot);
    void addMovableGroup(Widget_Group* group);
    void setIndex(int page, float duration);
    int getCurrentIndex() const { return mCurrentIndex; }
    int getGroupCount() const { return mGroupCount; }
    float getCurrentIndexPercentage() const { return mCurrentIndexPercentage; }
    // Needs the widget manager; without one no dot is made (logged).
    void createFakeSliderIndex(int page);
    void offsetSlider(Vector2 offset);
    void centerSliderAt(Vector2 screenFraction);
    void _updateSlider();
    void _updateFinger(bool firstTouch);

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

    FingerInfo* mFinger;
    int mFingerID;
    int mCurrentIndex;
    float mCurrentIndexPercentage;
    int mTargetIndex;
    int mState;
    int mGroupCount;
    float mPosition;
    float mFingerDelta;
    float mVelocity;
    float mDamping;
    bool mFreezeCamera;
    int mMoveTargetIndex;
    float mMoveTime;
    float mMoveDuration;
    std::list<Widget_Group*> mGroups;
    std::list<Widget_Group*> mMovableGroups;
    std::list<Widget_Label*> mSliderIndices;
    std::list<int> mSliderIndexPositions;
    std::list<int> mMovableGroupPositions;
    Camera* mCamera;
    SharedPtr<Texture> mSliderOffTexture;
    SharedPtr<Texture> mSliderOnTexture;
    bool mSoftSnap;
    float mLastFingerX;
    bool mRubberBand;

private:
    float _pagePosition(int page) const;
    void _release(int id);
};

} // namespace Vostrel
