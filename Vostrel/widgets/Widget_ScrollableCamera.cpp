/*
 * Scrolls a camera sideways over a row of pages through one number, mPosition, which is the
 * negated x the camera is given. The finger calls move it and set mState; update() then advances
 * it by state: 0 rest, 1 drag, 2 glide to a page after a release, 3 timed move, 4 jump. From the
 * result update() derives a fractional page index, which _release() uses to choose the next
 * target, and places the camera, dots and movable groups. Pages are expected in order of rising x,
 * and initCamera() belongs before pages with dots, which take their textures from it.
 */
#include "Vostrel/widgets/Widget_ScrollableCamera.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/Camera.h"
#include "Vostrel/graphics/TextureManager.h"
#include "Vostrel/widgets/WidgetManager.h"
#include "Vostrel/widgets/Widget_Group.h"
#include "Vostrel/widgets/Widget_Label.h"
#include "Vostrel/widgets/Widget_ScrollableGroup.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace Vostrel {

Widget_ScrollableCamera::Widget_ScrollableCamera(int id, Vector2 pos, Vector2 size)
    : Widget_ScrollableCamera(id, pos, size, nullptr) {}

// An mFingerID of -1 means no press. A press alone sets only the id, while mFinger stays null
// until the finger enters, moves or stays; update() relies on that difference.
Widget_ScrollableCamera::Widget_ScrollableCamera(int id, Vector2 pos, Vector2 size, Camera* camera)
    : Widget(id, WT_SCROLLABLE_CAMERA, pos, size, PortraitUp, 1), mFinger(nullptr), mFingerID(-1),
      mCurrentIndex(0), mCurrentIndexPercentage(0.0f), mTargetIndex(0), mState(0), mGroupCount(0),
      mPosition(0.0f), mFingerDelta(0.0f), mVelocity(0.0f), mDamping(0.6f), mFreezeCamera(false),
      mMoveTargetIndex(0), mMoveTime(0.0f), mMoveDuration(0.0f), mCamera(camera), mSoftSnap(false),
      mLastFingerX(0.0f), mRubberBand(true) {}

Widget_ScrollableCamera::~Widget_ScrollableCamera() {}

void Widget_ScrollableCamera::initCamera(Camera* camera) {
    mCamera = camera;
    TextureManager* textures = TextureManager::getManager();
    if (textures) {
        mSliderOnTexture = textures->getTexture("/Tumbel/Textures/btn_pagination_on.webp");
        mSliderOffTexture = textures->getTexture("/Tumbel/Textures/btn_pagination_off.webp");
    }
}

void Widget_ScrollableCamera::addGroup(Widget_Group* group, bool withDot) {
    if (!group) {
        Logger::printf("Vostrel", 3, "Widget_ScrollableCamera [%s]: null page ignored\n", getName());
        return;
    }
    if (withDot) {
        // The dot is made before the count grows, so its number equals the index the page is about
        // to get. Dots are lit by their order in the list, so pages without a dot belong after
        // those with one.
        createFakeSliderIndex(mGroupCount);
    }
    mGroups.push_back(group);
    mGroupCount += 1;
}

void Widget_ScrollableCamera::addMovableGroup(Widget_Group* group) {
    if (!group) {
        return;
    }
    mMovableGroups.push_back(group);
    // The x at this moment, cut to a whole number, becomes the base from which update() shifts the
    // group, so place the group before adding it.
    mMovableGroupPositions.push_back(int(group->getWorldPosition2D().x));
}

// Gives the mPosition that shows a page: a page at x 1000 is shown at -1000. The page must lie in
// 0 to mGroupCount - 1; callers check the count and clamp the index first.
float Widget_ScrollableCamera::_pagePosition(int page) const {
    auto it = mGroups.begin();
    std::advance(it, page);
    return -(*it)->getLocalPosition2D().x;
}

// A zero duration asks for a jump, which the next update() makes; it is accepted only at rest and
// dropped during a drag, glide or timed move. Another duration starts a timed move at once, even
// over a drag. Page 7 of 3 pages is clamped to 2.
void Widget_ScrollableCamera::setIndex(int page, float duration) {
    if (mGroupCount == 0) {
        return;
    }
    page = std::min(std::max(page, 0), mGroupCount - 1);
    if (duration == 0.0f) {
        if (mState == 0) {
            mTargetIndex = page;
            mState = 4;
        }
        return;
    }
    mMoveTargetIndex = page;
    mState = 3;
    mMoveTime = 0.0f;
    mMoveDuration = duration;
    // The speed is constant: going from 0 to a page at x 1000 with duration 0.5 gives -2000 per
    // unit of time.
    mVelocity = (_pagePosition(page) - mPosition) / duration;
}

void Widget_ScrollableCamera::createFakeSliderIndex(int page) {
    if (!mWidgetMgr) {
        Logger::printf("Vostrel", 2, "Widget_ScrollableCamera [%s]: no widget manager, no page dot\n", getName());
        return;
    }
    float const side = 0.025f * ScreenCoord::sScreenSize.x;
    Widget_Label* dot = new Widget_Label(5000 + page, ScreenCoord(-0.054f, 0.96f).toScreen(), Vector2(side, side),
                                         mSliderOffTexture);
    dot->setPadding(0.0f, 0.0f, 0.0f, 0.0f);
    dot->applyPositionOffset2D(Vector2(float(page) * 1.3f * dot->getSize().x, 0.0f));
    dot->setLayer(10);
    dot->mTextColor = Color(255, 255, 255, 255);
    mWidgetMgr->addWidget(dot, 0);
    mSliderIndices.push_back(dot);
    mSliderIndexPositions.push_back(int(dot->getWorldPosition2D().x));
    // The dot was created with the off texture; this lights it if its page is the current one.
    _updateSlider();
}

void Widget_ScrollableCamera::offsetSlider(Vector2 offset) {
    // The bases are refilled in the order of the dots, because update() walks both lists side by
    // side.
    mSliderIndexPositions.clear();
    for (Widget_Label* dot : mSliderIndices) {
        dot->applyPositionOffset2D(offset);
        mSliderIndexPositions.push_back(int(dot->getWorldPosition2D().x));
    }
}

void Widget_ScrollableCamera::centerSliderAt(Vector2 p) {
    if (mSliderIndices.empty()) {
        return;
    }
    float const n = float(mSliderIndices.size());
    float const w = mSliderIndices.front()->getSize().x;
    // The row is n dots with gaps of half a dot: three dots 20 wide take 60 + 20 = 80, so the
    // first starts 40 left of the centre and the next ones follow at steps of 30.
    float const length = n * w + 0.5f * w * (n - 1.0f);
    Vector2 const start(p.x * ScreenCoord::sScreenSize.x - length * 0.5f, p.y * ScreenCoord::sScreenSize.y);
    mSliderIndexPositions.clear();
    int k = 0;
    for (Widget_Label* dot : mSliderIndices) {
        dot->setLocalPosition2D(Vector2(start.x + 1.5f * w * float(k++), start.y));
        mSliderIndexPositions.push_back(int(dot->getWorldPosition2D().x));
    }
}

void Widget_ScrollableCamera::_updateSlider() {
    int k = 0;
    for (Widget_Label* dot : mSliderIndices) {
        dot->setTexture(0, k++ == mCurrentIndex ? mSliderOnTexture : mSliderOffTexture);
    }
}

// Applies the finger's travel since the previous call. The last finger x has to be recorded at the
// press, or the first move would jump by the finger's whole coordinate.
void Widget_ScrollableCamera::_updateFinger(bool firstTouch) {
    if (firstTouch) {
        mVelocity = 0.0f;
        mFingerDelta = 0.0f;
    } else if (mFinger) {
        mFingerDelta = mFinger->curPos.x - mLastFingerX;
        Logger::printf("Vostrel", 1, "curPos: %f, lastPos: %f\n", double(mFinger->curPos.x), double(mLastFingerX));
    }
    float const p = mPosition + mFingerDelta;
    if (mGroupCount > 0 && (p > _pagePosition(0) || p < _pagePosition(mGroupCount - 1))) {
        float const end = p > _pagePosition(0) ? _pagePosition(0) : _pagePosition(mGroupCount - 1);
        if (mRubberBand) {
            // Past either end the pages follow at half speed: at position 0 on the first page, a
            // drag of 40 moves them by 20.
            mPosition += mFingerDelta * 0.5f;
        } else if (mFinger) {
            // Hold at the end by stopping the motion; the screen's damping stays as it set it.
            mPosition = end;
            mFingerDelta = 0.0f;
            mVelocity = 0.0f;
        } else {
            // Without a finger this is a first touch, whose delta is zero, so the position stays
            // where it was.
            mPosition = p;
        }
    } else {
        mPosition = p;
    }
    if (mFinger) {
        mLastFingerX = mFinger->curPos.x;
    }
}

void Widget_ScrollableCamera::draw(SpriteBatch* batch) {
    Widget::draw(batch);
    for (Widget_Label* dot : mSliderIndices) {
        dot->draw(batch);
    }
}

bool Widget_ScrollableCamera::update(float dt, WidgetActionRet&) {
    if (mGroupCount == 0) {
        return false;
    }
    // A press noted but never taken ends with its finger, as a release without velocity.
    if (!mFinger && scrollPressEnded(mWidgetMgr, mFingerID)) {
        // With no velocity _release() picks the nearest page instead of stepping in the direction
        // of motion.
        mVelocity = 0.0f;
        _release(mFingerID);
    }
    int const n = mGroupCount;
    bool refresh = false;
    switch (mState) {
    case 1:
        // A zero time step would divide by zero, so the previous velocity is kept.
        if (dt > 0.0f) {
            mVelocity = mFingerDelta / dt;
        }
        break;
    case 2: {
        mVelocity *= mDamping;
        mPosition += mVelocity * dt;
        // On top of the fading velocity, each frame covers a share of the remaining distance. With
        // 400 left, an inner page covers 100, or 60 with soft snap at damping 0.6, while the first
        // and last pages cover 200. Close to the target the whole rest is taken.
        float d = _pagePosition(mTargetIndex) - mPosition;
        if (mTargetIndex == 0 || mTargetIndex == n - 1) {
            if (std::abs(int(d)) > 3) {
                d *= 0.5f;
            }
        } else if (std::abs(int(d)) > 1) {
            d *= 0.25f;
            if (mSoftSnap) {
                d *= mDamping;
            }
        }
        // The glide ends only when no distance is left at all. Otherwise the step is added and the
        // test repeats next frame, after the velocity has moved the position once more.
        if (d != 0.0f) {
            mPosition += d;
        } else {
            mCurrentIndex = mTargetIndex;
            mState = 0;
            refresh = true;
        }
        break;
    }
    case 3:
        mMoveTime += dt;
        if (mMoveTime > mMoveDuration) {
            // The last step is set and not added, so rounding and uneven frame times leave no
            // error.
            mPosition = _pagePosition(mMoveTargetIndex);
            mState = 0;
        } else {
            mPosition += dt * mVelocity;
        }
        refresh = true;
        break;
    case 4:
        mPosition = _pagePosition(mTargetIndex);
        mCurrentIndex = mTargetIndex;
        mState = 0;
        refresh = true;
        break;
    default:
        break;
    }

    float const halfScreen = ScreenCoord(0.5f, 0.0f).toScreen().x;
    int i = 0;
    std::vector<float> xs;
    for (Widget_Group* g : mGroups) {
        xs.push_back(g->getLocalPosition2D().x);
    }
    // Finds the first page lying beyond the position. With pages at x 0, 1000 and 2000 and
    // position -250, i becomes 1.
    while (i < n && !(-xs[size_t(i)] < mPosition)) {
        ++i;
    }
    // Before the first page and past the last there is no neighbour to measure against, so the
    // overshoot is counted in units of halfScreen. The index then falls below 0 or rises above n -
    // 1.
    if (i == 0) {
        mCurrentIndexPercentage = halfScreen != 0.0f ? -(mPosition + xs[0]) / halfScreen : 0.0f;
    } else if (i == n) {
        mCurrentIndexPercentage =
            float(n - 1) - (halfScreen != 0.0f ? (mPosition + xs[size_t(n - 1)]) / halfScreen : 0.0f);
    } else {
        float const gap = xs[size_t(i)] - xs[size_t(i - 1)];
        // Continuing the example, 1 - (-250 + 1000) / 1000 = 0.25, a quarter of the way from page
        // 0 to page 1.
        mCurrentIndexPercentage = float(i) - (gap != 0.0f ? (mPosition + xs[size_t(i)]) / gap : 0.0f);
    }
    // Rounds to the nearest page; the clamp catches the overshoot at the ends.
    int index = int(double(mCurrentIndexPercentage) + 0.5);
    mCurrentIndex = std::min(std::max(index, 0), n - 1);
    if (refresh) {
        _updateSlider();
    }
    if (mCamera && !mFreezeCamera) {
        mCamera->setPosition(Vector2(-mPosition, mCamera->getPosition().y));
    }
    // Dots and movable groups shift by the same amount as the camera, so they keep their place in
    // its view. At position -1000 the camera stands at 1000 and a dot with base 50 at 1050.
    auto base = mSliderIndexPositions.begin();
    for (Widget_Label* dot : mSliderIndices) {
        dot->setLocalPosition2D(Vector2(float(*base++) - mPosition, dot->getWorldPosition2D().y));
    }
    base = mMovableGroupPositions.begin();
    for (Widget_Group* g : mMovableGroups) {
        g->setLocalPosition2D(Vector2(float(*base++) - mPosition, g->getWorldPosition2D().y));
    }
    return false;
}

// Ends a press and, if it was a drag, starts the glide. In other states only the finger is
// forgotten, so a timed move runs on.
void Widget_ScrollableCamera::_release(int) {
    mFingerID = -1;
    if (mState == 1 && mGroupCount > 0) {
        int target;
        // A negative velocity moves on to the next page and a positive one goes back: at index
        // 0.25 these give page 1 and page 0. A still finger gets the nearest page, here 0.
        if (mVelocity < 0.0f) {
            target = int(mCurrentIndexPercentage) + 1;
        } else if (mVelocity > 0.0f) {
            target = int(mCurrentIndexPercentage);
        } else {
            target = int(double(mCurrentIndexPercentage) + 0.5);
        }
        mTargetIndex = std::min(std::max(target, 0), mGroupCount - 1);
        mState = 2;
    }
    mFinger = nullptr;
}

bool Widget_ScrollableCamera::acceptNewFingerDown(int id, FingerInfo* finger) {
    if (!isEnabled()) {
        return false;
    }
    Logger::printf("Vostrel", 1, "Widget_ScrollableCamera::acceptNewFingerDown(%d)\n", id);
    // A press halts a glide by switching to the drag state, but it cannot interrupt a timed move.
    // The finger is noted and not taken, hence the false.
    if (mFingerID == -1 && mState != 3) {
        mFingerID = id;
        mLastFingerX = finger->curPos.x;
        _updateFinger(true);
        mState = 1;
    }
    return false;
}

bool Widget_ScrollableCamera::acceptNewFingerEntered(int id, FingerInfo* finger) {
    if (!isEnabled()) {
        return false;
    }
    Logger::printf("Vostrel", 1, "Widget_ScrollableCamera::acceptNewFingerEntered(%d)\n", id);
    if (mFinger || mState == 3) {
        return false;
    }
    // Replaces the id of a press noted earlier, since this finger is now really held.
    mFingerID = id;
    mFinger = finger;
    _updateFinger(true);
    mState = 1;
    mLastFingerX = finger->curPos.x;
    return true;
}

bool Widget_ScrollableCamera::releaseFingerMoved(int id, FingerInfo* finger) {
    Logger::printf("Vostrel", 1, "Widget_ScrollableCamera::releaseFingerMoved(%d)\n", id);
    mFinger = finger;
    if (mState != 3) {
        _updateFinger(false);
        mState = 1;
    }
    return false;
}

bool Widget_ScrollableCamera::releaseFingerStayed(int id, FingerInfo* finger) {
    Logger::printf("Vostrel", 1, "Widget_ScrollableCamera::releaseFingerStayed(%d)\n", id);
    mFinger = finger;
    return false;
}

void Widget_ScrollableCamera::releaseFingerUp(int id, FingerInfo*) {
    Logger::printf("Vostrel", 1, "Widget_ScrollableCamera::releaseFingerUp(%d)\n", id);
    _release(id);
}

bool Widget_ScrollableCamera::releaseFingerLeft(int id, FingerInfo*) {
    Logger::printf("Vostrel", 1, "Widget_ScrollableCamera::releaseFingerLeft(%d)\n", id);
    _release(id);
    return true;
}

void Widget_ScrollableCamera::notifyFingerLost(int id, FingerInfo*) {
    Logger::printf("Vostrel", 1, "Widget_ScrollableCamera::notifyFingerLost(%d)\n", id);
    _release(id);
}

} // namespace Vostrel
