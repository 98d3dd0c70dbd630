/*
 * Computes eased values in closed form and translates between easing functions, their stored type
 * numbers and their names. Every function divides by the duration d, so d must not be zero. At t =
 * 0 each gives b and at t = d it gives b + c, up to rounding, so neighbouring segments join. The
 * type lookups share one table, and linearTween is the fallback for whatever the lookups don't
 * recognise.
 */
#include "Vostrel/animation/Tweens.h"

namespace Vostrel {

namespace {

// The position in this table is the Type value, in both directions of lookup. Reordering entries
// would change the meaning of type bytes already stored in curves.
const Tweens::EasingFunction kFunctions[Tweens::kTweenTypeCount] = {
    &Tweens::linearTween,        &Tweens::quadraticEaseIn,    &Tweens::quadraticEaseOut,
    &Tweens::quadraticEaseInOut, &Tweens::quadraticEaseOutIn, &Tweens::cubicEaseIn,
    &Tweens::cubicEaseOut,       &Tweens::cubicEaseInOut,     &Tweens::cubicEaseOutIn,
    &Tweens::quarticEaseIn,      &Tweens::quarticEaseOut,     &Tweens::quarticEaseInOut,
    &Tweens::quarticEaseOutIn,   &Tweens::quinticEaseIn,      &Tweens::quinticEaseOut,
    &Tweens::quinticEaseInOut,   &Tweens::quinticEaseOutIn,
};

inline float pow2(float x) {
    return x * x;
}
inline float pow3(float x) {
    return x * x * x;
}
inline float pow4(float x) {
    return pow2(x) * pow2(x);
}
inline float pow5(float x) {
    return pow4(x) * x;
}

} // namespace

float Tweens::linearTween(float t, float b, float c, float d) {
    return (c * t) / d + b;
}

float Tweens::quadraticEaseIn(float t, float b, float c, float d) {
    return c * pow2(t / d) + b;
}

// Starts fast and flattens out at the end: halfway through, T = 0.5 gives -c * 0.5 * -1.5, which
// is 0.75c above b.
float Tweens::quadraticEaseOut(float t, float b, float c, float d) {
    const float T = t / d;
    return -c * T * (T - 2.0f) + b;
}

float Tweens::quadraticEaseInOut(float t, float b, float c, float d) {
    // u runs from 0 to 2 over the segment, so 1 is the midpoint, and h is the half of the change
    // that each side covers.
    const float u = t / (d * 0.5f);
    const float h = c * 0.5f;
    if (u < 1.0f)
        return h * pow2(u) + b;
    // Takes over at u = 1 with b + h, where the first half ends, and reaches b + 2h = b + c at u =
    // 2.
    return -h * ((u - 1.0f) * (u - 3.0f) - 1.0f) + b;
}

float Tweens::quadraticEaseOutIn(float t, float b, float c, float d) {
    const float u = t / (d * 0.5f);
    const float h = c * 0.5f;
    if (u < 1.0f)
        return -h * u * (u - 2.0f) + b;
    return h * (pow2(u - 1.0f) + 1.0f) + b;
}

float Tweens::cubicEaseIn(float t, float b, float c, float d) {
    return c * pow3(t / d) + b;
}

float Tweens::cubicEaseOut(float t, float b, float c, float d) {
    // The cube of a negative number stays negative, so T - 1 running from -1 to 0 lifts the factor
    // from 0 to 1; halfway it is 1 - 0.125 = 0.875.
    return c * (pow3(t / d - 1.0f) + 1.0f) + b;
}

float Tweens::cubicEaseInOut(float t, float b, float c, float d) {
    const float u = t / (d * 0.5f);
    const float h = c * 0.5f;
    if (u < 1.0f)
        return h * pow3(u) + b;
    return h * (pow3(u - 2.0f) + 2.0f) + b;
}

float Tweens::cubicEaseOutIn(float t, float b, float c, float d) {
    const float u = t / (d * 0.5f);
    const float h = c * 0.5f;
    // One formula serves both halves because an odd power keeps its sign: u = 0, 1 and 2 give b, b
    // + h and b + 2h.
    return h * (pow3(u - 1.0f) + 1.0f) + b;
}

float Tweens::quarticEaseIn(float t, float b, float c, float d) {
    return c * pow4(t / d) + b;
}

float Tweens::quarticEaseOut(float t, float b, float c, float d) {
    // An even power loses the sign, so the term is subtracted from 1 instead of added as in the
    // cubic form; halfway the factor is 1 - 0.0625 = 0.9375.
    return -c * (pow4(t / d - 1.0f) - 1.0f) + b;
}

float Tweens::quarticEaseInOut(float t, float b, float c, float d) {
    const float u = t / (d * 0.5f);
    const float h = c * 0.5f;
    if (u < 1.0f)
        return h * pow4(u) + b;
    return -h * (pow4(u - 2.0f) - 2.0f) + b;
}

float Tweens::quarticEaseOutIn(float t, float b, float c, float d) {
    const float u = t / (d * 0.5f);
    const float h = c * 0.5f;
    // The fourth power is positive on both sides of the midpoint, so each half needs its own sign:
    // u = 0.5 gives 0.9375h and u = 1.5 gives 1.0625h above b.
    if (u < 1.0f)
        return -h * (pow4(u - 1.0f) - 1.0f) + b;
    return h * (pow4(u - 1.0f) + 1.0f) + b;
}

float Tweens::quinticEaseIn(float t, float b, float c, float d) {
    return c * pow5(t / d) + b;
}

float Tweens::quinticEaseOut(float t, float b, float c, float d) {
    return c * (pow5(t / d - 1.0f) + 1.0f) + b;
}

float Tweens::quinticEaseInOut(float t, float b, float c, float d) {
    const float u = t / (d * 0.5f);
    const float h = c * 0.5f;
    if (u < 1.0f)
        return h * pow5(u) + b;
    return h * (pow5(u - 2.0f) + 2.0f) + b;
}

float Tweens::quinticEaseOutIn(float t, float b, float c, float d) {
    const float u = t / (d * 0.5f);
    const float h = c * 0.5f;
    // The fifth power keeps its sign like the cube, so no branch at the midpoint is needed.
    return h * (pow5(u - 1.0f) + 1.0f) + b;
}

Tweens::EasingFunction Tweens::getEasingFunctionForTweenType(Type type) {
    const int index = static_cast<int>(type);
    if (index >= 1 && index < kTweenTypeCount)
        return kFunctions[index];
    return &linearTween;
}

Tweens::Type Tweens::getTweenTypeForEasingFunction(EasingFunction function) {
    for (int i = 0; i < kTweenTypeCount; ++i) {
        // Compares addresses, so only the functions in the table are recognised.
        if (kFunctions[i] == function)
            return static_cast<Type>(i);
    }
    return TWEEN_LINEAR;
}

Tweens::EasingFunction Tweens::getEasingFunctionForString(const std::string& name, int direction) {
    struct Power {
        const char* name;
        EasingFunction in, out, inOut, outIn;
    };
    static const Power kPowers[] = {
        {"quadratic", &quadraticEaseIn, &quadraticEaseOut, &quadraticEaseInOut, &quadraticEaseOutIn},
        {"cubic", &cubicEaseIn, &cubicEaseOut, &cubicEaseInOut, &cubicEaseOutIn},
        {"quartic", &quarticEaseIn, &quarticEaseOut, &quarticEaseInOut, &quarticEaseOutIn},
        {"quintic", &quinticEaseIn, &quinticEaseOut, &quinticEaseInOut, &quinticEaseOutIn},
    };
    if (direction == 0)
        return &linearTween;
    static const std::string kDual = "dual ";
    // A name shorter than the prefix compares unequal, so substr runs only when the prefix is
    // really there. "dual cubic" with direction -1 becomes "cubic" and picks cubicEaseInOut.
    const bool dual = name.compare(0, kDual.size(), kDual) == 0;
    const std::string power = dual ? name.substr(kDual.size()) : name;
    for (const Power& p : kPowers) {
        if (power == p.name) {
            if (dual)
                return direction < 0 ? p.inOut : p.outIn;
            return direction < 0 ? p.in : p.out;
        }
    }
    return &linearTween;
}

} // namespace Vostrel
