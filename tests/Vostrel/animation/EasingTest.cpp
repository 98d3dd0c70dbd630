/*
 * Checks the easing functions and the lookups that tie them to a type, a name and a direction. One
 * table pairs a function with its type and its value at half time, and the same rows drive both
 * the curve checks and the round trip between type and function. The other tests call the
 * functions or the string lookup directly with literal inputs. Nothing is carried over from one
 * test to the next.
 */
#include <gtest/gtest.h>

#include "Vostrel/animation/Tweens.h"

using Vostrel::Tweens;

namespace {

struct TweenCase {
    const char* name;
    Tweens::EasingFunction function;
    Tweens::Type type;
    float halfFraction; // value at t = d/2 as a fraction of the change
};

// Half-time fractions follow from the power n: ease-in gives 0.5^n and ease-out gives 1 - 0.5^n,
// so cubic has 0.125 and 0.875. The in-out and out-in kinds join their two halves at 0.5 whatever
// the power. A new easing function needs a row here to be covered by the table-driven tests.
const TweenCase kCases[] = {
    {"linearTween", &Tweens::linearTween, Tweens::TWEEN_LINEAR, 0.5f},
    {"quadraticEaseIn", &Tweens::quadraticEaseIn, Tweens::TWEEN_QUADRATIC_EASE_IN, 0.25f},
    {"quadraticEaseOut", &Tweens::quadraticEaseOut, Tweens::TWEEN_QUADRATIC_EASE_OUT, 0.75f},
    {"quadraticEaseInOut", &Tweens::quadraticEaseInOut, Tweens::TWEEN_QUADRATIC_EASE_IN_OUT, 0.5f},
    {"quadraticEaseOutIn", &Tweens::quadraticEaseOutIn, Tweens::TWEEN_QUADRATIC_EASE_OUT_IN, 0.5f},
    {"cubicEaseIn", &Tweens::cubicEaseIn, Tweens::TWEEN_CUBIC_EASE_IN, 0.125f},
    {"cubicEaseOut", &Tweens::cubicEaseOut, Tweens::TWEEN_CUBIC_EASE_OUT, 0.875f},
    {"cubicEaseInOut", &Tweens::cubicEaseInOut, Tweens::TWEEN_CUBIC_EASE_IN_OUT, 0.5f},
    {"cubicEaseOutIn", &Tweens::cubicEaseOutIn, Tweens::TWEEN_CUBIC_EASE_OUT_IN, 0.5f},
    {"quarticEaseIn", &Tweens::quarticEaseIn, Tweens::TWEEN_QUARTIC_EASE_IN, 0.0625f},
    {"quarticEaseOut", &Tweens::quarticEaseOut, Tweens::TWEEN_QUARTIC_EASE_OUT, 0.9375f},
    {"quarticEaseInOut", &Tweens::quarticEaseInOut, Tweens::TWEEN_QUARTIC_EASE_IN_OUT, 0.5f},
    {"quarticEaseOutIn", &Tweens::quarticEaseOutIn, Tweens::TWEEN_QUARTIC_EASE_OUT_IN, 0.5f},
    {"quinticEaseIn", &Tweens::quinticEaseIn, Tweens::TWEEN_QUINTIC_EASE_IN, 0.03125f},
    {"quinticEaseOut", &Tweens::quinticEaseOut, Tweens::TWEEN_QUINTIC_EASE_OUT, 0.96875f},
    {"quinticEaseInOut", &Tweens::quinticEaseInOut, Tweens::TWEEN_QUINTIC_EASE_IN_OUT, 0.5f},
    {"quinticEaseOutIn", &Tweens::quinticEaseOutIn, Tweens::TWEEN_QUINTIC_EASE_OUT_IN, 0.5f},
};

// Has the right signature but no row in the table, so the reverse lookup gets a valid pointer that
// it cannot match to a type.
float nonsenseEasing(float, float b, float, float) {
    return b;
}

} // namespace

TEST(EasingTest, EveryTweenStartsAtBMeetsItsMidpointAndEndsAtBPlusC) {
    // A non-zero start and a negative change catch a function that drops b or assumes a rising
    // value: quadraticEaseIn must read 2 - 10 x 0.25 = -0.5 at half time and -8 at the end.
    const float b = 2.0f, c = -10.0f, d = 4.0f;
    for (const TweenCase& tc : kCases) {
        SCOPED_TRACE(tc.name);
        EXPECT_FLOAT_EQ(b, tc.function(0.0f, b, c, d));
        EXPECT_FLOAT_EQ(b + c * tc.halfFraction, tc.function(d * 0.5f, b, c, d));
        EXPECT_FLOAT_EQ(b + c, tc.function(d, b, c, d));
    }
}

TEST(EasingTest, OutInKindsEaseOutOfTheStartAndIntoTheEnd) {
    // A quarter of the way in, OutIn has already passed the linear value; three quarters in
    // it is behind it again, mirrored.
    for (Tweens::EasingFunction f : {&Tweens::quadraticEaseOutIn, &Tweens::cubicEaseOutIn,
                                     &Tweens::quarticEaseOutIn, &Tweens::quinticEaseOutIn}) {
        // For the quadratic kind, a quarter of the whole time is half of the first, easing-out
        // half: 0.5 x 0.75 = 0.375. Three quarters gives 0.5 + 0.5 x 0.25 = 0.625, and the two add
        // up to 1.
        const float q1 = f(1.0f, 0.0f, 1.0f, 4.0f);
        const float q3 = f(3.0f, 0.0f, 1.0f, 4.0f);
        EXPECT_GT(q1, 0.25f);
        EXPECT_LT(q3, 0.75f);
        EXPECT_NEAR(q1 + q3, 1.0f, 1e-6f);
    }
}

TEST(EasingTest, TimesOutsideTheSegmentExtrapolate) {
    // Time is not clamped to the duration: t = 2 with d = 1 gives 2 squared, which is 4.
    EXPECT_FLOAT_EQ(4.0f, Tweens::quadraticEaseIn(2.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_FLOAT_EQ(-1.0f, Tweens::linearTween(-1.0f, 0.0f, 1.0f, 1.0f));
}

TEST(EasingTest, TypeMapsRoundTripAndUnknownsFallBackToLinear) {
    for (const TweenCase& tc : kCases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(tc.function, Tweens::getEasingFunctionForTweenType(tc.type));
        EXPECT_EQ(tc.type, Tweens::getTweenTypeForEasingFunction(tc.function));
    }
    EXPECT_EQ(&Tweens::linearTween, Tweens::getEasingFunctionForTweenType(static_cast<Tweens::Type>(17)));
    EXPECT_EQ(&Tweens::linearTween, Tweens::getEasingFunctionForTweenType(static_cast<Tweens::Type>(255)));
    EXPECT_EQ(Tweens::TWEEN_LINEAR, Tweens::getTweenTypeForEasingFunction(&nonsenseEasing));
    EXPECT_EQ(Tweens::TWEEN_LINEAR, Tweens::getTweenTypeForEasingFunction(nullptr));
}

TEST(EasingTest, NamesAndDirectionsChooseTheFunction) {
    struct Case {
        const char* name;
        int direction;
        Tweens::EasingFunction expected;
    };
    // The sign of the direction decides, not its size: -3 acts like -1 and 7 like 1. Negative
    // picks ease-in, or in-out with the "dual" prefix; positive picks ease-out, or out-in.
    // Direction 0, another letter case or an unknown name gives the linear function.
    const Case cases[] = {
        {"quadratic", -1, &Tweens::quadraticEaseIn},
        {"cubic", -3, &Tweens::cubicEaseIn},
        {"quartic", 1, &Tweens::quarticEaseOut},
        {"quintic", 7, &Tweens::quinticEaseOut},
        {"dual quadratic", -1, &Tweens::quadraticEaseInOut},
        {"dual cubic", 1, &Tweens::cubicEaseOutIn},
        {"dual quartic", -1, &Tweens::quarticEaseInOut},
        {"dual quintic", 2, &Tweens::quinticEaseOutIn},
        {"cubic", 0, &Tweens::linearTween},
        {"dual cubic", 0, &Tweens::linearTween},
        {"Cubic", -1, &Tweens::linearTween},
        {"Dual cubic", 1, &Tweens::linearTween},
        {"linear", -1, &Tweens::linearTween},
        {"linear", 1, &Tweens::linearTween},
        {"dual", 1, &Tweens::linearTween},
        {"", 1, &Tweens::linearTween},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.direction));
        EXPECT_EQ(c.expected, Tweens::getEasingFunctionForString(c.name, c.direction));
    }
}
