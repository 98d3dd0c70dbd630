#pragma once

#include <cstdint>
#include <string>

namespace Vostrel {

// 8-bit RGBA colour.
class Color {
public:
    uint8_t r, g, b, a;

    // Opaque black.
    constexpr Color() : r(0), g(0), b(0), a(255) {}
    // Each channel clamped to 0..255.
    constexpr Color(int r_, int g_, int b_, int a_ = 255)
        : r(_clamp(r_)), g(_clamp(g_)), b(_clamp(b_)), a(_clamp(a_)) {}
    // Each channel int(v * 255), truncated toward zero, then clamped.
    Color(float r_, float g_, float b_, float a_ = 1.0f);
    Color(double r_, double g_, double b_, double a_ = 1.0)
        : Color(static_cast<float>(r_), static_cast<float>(g_), static_cast<float>(b_),
                static_cast<float>(a_)) {}

    static const Color Red;
    static const Color Green;
    static const Color Blue;
    static const Color White;
    static const Color Black;
    static const Color Cyan;
    static const Color Yellow;
    static const Color Magenta;
    static const Color Grey;
    static const Color Purple;
    static const Color Orange;

    static const float MAX_COLOR_DIST_SQR;
    static const float CLOSE_ENOUGH_COLOR_DIST;

    Color operator*(float f) const;
    Color& operator*=(float f);
    // Modulation, channel by channel.
    Color operator*(Color const& o) const;
    bool operator!=(Color const& o) const { return r != o.r || g != o.g || b != o.b || a != o.a; }
    bool operator==(Color const& o) const { return !(*this != o); }

    // t is limited to 0..1.
    Color lerp(Color const& to, float t) const;

    // h in degrees, s and v from 0 to 1.
    static Color fromHSV(float h, float s, float v);
    // Squared RGB distance below CLOSE_ENOUGH_COLOR_DIST; alpha is ignored.
    static bool isCloseEnough(Color const& x, Color const& y);
    // Nearest palette entry by RGB distance (earlier entry on ties); index is written
    // only when an entry is taken. With an empty palette: opaque black.
    static Color getClosestColor(Color const& c, int& index, Color const* palette, int count);
    // "r g b" (alpha 255) and "r g b a", clamped; a channel that cannot be read is 0,
    // a missing alpha 255.
    static Color parseColorFromString(std::string text);
    static Color parseColorFromStringRGBA(std::string const& text);

private:
    static constexpr uint8_t _clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }
};

inline constexpr Color Color::Red{255, 0, 0, 255};
inline constexpr Color Color::Green{0, 255, 0, 255};
inline constexpr Color Color::Blue{0, 0, 255, 255};
inline constexpr Color Color::White{255, 255, 255, 255};
inline constexpr Color Color::Black{0, 0, 0, 255};
inline constexpr Color Color::Cyan{0, 255, 255, 255};
inline constexpr Color Color::Yellow{255, 255, 0, 255};
inline constexpr Color Color::Magenta{255, 0, 255, 255};
inline constexpr Color Color::Grey{128, 128, 128, 255};
inline constexpr Color Color::Purple{155, 0, 255, 255};
inline constexpr Color Color::Orange{255, 150, 0, 255};
inline constexpr float Color::MAX_COLOR_DIST_SQR = 200000.0f;
inline constexpr float Color::CLOSE_ENOUGH_COLOR_DIST = 75.0f;

// The vertex colour of the sprite batch: r | g << 8 | b << 16 | a << 24.
inline uint32_t packColor(Color const& c) {
    return static_cast<uint32_t>(c.r) | (static_cast<uint32_t>(c.g) << 8) |
           (static_cast<uint32_t>(c.b) << 16) | (static_cast<uint32_t>(c.a) << 24);
}

} // namespace Vostrel
