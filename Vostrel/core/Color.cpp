/*
 * Converts, blends and compares colours with 8-bit channels. Float arithmetic goes through
 * toChannelInt, which truncates toward zero, and then through the clamping constructor or _clamp,
 * so results stay within 0..255 whatever the input. Palette search and closeness share one squared
 * RGB distance.
 */
#include "Vostrel/core/Color.h"

#include <cmath>
#include <cstdio>

namespace Vostrel {

namespace {
// float to int without undefined behaviour for NaN or huge values.
int toChannelInt(float v) {
    // NaN is the one value that does not equal itself.
    if (!(v == v)) {
        return 0;
    }
    if (v >= 2147483520.0f) {
        return 255;
    }
    if (v <= -2147483520.0f) {
        return 0;
    }
    return static_cast<int>(v);
}
} // namespace

Color::Color(float r_, float g_, float b_, float a_)
    : r(_clamp(toChannelInt(r_ * 255.0f))), g(_clamp(toChannelInt(g_ * 255.0f))),
      b(_clamp(toChannelInt(b_ * 255.0f))), a(_clamp(toChannelInt(a_ * 255.0f))) {}

Color Color::operator*(float f) const {
    Color c(*this);
    return c *= f;
}

Color& Color::operator*=(float f) {
    // Alpha is scaled with the rest. Fractions are cut: 255 * 0.5 = 127.5 gives 127, and a
    // negative factor gives 0.
    r = _clamp(toChannelInt(r * f));
    g = _clamp(toChannelInt(g * f));
    b = _clamp(toChannelInt(b * f));
    a = _clamp(toChannelInt(a * f));
    return *this;
}

Color Color::operator*(Color const& o) const {
    auto mod = [](uint8_t x, uint8_t y) { return toChannelInt((x / 255.0f) * (y / 255.0f) * 255.0f); };
    return Color(mod(r, o.r), mod(g, o.g), mod(b, o.b), mod(a, o.a));
}

Color Color::lerp(Color const& to, float t) const {
    if (!(t > 0.0f)) {
        t = 0.0f;
    } else if (t > 1.0f) {
        t = 1.0f;
    }
    // The step is truncated, not the sum, so results lean toward the start: from 10 to 13 at 0.5
    // gives 11, from 13 to 10 gives 12.
    return Color(r + toChannelInt((to.r - r) * t), g + toChannelInt((to.g - g) * t),
                 b + toChannelInt((to.b - b) * t), a + toChannelInt((to.a - a) * t));
}

Color Color::fromHSV(float h, float s, float v) {
    if (s == 0.0f) {
        return Color(v, v, v, 1.0f);
    }
    // Example: h = 90, s = 1, v = 1 gives hh = 1.5, sector 1, f = 0.5, q = 0.5 and the colour
    // (127, 255, 0).
    float hh = h / 60.0f;
    float fi = std::floor(hh);
    float f = hh - fi;
    int i = (fi >= 0.0f && fi <= 5.0f) ? static_cast<int>(fi) : 5;
    float p = v * (1.0f - s);
    float q = v * (1.0f - s * f);
    float t = v * (1.0f - s * (1.0f - f));
    switch (i) {
    case 0:
        return Color(v, t, p, 1.0f);
    case 1:
        return Color(q, v, p, 1.0f);
    case 2:
        return Color(p, v, t, 1.0f);
    case 3:
        return Color(p, q, v, 1.0f);
    case 4:
        return Color(t, p, v, 1.0f);
    default:
        return Color(v, p, q, 1.0f);
    }
}

namespace {
float distSqr(Color const& x, Color const& y) {
    float dr = float(x.r) - float(y.r);
    float dg = float(x.g) - float(y.g);
    float db = float(x.b) - float(y.b);
    return dr * dr + dg * dg + db * db;
}
} // namespace

bool Color::isCloseEnough(Color const& x, Color const& y) {
    // The limit itself is outside: differences of 5, 5, 5 sum to 75 and are not close.
    return distSqr(x, y) < CLOSE_ENOUGH_COLOR_DIST;
}

Color Color::getClosestColor(Color const& c, int& index, Color const* palette, int count) {
    Color result(0, 0, 0, 255);
    if (!palette) {
        return result;
    }
    // Above the largest possible distance, 3 * 255 * 255 = 195075, so the first entry always beats
    // it.
    float best = MAX_COLOR_DIST_SQR;
    for (int i = 0; i < count; ++i) {
        float d = distSqr(c, palette[i]);
        if (d == 0.0f) {
            index = i;
            return palette[i];
        }
        if (d < best) {
            result = palette[i];
            index = i;
            best = d;
        }
    }
    return result;
}

Color Color::parseColorFromString(std::string text) {
    int v[3] = {0, 0, 0};
    std::sscanf(text.c_str(), "%d %d %d", &v[0], &v[1], &v[2]);
    return Color(v[0], v[1], v[2], 255);
}

Color Color::parseColorFromStringRGBA(std::string const& text) {
    int v[4] = {0, 0, 0, 255};
    std::sscanf(text.c_str(), "%d %d %d %d", &v[0], &v[1], &v[2], &v[3]);
    return Color(v[0], v[1], v[2], v[3]);
}

} // namespace Vostrel
