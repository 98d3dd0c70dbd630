#pragma once

#include "Vostrel/core/Rect.h"
#include "Vostrel/core/Vector2.h"

namespace Vostrel {

// A position as a fraction of the screen ((0, 0) upper left, (1, 1) lower right)
// plus a pixel offset, and the process-wide screen size and design resolution.
class ScreenCoord {
public:
    Vector2 mRelative;
    Vector2 mOffset;

    constexpr ScreenCoord() : mRelative(0.0f, 0.0f), mOffset(0.0f, 0.0f) {}
    constexpr ScreenCoord(Vector2 const& relative, Vector2 const& offset = Vector2(0.0f, 0.0f))
        : mRelative(relative), mOffset(offset) {}
    constexpr ScreenCoord(float rx, float ry, float ox = 0.0f, float oy = 0.0f)
        : mRelative(rx, ry), mOffset(ox, oy) {}

    // Screen size in pixels; set directly by the start-up sequence.
    static Vector2 sScreenSize;
    static Vector2 sDesignRes;
    static Vector2 sResConvert;
    static Vector2 sRealScreenSize;
    static Vector2 sRealScreenConvert;

    // offset + relative * screen size, in pixels.
    Vector2 toScreen() const { return mOffset + mRelative * sScreenSize; }
    static Vector2 toScreen(ScreenCoord const& c) { return c.toScreen(); }
    // Pixel rectangle between two coordinates, all four numbers truncated toward zero.
    static Rect toRectangle(ScreenCoord const& upperLeft, ScreenCoord const& lowerRight);

    static Vector2 getScreenResolution() { return sScreenSize; }
    static Vector2 getDesignResolution() { return sDesignRes; }
    static Vector2 getResConvertFactor() { return sResConvert; }
    static float getScreenAspectRatio();
    static float getDesignAspectRatio();
    // Stores the design resolution and sets the conversion factor from the screen
    // size as it is at the time of the call.
    static void setDesignResolution(Vector2 const& design);
    static Vector2 screenSizeFromRealWorldSize(Vector2 const& size) { return size * sRealScreenConvert; }
};

} // namespace Vostrel
