/*
 * Turns a finger's position along a track into a stepped value. The position is stored in mValue
 * as a fraction of the range, and getValue converts it to whole steps, from which the handle is
 * placed. A finger press stores the finger and its distance from the handle; later finger
 * callbacks go through _setValue, which raises mValueChanged. The next update clears that flag,
 * reports the value and tells the linked scrollable set. setValue leaves the flag alone, so a
 * value set by code is not reported.
 */
#include "Vostrel/widgets/Widget_Slider.h"

#include "Vostrel/core/VectorTools.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/widgets/LayoutReader.h"
#include "Vostrel/widgets/Widget_ScrollableSet.h"

#include <algorithm>
#include <cmath>

namespace Vostrel {

Widget_Slider::Widget_Slider(int id, Vector2 pos, Vector2 size)
    : Widget_Slider(id, pos, size, SharedPtr<Texture>(), SharedPtr<Texture>(), Vector2(0.0f, 0.0f), 0.0f, 1.0f,
                    0.001f) {
    // The delegated constructor has set the track to the widget's full width, as the handle width
    // is 0. With a zero track, _setValue skips its division and takes the middle, 0.5, until
    // setHandleSize supplies a length.
    mTrackLength = 0.0f;
}

Widget_Slider::Widget_Slider(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> background,
                             SharedPtr<Texture> handle, Vector2 handleSize, float minValue, float maxValue, float step)
    : Widget(id, WT_SLIDER, pos, size, PortraitUp, 1), mFinger(nullptr), mBGTexture(background),
      mHandleTexture(handle), mHandleSize(handleSize), mTrackLength(0.0f), mMinValue(minValue),
      mMaxValue(maxValue), mStep(step), mValue(0.0f), mValueChanged(false), mHandleAngle(0.0f), mShowSteps(false),
      mStepCount(0), mScrollSet(nullptr) {
    // Runs after the range and step are stored, because init derives mStepCount from them.
    init();
    mTrackLength = getSize().x - handleSize.x;
}

Widget_Slider::~Widget_Slider() {}

void Widget_Slider::init() {
    mFinger = nullptr;
    mValueChanged = false;
    mShowSteps = false;
    mGrabOffset = Vector2(0.0f, 0.0f);
    mValue = 0.0f;
    mHandleAngle = 0.0f;
    mStepSize = Vector2(1.0f, 1.0f);
    // A partial last step counts as a whole one: a range of 10 with step 3 gives 4. The range
    // check keeps a zero step out of the division.
    mStepCount = _usableRange() ? int(std::ceil((mMaxValue - mMinValue) / mStep)) : 0;
}

// The handle's centre stops half a handle short of each end, so the track is the widget's width
// less one handle width. A change of handle size has to come through here to keep the two in line.
void Widget_Slider::setHandleSize(Vector2 size) {
    mHandleSize = size;
    mTrackLength = getSize().x - size.x;
}

float Widget_Slider::getValue() const {
    if (!_usableRange()) {
        return mMinValue;
    }
    // With a range of 0 to 10, step 3 and mValue 0.5, v is 5, which truncates to one step and
    // returns 3.
    float const v = mMinValue + (mMaxValue - mMinValue) * mValue;
    // Whole steps, truncated toward zero in float: a layout's range over its step may pass
    // what an int holds.
    return std::trunc(v / mStep) * mStep;
}

void Widget_Slider::setValue(float value) {
    if (!_usableRange()) {
        mValue = 0.0f;
        return;
    }
    // Truncates to whole steps before storing the fraction: 7 in a range of 0 to 10 with step 3
    // becomes 6, stored as 0.6. Unlike _setValue, this does not clamp.
    mValue = (std::trunc(value / mStep) * mStep - mMinValue) / (mMaxValue - mMinValue);
}

// Works from getValue rather than mValue, so the handle jumps from step to step while the finger
// moves smoothly. A range without width puts it at the track's start.
float Widget_Slider::_handleFraction() const {
    if (mMaxValue == mMinValue) {
        return -0.5f;
    }
    return (getValue() - mMinValue) / (mMaxValue - mMinValue) - 0.5f;
}

void Widget_Slider::_setValue() {
    if (!mFinger) {
        return;
    }
    // Taking off the grab offset gives the wanted handle centre; rotating by the negative angle
    // brings it into the slider's own frame, where the track lies along x.
    Vector2 v = VectorTools::rotateVector(mFinger->curPos - mGrabOffset - getWorldPosition2D(), -_getAngle());
    // Scales to -1..1 about the middle: on a track of 200, 50 to the right gives 0.5, stored as
    // 0.75. Positions past the ends are clamped.
    float x = mTrackLength != 0.0f ? v.x / (mTrackLength * 0.5f) : 0.0f;
    x = std::min(std::max(x, -1.0f), 1.0f);
    mValue = 0.5f + 0.5f * x;
    mValueChanged = true;
}

void Widget_Slider::draw(SpriteBatch* batch) {
    if (batch) {
        float const a = _getAngle();
        Color const colour = isEnabled() ? Color(255, 255, 255, 255) : Color(96, 96, 96, 96);
        int const layer = getLayer();
        Vector2 const world = getWorldPosition2D();
        Vector2 const at = world + mDrawOffset;
        if (mBGTexture) {
            batch->drawQuad(layer, mBGTexture, at, a, getSize(), mBGTexture->getTextureRect(), colour);
        }
        if (mShowSteps && mStepCount > 0) {
            // Spreads marks 0 to mStepCount evenly about the centre: with 4 steps on a track of
            // 200, mark 1 lies at -50 before rotation.
            auto mark = [&](int k) {
                return world + VectorTools::rotateVector(
                                   Vector2((float(k) / float(mStepCount) - 0.5f) * mTrackLength, 0.0f), a);
            };
            Vector2 const first = mark(0);
            Vector2 const lastMark = mark(mStepCount);
            if (mLineTexture) {
                batch->drawQuad(layer, mLineTexture, (first + lastMark) * 0.5f, a,
                                Vector2(lastMark.x - first.x, mStepSize.y / 3.0f), mLineTexture->getTextureRect(),
                                colour);
            }
            if (mStepTexture) {
                for (int k = 0; k <= mStepCount; ++k) {
                    batch->drawQuad(layer, mStepTexture, mark(k), a, mStepSize, mStepTexture->getTextureRect(),
                                    colour);
                }
            }
        }
        if (mHandleTexture) {
            Vector2 const handle = at + VectorTools::rotateVector(Vector2(_handleFraction() * mTrackLength, 0.0f), a);
            batch->drawQuad(layer, mHandleTexture, handle, a + mHandleAngle, mHandleSize,
                            mHandleTexture->getTextureRect(), colour);
        }
    }
    Widget::draw(batch);
}

void Widget_Slider::reset() { mFinger = nullptr; }

bool Widget_Slider::update(float, WidgetActionRet& record) {
    if (!mValueChanged) {
        return false;
    }
    // Cleared before the linked set is called, so several moves between two updates give one
    // report with the latest value.
    mValueChanged = false;
    record.valFloat1 = getValue();
    if (mScrollSet) {
        mScrollSet->sliderMoved(this);
    }
    return true;
}

bool Widget_Slider::acceptNewFingerDown(int, FingerInfo* finger) {
    if (!isEnabled() || mFinger || !finger) {
        return false;
    }
    mFinger = finger;
    float const a = _getAngle();
    Vector2 const centre =
        getWorldPosition2D() + VectorTools::rotateVector(Vector2(_handleFraction() * mTrackLength, 0.0f), a);
    // Remembering where the handle was gripped keeps it from jumping to the finger: a press 8 off
    // the centre leaves the centre in place. A press more than a whole handle size away on either
    // axis drops the offset, and the handle goes to the finger.
    mGrabOffset = finger->curPos - centre;
    if (std::abs(mGrabOffset.x) > mHandleSize.x || std::abs(mGrabOffset.y) > mHandleSize.y) {
        mGrabOffset = Vector2(0.0f, 0.0f);
    }
    _setValue();
    return true;
}

bool Widget_Slider::acceptNewFingerEntered(int, FingerInfo*) { return false; }

bool Widget_Slider::releaseFingerMoved(int, FingerInfo*) {
    _setValue();
    return false;
}

bool Widget_Slider::releaseFingerStayed(int, FingerInfo*) {
    _setValue();
    return false;
}

void Widget_Slider::releaseFingerUp(int, FingerInfo*) { mFinger = nullptr; }

bool Widget_Slider::releaseFingerLeft(int, FingerInfo*) {
    // A held finger goes on steering the value after it leaves the widget, because mFinger is kept
    // until the finger goes up, is lost or the slider is reset.
    if (mFinger) {
        _setValue();
        return false;
    }
    return true;
}

void Widget_Slider::notifyFingerLost(int, FingerInfo*) { mFinger = nullptr; }

void Widget_Slider::readLayout(LayoutReader const& layout) {
    SharedPtr<Texture> texture;
    if (layout.readTexture("texBGName", texture))
        setBGTexture(texture);
    if (layout.readTexture("texHandleName", texture))
        setHandleTexture(texture);
    if (layout.readTexture("texStepName", texture)) {
        setStepTexture(texture);
        mShowSteps = true;
    }
    if (layout.readTexture("texLineName", texture))
        setLineTexture(texture);
    layout.readFloat("minSlideVal", mMinValue);
    layout.readFloat("maxSlideVal", mMaxValue);
    layout.readFloat("slideStep", mStep);
    Vector2 size;
    if (layout.readPartSize("handleSizeMM", "handleSize", "forceHandleAspect", size))
        setHandleSize(size);
    if (layout.readPartSize("stepSizeMM", "stepSize", "forceStepAspect", size))
        setStepSize(size);
    float degrees = 0.0f;
    if (layout.readFloat("handleAngle", degrees))
        mHandleAngle = degrees * float(M_PI) / 180.0f;
}

} // namespace Vostrel
