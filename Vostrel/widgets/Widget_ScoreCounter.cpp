/*
 * Rolls the digits of a score from 0 to their targets one position at a time, like a mechanical
 * counter. init splits the score into positions and picks the first one to roll. update then moves
 * the rolling digit through three states: 0 rolls at constant speed, 1 brakes, 2 settles on the
 * centre. advanceToNextString steps the digit or passes to the next position and decides when
 * braking starts. draw shows the other positions at rest.
 */
#include "Vostrel/widgets/Widget_ScoreCounter.h"

#include "Vostrel/core/TextManager.h"
#include "Vostrel/graphics/SpriteBatch.h"

#include <cmath>

namespace Vostrel {

// Distance per unit of dt, as update multiplies the two.
float const Widget_ScoreCounter::DEFAULT_SPEED = 30.0f;

Widget_ScoreCounter::Widget_ScoreCounter(int id, Vector2 pos, Vector2 size)
    : Widget(id, WT_SCORE_COUNTER, pos, size, PortraitUp, 1), mRollingIndex(0), mScore(0), mLastIndex(0),
      mDirection(LeastFirst), mRollDirection(0), mRollState(0), mStateTime(0.0f), mDeceleration(0.0f),
      mSettleTime(0.5f) {
    mSpeed = DEFAULT_SPEED;
    init();
    computeTextArea(*this);
}

Widget_ScoreCounter::Widget_ScoreCounter(int id, Vector2 pos, Vector2 size, SharedPtr<Texture> background,
                                         std::string const& font, MovementDirection direction, int score,
                                         float textScale, float left, float right, float top, float bottom,
                                         float speed)
    : Widget(id, WT_SCORE_COUNTER, pos, size, PortraitUp, 1), mBGTexture(background), mRollingIndex(0),
      mScore(score), mLastIndex(0), mDirection(direction), mRollDirection(0), mRollState(0), mStateTime(0.0f),
      mDeceleration(0.0f), mSettleTime(0.5f) {
    mTextScale = textScale;
    mPaddingL = left;
    mPaddingR = right;
    mPaddingT = top;
    mPaddingB = bottom;
    mSpeed = speed;
    // The font and text scale are set before init, which measures the digit texts.
    setFont(font);
    init();
    computeTextArea(*this);
}

Widget_ScoreCounter::~Widget_ScoreCounter() {}

void Widget_ScoreCounter::init() {
    // A negative digit would index outside the ten digit texts.
    if (mScore < 0) {
        mScore = 0;
    }
    mDigitTexts.clear();
    for (int d = 0; d < 10; ++d) {
        mDigitTexts.push_back(measure(*this, TextManager::getString(std::string(1, char('0' + d)))));
    }
    mLastIndex = 0;
    // Counts the digits less one: 305 goes to 30 and then 3, giving 2. A score of 0 keeps one
    // digit.
    for (int s = mScore; s >= 10; s /= 10) {
        ++mLastIndex;
    }
    // Index 0 is the most significant digit, so rolling the least significant first starts at the
    // last index.
    mRollingIndex = mDirection == MostFirst ? 0 : mLastIndex;
    mDigits.assign(size_t(mLastIndex + 1), 0);
    mRollDirection = 0;
}

void Widget_ScoreCounter::setPadding(float left, float right, float top, float bottom) {
    mPaddingL = left;
    mPaddingR = right;
    mPaddingT = top;
    mPaddingB = bottom;
    computeTextArea(*this);
}

// For 305 with mLastIndex 2, index 0 divides by 100 and gives 3, and index 2 divides by 1 and
// gives 5. The index must lie in 0..mLastIndex.
int Widget_ScoreCounter::_getDigitAtIndex(int index) const {
    int power = 1;
    for (int k = 0; k < mLastIndex - index; ++k) {
        power *= 10;
    }
    return (mScore / power) % 10;
}

// Rolling 42 from the least significant end steps index 1 to 1, then to 2, where it brakes. The
// call after settling finds it on target and moves to index 0. Once the index leaves the range
// nothing is stepped any more.
void Widget_ScoreCounter::advanceToNextString() {
    int const i = mRollingIndex;
    if (i >= 0 && i <= mLastIndex) {
        int const target = _getDigitAtIndex(i);
        int& digit = mDigits[size_t(i)];
        if (digit > target) {
            digit -= 1;
            mRollDirection = 1;
        } else if (digit < target) {
            digit += 1;
            mRollDirection = 0;
        } else {
            mRollingIndex += mDirection == MostFirst ? 1 : -1;
        }
    }
    int const j = mRollingIndex;
    // Also true for a position just entered whose target is already shown, such as the 0 in 305;
    // it brakes in without being stepped.
    if (j >= 0 && j <= mLastIndex && mDigits[size_t(j)] == _getDigitAtIndex(j)) {
        mStateTime = 0.0f;
        if (mTextArea.mSize.y > 0.0f) {
            mRollState = 1;
            // Chosen so that the digit stops after exactly the area's height. Speed 30 and height
            // 45 give 900 / 90 = 10: it stops after 3 time units, having moved 90 - 45 = 45.
            mDeceleration = mSpeed * mSpeed / (2.0f * mTextArea.mSize.y);
        } else {
            // No room to brake in: settle at once.
            mRollState = 2;
        }
    }
    if (!mDigitTexts.empty()) {
        float const sh = getSize().y;
        // The new digit enters from the side opposite to its movement.
        mTextOffset = Vector2(0.0f, mRollDirection == 0 ? sh / 2.0f : -sh / 2.0f);
    }
}

void Widget_ScoreCounter::setLocalPosition2D(Vector2 const& position) {
    Widget::setLocalPosition2D(position);
    // update compares world positions with the text area, so the area has to follow the widget.
    computeTextArea(*this);
}

void Widget_ScoreCounter::setBaseSize(Vector2 size) {
    Widget::setBaseSize(size);
    computeTextArea(*this);
}

bool Widget_ScoreCounter::update(float dt, WidgetActionRet& record) {
    float const wy = getWorldPosition2D().y;
    float const h0 = mDigitTexts.empty() ? 0.0f : mDigitTexts[0].size.y;
    float const s = mRollDirection == 1 ? 1.0f : -1.0f;
    float const height = mTextArea.mSize.y;
    switch (mRollState) {
    case 1: {
        float const t = mStateTime + dt;
        mStateTime = t;
        // A negative speed would move the digit backwards, so braking ends here.
        if (mSpeed - mDeceleration * t < 0.0f) {
            mStateTime = 0.0f;
            mRollState = 2;
        } else {
            // Runs from half the height before the centre to half the height past it.
            mTextOffset.y = s * (mSpeed * t - mDeceleration * t * t / 2.0f - height / 2.0f);
        }
        break;
    }
    case 2: {
        float const t = mStateTime + dt;
        mStateTime = t;
        if (t > mSettleTime) {
            mStateTime = 0.0f;
            mRollState = 0;
            advanceToNextString();
        } else {
            // Eases e from 0 to 1 along a sine, bringing the digit back from the overshoot to the
            // centre. Halfway through, e is 0.5 and a quarter of the height remains.
            float const e = 0.5f + 0.5f * std::sin(float(M_PI) * t / mSettleTime - float(M_PI) / 2.0f);
            mTextOffset.y = s * (height / 2.0f) * (1.0f - e);
        }
        break;
    }
    default:
        if (mRollDirection == 0) {
            mTextOffset.y -= dt * mSpeed;
            // The digit has to be wholly outside the area before it changes, so that the change is
            // not seen. The height of digit 0 stands for all ten.
            if (wy + mTextOffset.y + h0 / 2.0f < mTextArea.mPosition.y) {
                advanceToNextString();
            }
        } else {
            mTextOffset.y += dt * mSpeed;
            if (wy + mTextOffset.y - h0 / 2.0f > mTextArea.mPosition.y + height) {
                advanceToNextString();
            }
        }
        break;
    }
    // The rolling itself reports no event.
    return reportTap(record);
}

void Widget_ScoreCounter::draw(SpriteBatch* batch) {
    if (batch) {
        drawBackground(*this, batch, mBGTexture);
        if (getFont()) {
            Vector2 const w = getWorldPosition2D();
            float const sw = getSize().x;
            float const h0 = mDigitTexts.empty() ? 0.0f : mDigitTexts[0].size.y;
            for (int i = 0; i <= mLastIndex; ++i) {
                TextLineInfo const& digit = mDigitTexts[size_t(mDigits[size_t(i)])];
                float const width = digit.size.x;
                // Gives the digit's centre. With width 20, paddings 2 and a widget 100 wide, index
                // 0 lies at 12 - 50 = -38 and index 1 at 36 - 50 = -14, a pitch of 24.
                float x = w.x + (width / 2.0f + mPaddingR) * float(i) + (width / 2.0f + mPaddingL) * float(i + 1) -
                          sw / 2.0f;
                float y = w.y - h0 / 2.0f;
                if (i == mRollingIndex) {
                    x += mTextOffset.x;
                    y = w.y + mTextOffset.y;
                }
                drawText(*this, batch, digit.text, Vector2(x, y));
            }
        }
    }
    Widget::draw(batch);
}

} // namespace Vostrel
