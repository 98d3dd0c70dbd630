// Behaviour of the value kinds without GL: progress bar, colour picker, icon list, dials,
// score counter, moving text box and the circle segment geometry.
#include "WidgetTestSupport.h"

#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/VectorTools.h"
#include "Vostrel/widgets/CircleHelper.h"
#include "Vostrel/widgets/Widget_ColorPicker.h"
#include "Vostrel/widgets/Widget_IconList.h"
#include "Vostrel/widgets/Widget_MovingTextBox.h"
#include "Vostrel/widgets/Widget_ProgressBar.h"
#include "Vostrel/widgets/Widget_ScoreCounter.h"
#include "Vostrel/widgets/Widget_SlideWheel.h"
#include "Vostrel/widgets/Widget_Spinner.h"
#include "Vostrel/widgets/Widget_TimedButton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Vostrel;

namespace {


// Runs one update on a fresh result, so no value from an earlier call can show through. The
// optional flag receives what update returned, that is, whether there was an event to report.
Widget::WidgetActionRet updated(Widget& w, float dt, bool* reported = nullptr) {
    Widget::WidgetActionRet r;
    bool const got = w.update(dt, r);
    if (reported) {
        *reported = got;
    }
    return r;
}

} // namespace

TEST(ProgressBar, ValueIsLimitedAndReportedOncePerUpdateValue) {
    Widget_ProgressBar bar(1, Vector2(0, 0), Vector2(200, 20));
    // 1.7 is limited to 1, and the next update reports that limited value; the one after it has
    // nothing new and stays silent.
    bar.updateValue(1.7f);
    bool reported = false;
    EXPECT_EQ(updated(bar, 0.1f, &reported).valFloat1, 1.0f);
    EXPECT_TRUE(reported);
    updated(bar, 0.1f, &reported);
    EXPECT_FALSE(reported);
    // The lower limit shows in getValue straight away, with no update in between.
    bar.updateValue(-0.2f);
    EXPECT_EQ(bar.getValue(), 0.0f);
}

TEST(ProgressBar, PartialFillStartsAtTheLeftEndAndPaddingsShiftByHalfTheirDifference) {
    Widget_ProgressBar bar(1, Vector2(0, 0), Vector2(200, 20));
    bar.updateValue(0.25f);
    // The offset is the centre of the filled part: halfway between -100 and -50 is -75.
    EXPECT_FLOAT_EQ(bar.mValueOffset.x, -75.0f); // fill 50 wide from -100 to -50
    // Paddings are fractions of the bar, so 0.1 on both sides of each axis leaves 1 - 0.1 - 0.1 =
    // 0.8.
    bar.setPadding(0.1f, 0.1f, 0.1f, 0.1f);
    EXPECT_FLOAT_EQ(bar.mFillScale.x, 0.8f);
    EXPECT_FLOAT_EQ(bar.mFillScale.y, 0.8f);
    // One-sided padding takes 0.2 of 200, which is 40, from one end. The remaining 160 is centred
    // 20 further right, half of the 40.
    bar.setPadding(0.2f, 0.0f, 0.0f, 0.0f);
    bar.updateValue(1.0f);
    // Full fill 160 wide between x = -60 and 100.
    EXPECT_FLOAT_EQ(bar.mPaddingOffset.x + bar.mValueOffset.x, 20.0f);
    EXPECT_EQ(Widget_ProgressBar::stringToFillMode("REPEAT"), Widget_ProgressBar::FM_Repeat);
    // A value that names no mode (3 is the largest the enum's range holds; beyond is undefined).
    EXPECT_EQ(Widget_ProgressBar::fillModeToString(Widget_ProgressBar::FillMode(3)), "Stretch");
}

// With full edge amount the first row is white and the last one black in each column. In the
// middle row the last column is grey, which leaves two columns for the hues: red at 0 degrees and
// cyan at 180.
TEST(ColorPicker, ThreeByThreeWithFullEdgeAmount) {
    Widget_ColorPicker picker(1, Vector2(0, 0), Vector2(90, 90), 3, 3, 1.0f);
    Color const expected[3][3] = {{{255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
                                  {{255, 0, 0}, {0, 255, 255}, {128, 128, 128}},
                                  {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            Color const& s = picker.getSwatch(r, c);
            // A difference of 1 per channel is allowed for rounding, as a half grey falls between
            // 127 and 128.
            EXPECT_NEAR(s.r, expected[r][c].r, 1) << r << "," << c;
            EXPECT_NEAR(s.g, expected[r][c].g, 1) << r << "," << c;
            EXPECT_NEAR(s.b, expected[r][c].b, 1) << r << "," << c;
        }
    }
}

// Each log entry is valInt1:valInt2, a final flag and the swatch index, with a dash for no event.
// Without mFireOnUp each swatch reached is final at once (1:3 1:4 1:5) and the lift adds nothing.
// With it they are previews (0:3 0:4 0:5) and the lift sends the final 1:5.
TEST(ColorPicker, DragEventsWithAndWithoutFireOnUp) {
    for (bool fireOnUp : {false, true}) {
        // Centred at (45, 45), the grid spans 0 to 90 with cells 30 wide, so x = 15, 45 and 75 at
        // y = 45 are the centres of swatches 3, 4 and 5.
        Widget_ColorPicker picker(1, Vector2(45, 45), Vector2(90, 90), 3, 3, 1.0f);
        picker.mFireOnUp = fireOnUp;
        FingerInfo f;
        std::string log;
        float const xs[] = {15, 45, 75, 120}; // the last is beyond the grid
        for (size_t i = 0; i < 4; ++i) {
            f.curPos = Vector2(xs[i], 45);
            if (i == 0) {
                EXPECT_TRUE(picker.acceptNewFingerDown(1, &f));
            } else {
                picker.releaseFingerMoved(1, &f);
            }
            bool reported = false;
            Widget::WidgetActionRet const r = updated(picker, 0.1f, &reported);
            log += reported ? std::to_string(r.valInt1) + ":" + std::to_string(r.valInt2) + " " : "- ";
        }
        // The finger is lifted at x = 120, outside the grid, so the final pick is the last swatch
        // it touched, 5.
        picker.releaseFingerUp(1, &f);
        bool reported = false;
        Widget::WidgetActionRet const r = updated(picker, 0.1f, &reported);
        log += reported ? std::to_string(r.valInt1) + ":" + std::to_string(r.valInt2) : "-";
        EXPECT_EQ(log, fireOnUp ? "0:3 0:4 0:5 - 1:5" : "1:3 1:4 1:5 - -");
    }
}

TEST(ColorPicker, SelectionByColourAndDimensions) {
    Widget_ColorPicker picker(1, Vector2(0, 0), Vector2(90, 90), 3, 3, 1.0f);
    // The colour need not match exactly: (0, 250, 250) is close enough to the cyan swatch at row
    // 1, column 1, index 1 * 3 + 1 = 4.
    picker.setSelection(Color(0, 250, 250), true);
    EXPECT_EQ(picker.getSelectedIndex(), 4);
    Widget::WidgetActionRet r = updated(picker, 0.1f);
    // A selection made in code is reported with 0, unlike a finger's final pick, which gives 1.
    EXPECT_EQ(r.valInt1, 0);
    EXPECT_EQ(r.valInt2, 4);
    picker.setSelection(Color(0, 0, 255), true); // nothing near: kept, no event
    bool reported = true;
    updated(picker, 0.1f, &reported);
    EXPECT_FALSE(reported);
    EXPECT_EQ(picker.getSelectedIndex(), 4);

    PropertyList props;
    props["Dimensions"] = Property(std::string("3"));
    picker.setProperties(props);
    EXPECT_EQ(picker.mRowCount, 3);
    props["Dimensions"] = Property(std::string("2:4"));
    picker.setProperties(props);
    // 2 times 4 makes eight, so new dimensions rebuild the swatches and not just the counts.
    EXPECT_EQ(picker.mSwatches.size(), 8u);

    Widget_ColorPicker plain(2, Vector2(0, 0), Vector2(90, 90));
    EXPECT_FALSE(plain.hasGrid());
    // The dimensions are set one at a time with a setup after each, so the setup has to cope with
    // a grid that is only half described.
    plain.mColumnCount = 3;
    plain._setupColorSwatches();
    plain.mRowCount = 1;
    plain._setupColorSwatches(); // one row: no grid, no pick
    FingerInfo f;
    f.curPos = Vector2(0, 0);
    plain.acceptNewFingerDown(1, &f);
    updated(plain, 0.1f, &reported);
    EXPECT_FALSE(reported);

    // The copy owns its swatches: changing its first one must leave the original's alone.
    Widget_ColorPicker copy(picker);
    copy.mSwatches[0] = Color(1, 2, 3);
    EXPECT_NE(picker.mSwatches[0], copy.mSwatches[0]);
}

namespace {

// Seven icons, three per row, 40 square, padding 10, list 120 high, edge 5: 150 wide.
struct Icons {
    // The width is 3 * 40 for the icons, 2 * 10 between them and 2 * 5 for the edges, 150 in all.
    Widget_IconList list{1, Vector2(0, 0), Vector2(40, 40), 3, 120, 5, 10};
    FingerInfo finger;
    Icons() {
        for (int i = 0; i < 7; ++i) {
            // IDs start at 100 so that an index returned in place of an ID, or the other way
            // round, is noticed.
            list.addIcon(SharedPtr<Texture>(), 100 + i);
        }
    }
};

} // namespace

TEST(IconList, GridRangeAndPicking) {
    Icons s;
    EXPECT_EQ(s.list.getSize(), Vector2(150, 120));
    // Seven icons fill three rows. Rows of 50, icon plus padding, and two edges of 5 make 160;
    // against a height of 120 that leaves 40 to scroll, counted downwards from 0.
    EXPECT_FLOAT_EQ(s.list.mMinScroll, -40.0f);
    // The list is centred on the origin, so (0, 15) lies 75 from the left and 75 from the top.
    // Less the edge of 5 that is 70, which falls in column 1 and row 1 of the 50-unit grid: 1 * 3
    // + 1 = 4.
    EXPECT_EQ(s.list._iconFromPos(Vector2(0, 15)), 4);
    EXPECT_EQ(s.list._iconFromPos(Vector2(-25, -40)), 0); // the gap right of icon 0
    EXPECT_EQ(s.list._iconFromPos(Vector2(85, 15)), -1);  // right of the last column
    EXPECT_EQ(s.list._iconFromPos(Vector2(0, 200)), -1);

    // Both positions are set, so the finger starts at rest and the lift counts as a pick.
    s.finger.curPos = s.finger.lastPos = Vector2(0, 15);
    ASSERT_TRUE(s.list.acceptNewFingerDown(1, &s.finger));
    s.list.releaseFingerUp(1, &s.finger);
    bool reported = false;
    Widget::WidgetActionRet const r = updated(s.list, 0.1f, &reported);
    EXPECT_TRUE(reported);
    EXPECT_EQ(r.valInt1, 1);
    // The event carries the icon's ID, 104, while mSelectedIndex holds its index, 4.
    EXPECT_EQ(r.valInt2, 104);
    EXPECT_EQ(s.list.mSelectedIndex, 4);

    s.list.acceptNewFingerDown(1, &s.finger);
    // Three units stay well inside the same icon, yet that is enough to turn the touch into a
    // drag.
    s.finger.curPos = Vector2(0, 18);
    s.list.releaseFingerMoved(1, &s.finger); // moving cancels the pick
    s.list.releaseFingerUp(1, &s.finger);
    updated(s.list, 0.1f, &reported);
    EXPECT_FALSE(reported);
}

TEST(IconList, SelectingScrollsTwoIconHeightsPerSecondUntilTheRowShows) {
    Icons s;
    // ID 106 is index 6, alone in the third row and not fully visible at scroll 0.
    s.list.selectIconWithID(106);
    updated(s.list, 0.1f);
    // Two heights of 40 per second make 80, so 0.1 s scrolls by 8; the sign is negative because
    // the content moves up.
    EXPECT_FLOAT_EQ(s.list.mScroll, -8.0f);
    for (int i = 0; i < 10; ++i) {
        updated(s.list, 0.1f);
    }
    EXPECT_FALSE(s.list.mScrollToSelection);
    // The third row ends at 5 + 2 * 50 + 40 = 145; with the edge of 5 that is 150, which is 30
    // more than the list's height. Scrolling may stop anywhere from there to the end of the range
    // at -40.
    EXPECT_LE(s.list.mScroll, -30.0f);
    EXPECT_GE(s.list.mScroll, -40.0f);
}

TEST(IconList, NoGridWithoutIconsPerRowOrSize) {
    Widget_IconList list(1, Vector2(0, 0), Vector2(40, 40), 0, 120, 5, 10);
    // An icon is still accepted with zero icons per row; the list then has no grid and no scroll
    // range, and even its centre hits no icon.
    list.addIcon(SharedPtr<Texture>(), 1);
    EXPECT_FALSE(list.hasGrid());
    EXPECT_EQ(list.mMinScroll, 0.0f);
    EXPECT_EQ(list._iconFromPos(Vector2(0, 0)), -1);
}

TEST(Spinner, FollowsTheFingerAroundItsCentreThenDamps) {
    Widget_Spinner spinner(1, Vector2(0, 0), Vector2(100, 100));
    FingerInfo f;
    // Each coordinate is within 50, but the distance from the centre is about 69, more than the
    // radius of 50.
    f.curPos = Vector2(49, 49); // inside the box, outside the circle
    EXPECT_FALSE(spinner.acceptNewFingerDown(2, &f));
    f.curPos = Vector2(0, 40);
    ASSERT_TRUE(spinner.acceptNewFingerDown(1, &f));
    // lastPos has to take the old position before curPos changes, because the turn is the angle
    // between the two as seen from the centre.
    f.lastPos = f.curPos;
    f.curPos = VectorTools::rotateVector(Vector2(0, 40), float(M_PI) / 5.0f);
    spinner.releaseFingerMoved(1, &f);
    // pi / 5 is 36 degrees. The absolute value keeps the check independent of which way counts as
    // positive.
    EXPECT_NEAR(std::fabs(spinner.mAngleChange), 36.0f, 1e-2f);
    Widget::WidgetActionRet r = updated(spinner, 0.1f);
    // 36 degrees in 0.1 s is a speed of 360 degrees per second.
    EXPECT_NEAR(std::fabs(r.valFloat2), 360.0f, 0.2f);
    spinner.releaseFingerUp(1, &f);
    // Saved after the lift and before the next update, so the damping can be checked as one exact
    // step.
    float const speed = spinner.mSpeed;
    float const angle = spinner.mAngle;
    bool reported = true;
    updated(spinner, 0.1f, &reported);
    EXPECT_FALSE(reported);
    EXPECT_FLOAT_EQ(spinner.mSpeed, speed * 0.95f);
    // The speed is damped first and the angle then moves by the reduced speed: 360 becomes 342,
    // which adds 34.2 degrees in 0.1 s.
    EXPECT_FLOAT_EQ(spinner.mAngle, angle + speed * 0.95f * 0.1f);

    // A finger at the centre turns nothing.
    f.curPos = f.lastPos = Vector2(0, 0);
    ASSERT_TRUE(spinner.acceptNewFingerDown(3, &f));
    // The previous position is the centre itself and has no direction, so the change must stay 0
    // and not turn the angle into NaN.
    f.curPos = Vector2(0, 10);
    spinner.releaseFingerMoved(3, &f);
    EXPECT_EQ(spinner.mAngleChange, 0.0f);
    EXPECT_FALSE(std::isnan(spinner.mAngle));
}

TEST(SlideWheel, SmoothedSpeedWhileHeldAndDampedAfter) {
    Widget_SlideWheel wheel(1, Vector2(0, 0), Vector2(100, 200));
    FingerInfo f;
    ASSERT_TRUE(wheel.acceptNewFingerDown(1, &f));
    f.lastPos = Vector2(0, 0);
    // 10 units within an update of 0.1 s is a target speed of 100 per second.
    f.curPos = Vector2(0, 10);
    wheel.releaseFingerMoved(1, &f);
    Widget::WidgetActionRet r = updated(wheel, 0.1f);
    EXPECT_FLOAT_EQ(r.valFloat2, 80.0f); // 80 % of the way to 100
    EXPECT_FLOAT_EQ(r.valFloat1, 10.0f);
    updated(wheel, 0.1f);
    // No new move arrives, yet the target is still 100: 80 plus 80 % of the missing 20 gives 96.
    EXPECT_FLOAT_EQ(wheel.mVelocity, 96.0f);
    wheel.releaseFingerUp(1, &f);
    updated(wheel, 0.1f);
    // Once released, the speed is no longer drawn towards a target but loses 5 % per update, here
    // from 96 to 91.2.
    EXPECT_FLOAT_EQ(wheel.mVelocity, 96.0f * 0.95f);
}

TEST(TimedButton, PressPausesAndResumesTheCountdown) {
    Widget_TimedButton button(1, Vector2(0, 0), Vector2(50, 50), SharedPtr<Texture>(), SharedPtr<Texture>(), 10.0f);
    FingerInfo f;
    EXPECT_FALSE(button.acceptNewFingerDown(1, &f)); // inactive
    button.setTimeRemaining(20.0f);
    // The constructor's 10 seconds are the maximum, so 20 is cut to 10.
    EXPECT_EQ(button.mTimeRemaining, 10.0f);
    button.setTimeRemaining(5.0f);
    std::string log;
    auto step = [&]() {
        bool reported = false;
        Widget::WidgetActionRet const r = updated(button, 1.0f, &reported);
        // An entry is press flag / seconds left / fraction of the maximum / running flag, with a
        // dash for an update without an event.
        log += reported ? std::to_string(r.valInt1) + "/" + WidgetTest::formatNumber(r.valFloat1) + "/" +
                              WidgetTest::formatNumber(r.valFloat2) + "/" + std::to_string(r.valInt2) + " "
                        : "- ";
    };
    step();
    // No lift is ever sent: each accepted press by itself starts, pauses or resumes the countdown.
    EXPECT_TRUE(button.acceptNewFingerDown(1, &f));
    step();
    step();
    EXPECT_TRUE(button.acceptNewFingerDown(1, &f)); // pause
    step();
    step();
    EXPECT_TRUE(button.acceptNewFingerDown(1, &f)); // resume
    step();
    step();
    step();
    step();
    // The first dash is an active button that is not yet counting. The start gives 4 and 3
    // seconds; the pause is reported once with 3 unchanged, then silence. The resume runs 2, 1 and
    // 0, and at 0 the button stops and goes inactive, so nothing follows.
    EXPECT_EQ(log, "- 1/4/0.4/1 0/3/0.3/1 1/3/0.3/0 - 1/2/0.2/1 0/1/0.1/1 0/0/0/0 - ");
    EXPECT_FALSE(button.mActive);

    Widget_TimedButton plain(2, Vector2(0, 0), Vector2(50, 50));
    // With a maximum of 0 the fraction left has no divisor, so it has to come out as 0 although
    // three seconds were set.
    plain.mMaxTime = 0.0f;
    plain.mTimeRemaining = 3.0f;
    plain.mRunning = true;
    plain.mActive = true;
    EXPECT_EQ(updated(plain, 1.0f).valFloat2, 0.0f); // no maximum: no fraction
}

TEST(ScoreCounter, RollsEachPositionThenBrakesAndSettles) {
    Widget_ScoreCounter counter(1, Vector2(100, 100), Vector2(60, 40), SharedPtr<Texture>(), "",
                                Widget_ScoreCounter::LeastFirst, 105, 1.0f, 0, 0, 0, 0, 30.0f);
    std::string log;
    std::string last;
    // The step limit ends the loop if the counter never settles; the log comparison then fails
    // instead of the test hanging.
    for (int i = 0; i < 20000 && counter.mRollingIndex >= 0; ++i) {
        updated(counter, 0.01f);
        std::string const now = counter.mRollingIndex < 0
                                    ? "-1"
                                    : std::to_string(counter.mRollingIndex) + ":" +
                                          std::to_string(counter.mDigits[size_t(counter.mRollingIndex)]) + ":" +
                                          std::to_string(counter.mRollState);
        // Many steps pass within one state, so an entry of index:digit:state is added only when it
        // differs from the last.
        if (now != last) {
            log += (log.empty() ? "" : " ") + now;
            last = now;
        }
    }
    // For 105 the units, index 2, go first: they roll from 0 to 5 in state 0, then pass through
    // states 1 and 2. The tens already show their 0 and begin at state 1. The hundreds roll to 1
    // in the same way, and index -1 means finished.
    EXPECT_EQ(log, "2:0:0 2:1:0 2:2:0 2:3:0 2:4:0 2:5:1 2:5:2 1:0:1 1:0:2 0:0:0 0:1:1 0:1:2 -1");
    EXPECT_EQ(counter.mDigits, (std::vector<int>{1, 0, 5}));
}

TEST(ScoreCounter, NegativeScoreAndZeroHeightAreSafe) {
    Widget_ScoreCounter negative(1, Vector2(0, 0), Vector2(60, 40), SharedPtr<Texture>(), "",
                                 Widget_ScoreCounter::LeastFirst, -42, 1.0f, 0, 0, 0, 0, 30.0f);
    EXPECT_EQ(negative.mScore, 0);
    // A score below zero is shown as 0, which takes a single digit, so the last index is 0.
    EXPECT_EQ(negative.mLastIndex, 0);
    // The two fives use up the height of 10, so a digit has no distance to roll through. Offsets
    // must stay numbers and the counter must still finish.
    Widget_ScoreCounter flat(2, Vector2(0, 0), Vector2(60, 10), SharedPtr<Texture>(), "",
                             Widget_ScoreCounter::LeastFirst, 3, 1.0f, 0, 0, 5, 5, 30.0f);
    for (int i = 0; i < 5000 && flat.mRollingIndex >= 0; ++i) {
        updated(flat, 0.01f);
        ASSERT_FALSE(std::isnan(flat.mTextOffset.y));
    }
    EXPECT_EQ(flat.mRollingIndex, -1);
    EXPECT_EQ(flat.mDigits[0], 3);
}

TEST(MovingTextBox, StartsItsStringAgainOnceItHasLeft) {
    Widget_MovingTextBox box(1, Vector2(300, 100), Vector2(200, 40));
    box.mFont = &WidgetTest::measuringFont();
    box.addString(std::string(10, 'a')); // 100 wide
    // Half the box, 100, plus half the text, 50, puts the text's centre at 150, so it starts just
    // outside the right edge.
    EXPECT_EQ(box.mTextOffset, Vector2(150, -10));
    float previous = box.mTextOffset.x;
    int restarts = 0;
    // 360 units of travel against 300 for one full pass, from 150 to -150, allow exactly one
    // restart.
    for (int i = 0; i < 120; ++i) { // 12 s at 30 units per second
        updated(box, 0.1f);
        // The offset only shrinks while the text moves left, so an increase marks a restart.
        if (box.mTextOffset.x > previous) {
            ++restarts;
            EXPECT_FLOAT_EQ(box.mTextOffset.x, 150.0f);
            // One update moves 3 units, so the last offset before the restart can miss -150 by up
            // to a step.
            EXPECT_NEAR(previous, -150.0f, 3.1f);
        }
        previous = box.mTextOffset.x;
    }
    EXPECT_EQ(restarts, 1);
}

TEST(MovingTextBox, TapReportsOnceAndSlidingOffReportsNothing) {
    Widget_MovingTextBox box(1, Vector2(0, 0), Vector2(200, 40));
    FingerInfo f;
    EXPECT_TRUE(box.acceptNewFingerDown(1, &f));
    EXPECT_FALSE(box.acceptNewFingerDown(2, &f));
    // True means the box does not hold that finger: finger 2 was refused, while finger 1 on the
    // next line is kept.
    EXPECT_TRUE(box.releaseFingerMoved(2, &f));
    EXPECT_FALSE(box.releaseFingerMoved(1, &f));
    box.releaseFingerUp(1, &f);
    bool reported = false;
    EXPECT_EQ(updated(box, 0.1f, &reported).valInt1, 1);
    EXPECT_TRUE(reported);
    updated(box, 0.1f, &reported);
    EXPECT_FALSE(reported);
    box.acceptNewFingerDown(3, &f);
    // Leaving the box drops the press, so the update that follows has no tap to report.
    EXPECT_TRUE(box.releaseFingerLeft(3, &f));
    updated(box, 0.1f, &reported);
    EXPECT_FALSE(reported);

    PropertyList props;
    props["Padding"] = Property(std::string("1 2 3 4"));
    props["MovementDirection"] = Property(std::string("DOWN"));
    box.setProperties(props);
    EXPECT_EQ(box.mDirection, Widget_MovingTextBox::Down);
    // The first two paddings, 1 and 2, come off the width: 200 - 3 = 197.
    EXPECT_FLOAT_EQ(box.mTextArea.mSize.x, 197.0f);
}

TEST(CircleHelper, SegmentTrianglesAndLimits) {
    struct Row {
        float degrees;
        // A full circle has 32 triangles of 11.25 degrees. 90 needs exactly 8 and 100 needs a
        // ninth for the remainder. Values above 360 stop at 32, while negative ones and NaN give
        // none.
        int triangles;
    } const rows[] = {{90, 8}, {100, 9}, {360, 32}, {0, 0}, {400, 32}, {-20, 0}, {NAN, 0}};
    for (Row const& row : rows) {
        // The vertices are static and shared between calls, so they are reset before each segment
        // is built.
        CircleHelper::_resetVerts(Color(255, 255, 255));
        EXPECT_EQ(CircleHelper::_buildSegment(row.degrees), row.triangles) << row.degrees;
    }
    CircleHelper::_resetVerts(Color(255, 255, 255));
    CircleHelper::_buildSegment(100.0f);
    // Triangle 8 is the ninth, each takes six floats, and its third vertex is at 4 and 5. That
    // last rim point must lie at 100 degrees itself, not at the full step of 101.25.
    Vector2 const end(CircleHelper::mVerts[8 * 6 + 4], CircleHelper::mVerts[8 * 6 + 5]);
    Vector2 const want = VectorTools::rotateVector(Vector2(0, 1), 100.0f * float(M_PI) / 180.0f);
    EXPECT_NEAR(end.x, want.x, 1e-5f);
    EXPECT_NEAR(end.y, want.y, 1e-5f);

    CircleHelper::_buildArrow(-90.0f);
    Vector2 const barb(CircleHelper::mVerts[33 * 2], CircleHelper::mVerts[33 * 2 + 1]);
    // The barb lies 10 degrees back from the arrow's end at -90 and slightly outside the unit
    // circle, at radius 1.1.
    Vector2 const at = VectorTools::rotateVector(Vector2(0, 1.1f), -80.0f * float(M_PI) / 180.0f);
    EXPECT_NEAR(barb.x, at.x, 1e-5f);
    EXPECT_NEAR(barb.y, at.y, 1e-5f);
}
