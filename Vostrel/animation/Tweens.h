// The engine's easing functions: f(t, b, c, d) with t the time elapsed in a segment,
// b the start value, c the change over the segment and d its duration.
#pragma once

#include <string>

namespace Vostrel {

class Tweens {
public:
    typedef float (*EasingFunction)(float t, float b, float c, float d);

    // The easing kind as stored in binary curves (one byte).
    enum Type : unsigned char {
        TWEEN_LINEAR = 0,
        TWEEN_QUADRATIC_EASE_IN = 1,
        TWEEN_QUADRATIC_EASE_OUT = 2,
        TWEEN_QUADRATIC_EASE_IN_OUT = 3,
        TWEEN_QUADRATIC_EASE_OUT_IN = 4,
        TWEEN_CUBIC_EASE_IN = 5,
        TWEEN_CUBIC_EASE_OUT = 6,
        TWEEN_CUBIC_EASE_IN_OUT = 7,
        TWEEN_CUBIC_EASE_OUT_IN = 8,
        TWEEN_QUARTIC_EASE_IN = 9,
        TWEEN_QUARTIC_EASE_OUT = 10,
        TWEEN_QUARTIC_EASE_IN_OUT = 11,
        TWEEN_QUARTIC_EASE_OUT_IN = 12,
        TWEEN_QUINTIC_EASE_IN = 13,
        TWEEN_QUINTIC_EASE_OUT = 14,
        TWEEN_QUINTIC_EASE_IN_OUT = 15,
        TWEEN_QUINTIC_EASE_OUT_IN = 16,
    };
    static const int kTweenTypeCount = 17;

    static float linearTween(float t, float b, float c, float d);
    static float quadraticEaseIn(float t, float b, float c, float d);
    static float quadraticEaseOut(float t, float b, float c, float d);
    static float quadraticEaseInOut(float t, float b, float c, float d);
    static float quadraticEaseOutIn(float t, float b, float c, float d);
    static float cubicEaseIn(float t, float b, float c, float d);
    static float cubicEaseOut(float t, float b, float c, float d);
    static float cubicEaseInOut(float t, float b, float c, float d);
    static float cubicEaseOutIn(float t, float b, float c, float d);
    static float quarticEaseIn(float t, float b, float c, float d);
    static float quarticEaseOut(float t, float b, float c, float d);
    static float quarticEaseInOut(float t, float b, float c, float d);
    static float quarticEaseOutIn(float t, float b, float c, float d);
    static float quinticEaseIn(float t, float b, float c, float d);
    static float quinticEaseOut(float t, float b, float c, float d);
    static float quinticEaseInOut(float t, float b, float c, float d);
    static float quinticEaseOutIn(float t, float b, float c, float d);

    // Kinds 1 to 16 give their function; anything else (0 included) gives linearTween.
    static EasingFunction getEasingFunctionForTweenType(Type type);
    // The kind of one of the seventeen functions; any other function gives 0.
    static Type getTweenTypeForEasingFunction(EasingFunction function);
    // Chooses by exact name: "quadratic", "cubic", "quartic", "quintic" give EaseIn for a
    // negative direction and EaseOut for a positive one; the "dual ..." names give InOut and
    // OutIn. Direction 0 and unknown names give linearTween.
    static EasingFunction getEasingFunctionForString(const std::string& name, int direction);
};

} // namespace Vostrel
