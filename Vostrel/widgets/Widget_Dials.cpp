// The three dial kinds: spinner, slide wheel and timed button.
#include "Vostrel/core/VectorTools.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "Vostrel/widgets/CircleHelper.h"
#include "Vostrel/widgets/LayoutReader.h"
#include "Vostrel/widgets/Widget_SlideWheel.h"
#include "Vostrel/widgets/Widget_Spinner.h"
#include "Vostrel/widgets/Widget_TimedButton.h"

#include <algorithm>
#include <cmath>

namespace Vostrel {

namespace {

float const kPi = float(M_PI);
Color const kWhite(255, 255, 255, 255);

// Circle segments draw at once: flush what the batch holds so that they land above it.
void flushBatch(SpriteBatch* batch) {
    batch->flush();
    // Reopens the batch so that the caller and Widget::draw can go on adding quads.
    batch->start(SpriteBatch::BM_OPTIMAL_BY_LAYER);
}

} // namespace

// ---- Spinner

Widget_Spinner::Widget_Spinner(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> texture)
    : Widget_Spinner(id, pos, size) {
    setTexture(texture);
}

Widget_Spinner::Widget_Spinner(int id, Vector2 pos, Vector2 size) : Widget(id, WT_SPINNER, pos, size, PortraitUp, 1) {
    init();
}

Widget_Spinner::~Widget_Spinner() {}

void Widget_Spinner::init() {
    mFingerColor = Color(0.5f, 0.45f, 0.15f, 0.5f);
    mSpeed = 0.0f;
    // Applied once per update whatever dt is: a speed of 100 becomes 95, then 90.25.
    mDamping = 0.95f;
    mAngle = 0.0f;
    mAngleChange = 0.0f;
    mFinger = nullptr;
}

void Widget_Spinner::setTexture(SharedPtr<Texture> texture) {
    mTexture = texture;
    // Without a texture the old rectangle stays; draw checks mTexture before using it.
    if (texture) {
        mTextureRect = texture->getTextureRect();
    }
}

// Measures the angle between the finger's last and current directions from the centre. The result
// goes to mAngle at once and to mAngleChange, from which update derives the speed.
void Widget_Spinner::_updateFinger() {
    if (!mFinger) {
        return;
    }
    Vector2 a = mFinger->curPos - getWorldPosition2D();
    Vector2 b = mFinger->lastPos - getWorldPosition2D();
    // A finger exactly on the centre has no direction to normalise, so this step counts as no
    // turn.
    if (a.length() <= 0.0f || b.length() <= 0.0f) {
        mAngleChange = 0.0f;
        return;
    }
    a = a.normalisedCopy();
    b = b.normalisedCopy();
    // Rounding can push the dot product just above 1, where acos gives NaN. The lower bound of 0
    // limits one step to 90 degrees.
    float const c = std::min(std::max(a.dotProduct(b), 0.0f), 1.0f);
    // In degrees: a dot product of 0.5 gives 60.
    float change = std::acos(c) * 57.295776f;
    if (VectorTools::isCCW(a, b)) {
        change = -change;
    }
    mAngleChange = change;
    // Never wrapped, so several turns add up past 360 and valFloat1 carries the total.
    mAngle += change;
}

bool Widget_Spinner::acceptNewFingerDown(int, FingerInfo* finger) {
    if (mFinger || !finger) {
        return false;
    }
    // The touch area is a circle as wide as the widget, so the corners of its box are refused.
    if ((finger->curPos - getWorldPosition2D()).length() > getSize().x / 2.0f) {
        return false;
    }
    mFinger = finger;
    return true;
}

bool Widget_Spinner::acceptNewFingerEntered(int id, FingerInfo* finger) { return acceptNewFingerDown(id, finger); }

bool Widget_Spinner::releaseFingerMoved(int, FingerInfo* finger) {
    if (finger == mFinger) {
        _updateFinger();
    }
    return false;
}

// Runs the same step for a resting finger, so that mAngleChange does not keep the value of its
// last move.
bool Widget_Spinner::releaseFingerStayed(int id, FingerInfo* finger) { return releaseFingerMoved(id, finger); }

void Widget_Spinner::releaseFingerUp(int, FingerInfo* finger) {
    if (finger == mFinger) {
        mFinger = nullptr;
    }
}

bool Widget_Spinner::releaseFingerLeft(int, FingerInfo* finger) {
    if (finger == mFinger) {
        // The last stretch of movement is counted before the finger is dropped; _updateFinger does
        // nothing once mFinger is null.
        _updateFinger();
        mFinger = nullptr;
    }
    return true;
}

void Widget_Spinner::notifyFingerLost(int id, FingerInfo* finger) { releaseFingerUp(id, finger); }

// While held, the spinner follows the finger and reports; once let go, it coasts on the last speed
// and returns false, so the coasting itself is not reported.
bool Widget_Spinner::update(float dt, WidgetActionRet& record) {
    if (mFinger) {
        if (dt > 0.0f) {
            // Degrees per second: a change of 3 over 0.02 s gives 150. The first update after
            // release damps that to 142.5 and turns the spinner by 2.85. A dt of 0 keeps the
            // earlier speed.
            mSpeed = mAngleChange / dt;
        }
        record.valFloat1 = mAngle;
        record.valFloat2 = mSpeed;
        return true;
    }
    mSpeed *= mDamping;
    mAngle += mSpeed * dt;
    return false;
}

void Widget_Spinner::draw(SpriteBatch* batch) {
    if (batch && mTexture) {
        Vector2 const at = getWorldPosition2D() + mDrawOffset;
        // mAngle is in degrees while _getAngle is in radians, hence the conversion before adding.
        batch->drawQuad(getLayer(), mTexture, at, mAngle * kPi / 180.0f + _getAngle(), getSize(), mTextureRect,
                        kWhite);
        if (mFinger) {
            // The disc is drawn directly, so without the flush the dial still waiting in the batch
            // would cover it.
            flushBatch(batch);
            CircleHelper::drawFilledCircleSegment(at, 0.0f, 0.48f * getSize().x, 360.0f, true, mFingerColor);
        }
    }
    Widget::draw(batch);
}

// ---- Slide wheel

Widget_SlideWheel::Widget_SlideWheel(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> texture)
    : Widget_SlideWheel(id, pos, size) {
    mTexture = texture;
}

Widget_SlideWheel::Widget_SlideWheel(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_SLIDEWHEEL, pos, size, PortraitUp, 1) {
    init();
}

Widget_SlideWheel::~Widget_SlideWheel() {}

void Widget_SlideWheel::init() {
    mFingerColor = Color(0.5f, 0.45f, 0.15f, 0.5f);
    mWarpUV = true;
    mVelocity = 0.0f;
    mDamping = 0.95f;
    mScroll = 0.0f;
    mFingerDelta = 0.0f;
    mTextureScale = 1.0f;
    mUVScale = Vector2(1.0f, 1.0f);
    mPaddingSize = Vector2(0.0f, 0.0f);
    mPaddingOffset = Vector2(0.0f, 0.0f);
    mFinger = nullptr;
}

void Widget_SlideWheel::setPadding(float left, float right, float top, float bottom) {
    mPaddingSize = Vector2(left + right, top + bottom);
    // Moves the content's centre by half the difference: with left 10 and right 4, a wheel 100
    // wide gets content 86 wide, shifted by 3, from -40 to 46.
    mPaddingOffset = Vector2((left - right) / 2.0f, (top - bottom) / 2.0f);
}

void Widget_SlideWheel::_updateFinger() {
    if (!mFinger) {
        return;
    }
    Vector2 const axis = VectorTools::rotateVector(Vector2(0.0f, 1.0f), _getAngle());
    // Only movement along the wheel's own vertical axis counts, whatever way the widget is turned;
    // sideways movement adds nothing.
    mFingerDelta = (mFinger->curPos - mFinger->lastPos).dotProduct(axis);
    mScroll += mFingerDelta;
}

bool Widget_SlideWheel::acceptNewFingerDown(int, FingerInfo* finger) {
    if (mFinger || !finger) {
        return false;
    }
    mFinger = finger;
    // Otherwise an update before the first move would work out a velocity from the previous drag.
    mFingerDelta = 0.0f;
    return true;
}

bool Widget_SlideWheel::acceptNewFingerEntered(int, FingerInfo* finger) {
    if (mFinger || !finger) {
        return false;
    }
    mFinger = finger;
    return true;
}

bool Widget_SlideWheel::releaseFingerMoved(int, FingerInfo* finger) {
    if (finger == mFinger) {
        _updateFinger();
    }
    return false;
}

bool Widget_SlideWheel::releaseFingerStayed(int id, FingerInfo* finger) { return releaseFingerMoved(id, finger); }

void Widget_SlideWheel::releaseFingerUp(int, FingerInfo* finger) {
    if (finger == mFinger) {
        mFinger = nullptr;
    }
}

bool Widget_SlideWheel::releaseFingerLeft(int, FingerInfo* finger) {
    if (finger == mFinger) {
        _updateFinger();
        mFinger = nullptr;
    }
    return true;
}

void Widget_SlideWheel::notifyFingerLost(int id, FingerInfo* finger) { releaseFingerUp(id, finger); }

bool Widget_SlideWheel::update(float dt, WidgetActionRet& record) {
    if (mFinger) {
        if (dt > 0.0f) {
            // Moves 80 percent of the way to the new reading, which smooths jitter. From rest, a
            // delta of 6 over 0.02 s is a reading of 300, so the velocity becomes 240 and then 288
            // if the reading repeats.
            mVelocity += (mFingerDelta / dt - mVelocity) * 0.8f;
        }
        record.valFloat1 = mScroll;
        record.valFloat2 = mVelocity;
        return true;
    }
    // With no finger the wheel coasts and slows by a fixed factor per update, without reporting.
    mVelocity *= mDamping;
    mScroll += mVelocity * dt;
    return false;
}

void Widget_SlideWheel::draw(SpriteBatch* batch) {
    if (batch && mTexture) {
        float const a = _getAngle();
        int const layer = getLayer();
        Vector2 const size = getSize();
        Vector2 const world = getWorldPosition2D();
        float const width = size.x - mPaddingSize.x;
        if (!mWarpUV) {
            batch->drawQuad(layer, mTexture, world + mPaddingOffset, a, Vector2(width, size.y - mPaddingSize.y),
                            Rect(0.0f, mScroll * mTextureScale, mUVScale.x, mUVScale.y), kWhite);
        } else {
            float const h = size.y - mPaddingSize.y;
            float previous = 0.0f;
            for (int k = 1; k <= 16; ++k) {
                // Lower edge of strip k, spaced by a sine so that the 16 strips look like a
                // turning drum: strip 1 ends at about 0.01 h, strip 8 at 0.5 h and strip 16 at h,
                // making them thin at the ends and tall in the middle.
                float const y = h * (0.5f + 0.5f * std::sin(float(k) * 0.0625f * kPi - kPi / 2.0f));
                float const middle = (previous + y) / 2.0f;
                Vector2 const centre =
                    world + mPaddingOffset + VectorTools::rotateVector(Vector2(0.0f, middle - size.y / 2.0f), a);
                // Each strip shows an equal sixteenth of the texture span although the heights
                // differ; that mismatch creates the curved look.
                Rect const uv(0.0f, -float(k - 1) * 0.0625f * mUVScale.y - mScroll * mTextureScale, 1.0f,
                              0.0625f * mUVScale.y);
                batch->drawQuad(layer, mTexture, centre, a, Vector2(width, y - previous), uv, kWhite);
                // The next strip starts where this one ends, so no gap opens between them.
                previous = y;
            }
        }
    }
    Widget::draw(batch);
}

// ---- Timed button

Widget_TimedButton::Widget_TimedButton(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> active,
                                       SharedPtr<Texture> inactive, float maxTime)
    : Widget_TimedButton(id, pos, size) {
    mMaxTime = maxTime;
    setActiveTexture(active);
    setInactiveTexture(inactive);
}

Widget_TimedButton::Widget_TimedButton(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_TIMED_BUTTON, pos, size, PortraitUp, 1), mMaxTime(0.0f) {
    init();
}

Widget_TimedButton::~Widget_TimedButton() {}

// The button starts inactive and without time, and refuses touches until setTimeRemaining or
// setEnabled turns it on. mMaxTime is kept.
void Widget_TimedButton::init() {
    mActive = false;
    mRunning = false;
    mTimeRemaining = 0.0f;
    mElapsedColor = Color(0.0f, 0.0f, 0.0f, 0.6f);
    mRemainingColor = Color(0.5f, 0.45f, 0.15f, 0.5f);
    mBlinkCounter = 0;
    mPressed = false;
}

void Widget_TimedButton::setActiveTexture(SharedPtr<Texture> texture) {
    mActiveTexture = texture;
    if (texture) {
        mActiveRect = texture->getTextureRect();
    }
}

void Widget_TimedButton::setInactiveTexture(SharedPtr<Texture> texture) {
    mInactiveTexture = texture;
    if (texture) {
        mInactiveRect = texture->getTextureRect();
    }
}

void Widget_TimedButton::setTimeRemaining(float seconds) {
    // mMaxTime has to be set first: with a maximum of 30, 45 seconds become 30, but with a maximum
    // of 0 any time ends up as 0 and the button goes inactive.
    mTimeRemaining = std::min(seconds, mMaxTime);
    if (mTimeRemaining > 0.0f) {
        // Only makes the button touchable; the countdown waits for a press, or goes on if it was
        // already running.
        mActive = true;
    } else {
        mTimeRemaining = 0.0f;
        mActive = false;
        mRunning = false;
    }
}

// Enabling adds no time, so with none left a touch is accepted but starts nothing. Disabling stops
// the countdown and keeps the time that is left.
void Widget_TimedButton::setEnabled(bool enabled) {
    mActive = enabled;
    if (!enabled) {
        mRunning = false;
    }
}

bool Widget_TimedButton::acceptNewFingerDown(int, FingerInfo*) {
    if (!mActive) {
        return false;
    }
    // Each touch toggles between running and paused. mPressed carries the press to the next
    // update.
    if (mRunning) {
        mRunning = false;
        mPressed = true;
    } else if (mTimeRemaining > 0.0f) {
        mRunning = true;
        mPressed = true;
    }
    return true;
}

bool Widget_TimedButton::update(float dt, WidgetActionRet& record) {
    // A press that pauses still gets one report, with valInt1 1 and valInt2 0; after that a paused
    // button stays silent.
    if (!mRunning && !mPressed) {
        return false;
    }
    record.valInt1 = mPressed ? 1 : 0;
    mPressed = false;
    if (mRunning) {
        mTimeRemaining -= dt;
    }
    // Running out also deactivates the button. This happens before the record is filled, so the
    // final report shows 0 seconds and not running, never a negative time.
    if (mTimeRemaining <= 0.0f) {
        mRunning = false;
        mActive = false;
        mTimeRemaining = 0.0f;
    }
    mBlinkCounter += 1;
    // The counter cycles through 0 to 15 and draw flashes at 0 to 2, so the flash shows for 3 of
    // every 16 reporting updates.
    if (mBlinkCounter > 15) {
        mBlinkCounter = 0;
    }
    record.valFloat1 = mTimeRemaining;
    record.valFloat2 = getFraction();
    record.valInt2 = mRunning ? 1 : 0;
    return true;
}

void Widget_TimedButton::draw(SpriteBatch* batch) {
    if (batch) {
        Vector2 const centre = getWorldPosition2D() + mDrawOffset;
        float const radians = _getAngle();
        float const degrees = radians * 180.0f / kPi;
        float const half = getSize().x / 2.0f;
        // Without a maximum there is no fraction to show.
        bool const rings = mActive && mMaxTime > 0.0f;
        float const t = getFraction();
        SharedPtr<Texture> const& texture = mActive ? mActiveTexture : mInactiveTexture;
        if (texture) {
            if (rings) {
                // Order matters from here on: earlier quads are flushed, the ring is drawn
                // directly, then the button's quad goes into the batch and is flushed in turn, so
                // the button covers the ring and the shading below covers the button.
                flushBatch(batch);
                // The radius is 4 more than the button's half width, so the remaining time shows
                // as a rim around it. A fraction of 0.25 gives a sweep of 90 degrees.
                CircleHelper::drawFilledCircleSegment(centre, degrees, 4.0f + half, t * 360.0f, false,
                                                      mRemainingColor);
            }
            batch->drawQuad(getLayer(), texture, centre, radians, getSize(), mActive ? mActiveRect : mInactiveRect,
                            kWhite);
            flushBatch(batch);
        }
        if (rings) {
            if (mRunning && mBlinkCounter <= 2) {
                CircleHelper::drawFilledCircleSegment(centre, degrees, half, 360.0f, true,
                                                      Color(0.4f, 0.4f, 0.0f, 0.4f));
            }
            // Shades the elapsed share over the button: a fraction of 0.25 gives 270 degrees, the
            // complement of the rim's sweep.
            CircleHelper::drawFilledCircleSegment(centre, degrees + 180.0f, half, (1.0f - t) * 360.0f, true,
                                                  mElapsedColor);
        }
    }
    Widget::draw(batch);
}

void Widget_Spinner::readLayout(LayoutReader const& layout) {
    setTexture(layout.texture("texName"));
}

void Widget_SlideWheel::readLayout(LayoutReader const& layout) {
    setTexture(layout.texture("texName"));
    layout.readPair("uv_scale", mUVScale);
    layout.readBool("warp_uv", mWarpUV);
    // A padding change replaces both size and offset, so all four sides are passed together.
    setPadding(layout.parseFloat("paddingL"), layout.parseFloat("paddingR"), layout.parseFloat("paddingT"),
               layout.parseFloat("paddingB"));
}

void Widget_TimedButton::readLayout(LayoutReader const& layout) {
    setActiveTexture(layout.texture("texActiveName"));
    setInactiveTexture(layout.texture("texInactiveName"));
    // Sets only the limit. The button stays inactive until setTimeRemaining gives it time, and
    // that call has to come after this one because it caps against mMaxTime.
    mMaxTime = layout.parseFloat("maxTime");
}

} // namespace Vostrel
