/*
 * Scrolls through evenly spaced pages by one offset: 0 shows page 0, and each further page lies
 * mDistanceBetween lower. update() first applies the offset to the page groups, or to a camera in
 * camera mode, and then advances it by a dolly, a held finger or a glide towards page mIndex.
 * Finger calls keep mIndex in step with the offset, and a release arms a one-page step for short
 * flicks. A linked slider shares the position both ways: sliderMoved() reads it and
 * _updateSlider() writes it, except while the slider itself is held.
 */
#include "Vostrel/widgets/Widget_ScrollableSet.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/graphics/Camera.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_ScrollableGroup.h"
#include "Vostrel/widgets/Widget_Slider.h"

#include <algorithm>
#include <cmath>

namespace Vostrel {

Widget_ScrollableSet::Widget_ScrollableSet(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_SCROLLABLE_SET, pos, size, PortraitUp, 1) {
    init();
    // Set here because init() leaves the spacing alone; a widget 1000 wide gets pages 700 apart.
    mDistanceBetween = getSize().x * 7.0f / 10.0f;
}

Widget_ScrollableSet::~Widget_ScrollableSet() {}

void Widget_ScrollableSet::init() {
    mFinger = nullptr;
    mFingerID = -1;
    mIndex = 0;
    mTouchStartIndex = 0;
    mGroupCount = 0;
    mOffSet = 0.0f;
    mFingerDelta = 0.0f;
    mTimeSinceRelease = 0.0f;
    mVelocity = 0.0f;
    mDamping = 0.9f;
    mDollyTarget = -1;
    mDollyTime = -1.0f;
    mDollyDuration = -1.0f;
    mSlider = nullptr;
    mCamera = nullptr;
    mCameraMode = false;
}

void Widget_ScrollableSet::addGroup(Widget_Group* group) {
    if (!group) {
        Logger::printf("Vostrel", 3, "Widget_ScrollableSet [%s]: null page ignored\n", getName());
        return;
    }
    // Outside camera mode the page is put into its slot, and its own y is taken as a distance from
    // this widget. In camera mode pages stay where they were placed.
    if (!mCameraMode) {
        Vector2 const here = getWorldPosition2D();
        group->setLocalPosition2D(Vector2(here.x + float(mGroupCount) * mDistanceBetween,
                                          here.y + group->getWorldPosition2D().y));
    }
    mGroups.push_back(group);
    // This resting x is the base to which update() adds the offset, so it is read after the page
    // is in place.
    mGroupPositions.push_back(int(group->getWorldPosition2D().x));
    mGroupCount += 1;
}

// With pages 700 apart, page 2 gives the offset -1400. An empty set accepts only page 0.
void Widget_ScrollableSet::setIndex(int page) {
    page = std::min(std::max(page, 0), std::max(mGroupCount - 1, 0));
    mIndex = page;
    mOffSet = -float(page) * mDistanceBetween;
    _updateSlider();
}

void Widget_ScrollableSet::dollyTo(int page, float duration) {
    mDollyDuration = duration;
    mDollyTarget = std::min(std::max(page, 0), std::max(mGroupCount - 1, 0));
    // The time starts below zero and update() clamps it to 0, so the page rests before it moves: a
    // duration of 1 starts at -0.25.
    mDollyTime = -0.25f * duration;
}

void Widget_ScrollableSet::dollyFromTo(int fromPage, int toPage, float duration) {
    // The start page has to be set first, because update() runs a dolly from mIndex.
    setIndex(fromPage);
    dollyTo(toPage, duration);
}

// The page count is read only here, so link the slider after adding the pages. Five pages give 4
// steps and a step size of 0.0025.
void Widget_ScrollableSet::linkSlider(Widget_Slider* slider) {
    mSlider = slider;
    if (!slider) {
        return;
    }
    slider->mStepCount = std::max(mGroupCount - 1, 0);
    // One page leaves nothing to step through: the slider keeps its step.
    if (mGroupCount > 1) {
        slider->mStep = 0.01f / float(mGroupCount - 1);
    }
    slider->linkScrollSet(this);
}

// Turns the slider value into an offset and the nearest page. With five pages 700 apart, 0.6 gives
// the offset -1680 and, from 2.4 + 0.5, page 2. The velocity is cleared so that an earlier glide
// does not carry the pages away from the slider.
void Widget_ScrollableSet::sliderMoved(Widget_Slider* slider) {
    if (!slider || slider != mSlider) {
        return;
    }
    mVelocity = 0.0f;
    float const v = slider->getValue();
    float const last = float(std::max(mGroupCount - 1, 0));
    mOffSet = -last * mDistanceBetween * v;
    mIndex = int(last * v + 0.5f);
}

// The inverse of sliderMoved(): -1680 over a span of 2800 gives 0.6. Offsets dragged past an end
// read as 0 or 1, and fewer than two pages give 0 without dividing.
float Widget_ScrollableSet::_sliderValueFor(float offset) const {
    float const span = float(mGroupCount - 1) * mDistanceBetween;
    if (mGroupCount < 2 || span == 0.0f || offset > 0.0f) {
        return 0.0f;
    }
    return std::min(std::max(offset / -span, 0.0f), 1.0f);
}

void Widget_ScrollableSet::_updateSlider() {
    // A held slider leads the pages; writing to it now would pull it from under the finger.
    if (mSlider && !mSlider->mFinger) {
        mSlider->setValue(_sliderValueFor(mOffSet));
    }
}

void Widget_ScrollableSet::draw(SpriteBatch* batch) { Widget::draw(batch); }

void Widget_ScrollableSet::_endDolly() {
    // The target must be copied before -1 marks the dolly as finished.
    mIndex = mDollyTarget;
    mDollyTarget = -1;
    mDollyTime = -1.0f;
}

bool Widget_ScrollableSet::update(float dt, WidgetActionRet&) {
    // A press noted but never taken ends with its finger.
    if (!mFinger && scrollPressEnded(mWidgetMgr, mFingerID)) {
        // Clearing the velocity first keeps a press that never became a drag from turning a page
        // below.
        mVelocity = 0.0f;
        _release();
    }
    if (mCameraMode && mCamera) {
        mCamera->setPosition(Vector2(getWorldPosition2D().x - mOffSet, mCamera->getPosition().y));
        Logger::printf("Vostrel", 1, "Widget_ScrollableSet::(mOffSet:%f)\n", double(mOffSet));
        Logger::printf("Vostrel", 1, "Widget_ScrollableSet::(mIndex:%d)\n", mIndex);
    } else {
        auto base = mGroupPositions.begin();
        for (Widget_Group* g : mGroups) {
            g->setLocalPosition2D(Vector2(float(*base++) + mOffSet, g->getWorldPosition2D().y));
        }
    }
    float const last = float(std::max(mGroupCount - 1, 0));
    if (mDollyTarget != -1) {
        // The camera mode counts its pages upward.
        float const sign = mCameraMode ? 1.0f : -1.0f;
        // Handled apart because the other branch divides by the duration.
        if (mDollyDuration <= 0.0f) {
            mOffSet = sign * float(mDollyTarget) * mDistanceBetween;
            _endDolly();
        } else {
            // The motion runs from page mIndex to the target, not from the current offset. If a
            // drag changed mIndex meanwhile, the start would shift under it, which is why
            // _updateFinger() returns early during a dolly.
            float const s = sign * float(mIndex) * mDistanceBetween;
            float const e = sign * float(mDollyTarget) * mDistanceBetween;
            float const t = std::min(std::max(mDollyTime, 0.0f), 1.0f);
            // The sine gives a soft start and stop: t 0.25 covers about 0.15 of the way, 0.5
            // covers half and 1 all of it.
            mOffSet = s + (e - s) * (0.5f + 0.5f * std::sin(float(M_PI) * t - float(M_PI) / 2.0f));
            mDollyTime += dt / mDollyDuration;
            if (mSlider && !mSlider->mFinger && last > 0.0f) {
                float v = mDollyTime >= mDollyDuration ? float(mDollyTarget) / last
                                                        : std::abs(mOffSet / mDistanceBetween) / last;
                mSlider->setValue(std::min(std::max(v, 0.0f), 1.0f));
            }
            if (mDollyTime >= 1.25f * mDollyDuration) {
                _endDolly();
            }
        }
        return false;
    }
    if (mFinger) {
        if (dt > 0.0f) {
            // The offset itself was already moved by _updateFinger(); only the velocity for the
            // later glide is taken here.
            mVelocity = mFingerDelta / dt;
        }
        _updateSlider();
        return false;
    }
    float const before = mOffSet;
    int const indexBefore = mIndex;
    mVelocity *= mDamping;
    mOffSet += mVelocity * dt;
    // Runs in the first update after a release. If the drag did not reach another page, a leftward
    // velocity still turns to the next one and a rightward velocity to the previous. The index may
    // leave the range here; the end branches below bring it back once the offset passes an end.
    if (mTimeSinceRelease == 0.0f && mIndex == mTouchStartIndex) {
        if (mVelocity < 0.0f) {
            mIndex += 1;
        } else if (mVelocity > 0.0f) {
            mIndex -= 1;
        }
    }
    mTimeSinceRelease += dt;
    float const lowEnd = -last * mDistanceBetween;
    if (mOffSet > 0.0f) {
        mIndex = 0;
        mOffSet = scrollPullBack(mOffSet, lowEnd, 0.0f, 3.0f, 0.5f);
    } else if (mOffSet < lowEnd) {
        mIndex = int(last);
        mOffSet = scrollPullBack(mOffSet, lowEnd, 0.0f, 3.0f, 0.5f);
    } else {
        float const target = -float(mIndex) * mDistanceBetween;
        float const d = target - mOffSet;
        // Covers a quarter of the distance, from -600 to -625 for a target of -700, and lands
        // exactly once 3 or less remains after truncation.
        mOffSet = std::abs(int(d)) > 3 ? mOffSet + d * 0.25f : target;
    }
    // The slider is written only on a change, so a resting set does not keep overwriting its
    // value.
    if (mOffSet != before || mIndex != indexBefore) {
        _updateSlider();
    }
    return false;
}

void Widget_ScrollableSet::_updateFinger(bool firstTouch) {
    if (mDollyTarget != -1) {
        return;
    }
    if (firstTouch) {
        mFingerDelta = 0.0f;
        mVelocity = 0.0f;
    } else if (mFinger) {
        mFingerDelta = mFinger->curPos.x - mFinger->lastPos.x;
    }
    float const last = float(std::max(mGroupCount - 1, 0));
    float const p = mOffSet + mFingerDelta;
    if (p > 0.0f || p < -last * mDistanceBetween) {
        // Past either end the pages follow the finger at half speed.
        mOffSet += mFingerDelta * 0.5f;
    } else {
        mOffSet = p;
    }
    if (mDistanceBetween > 0.0f) {
        // Rounds to the nearest page: with pages 700 apart, offset -1100 gives (1100 + 350) / 700,
        // so page 2, and -1000 gives page 1.
        int const index = int((float(std::abs(int(mOffSet))) + mDistanceBetween * 0.5f) / mDistanceBetween);
        mIndex = std::min(index, int(last));
    }
}

bool Widget_ScrollableSet::acceptNewFingerDown(int id, FingerInfo*) {
    if (isEnabled() && mFingerID == -1 && mDollyTarget == -1) {
        mFingerID = id;
        // The page at the press is remembered so that update() can tell a short flick from a drag
        // that already changed the page.
        mTouchStartIndex = mIndex;
        _updateFinger(true);
    }
    return false;
}

bool Widget_ScrollableSet::acceptNewFingerEntered(int id, FingerInfo* finger) {
    if (!isEnabled() || mFinger) {
        return false;
    }
    mFingerID = id;
    mFinger = finger;
    mTouchStartIndex = mIndex;
    _updateFinger(true);
    return true;
}

bool Widget_ScrollableSet::releaseFingerMoved(int, FingerInfo* finger) {
    mFinger = finger;
    _updateFinger(false);
    return false;
}

// A resting finger is measured anew, so the delta of the last move is not simply kept.
bool Widget_ScrollableSet::releaseFingerStayed(int id, FingerInfo* finger) { return releaseFingerMoved(id, finger); }

void Widget_ScrollableSet::_release() {
    mFingerID = -1;
    // Zero arms the flick test in the next update(), which also needs the velocity left in place
    // here.
    mTimeSinceRelease = 0.0f;
    mFinger = nullptr;
}

void Widget_ScrollableSet::releaseFingerUp(int, FingerInfo*) { _release(); }

bool Widget_ScrollableSet::releaseFingerLeft(int, FingerInfo*) {
    _release();
    return true;
}

void Widget_ScrollableSet::notifyFingerLost(int, FingerInfo*) { _release(); }

} // namespace Vostrel
