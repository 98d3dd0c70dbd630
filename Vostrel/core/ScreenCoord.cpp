/*
 * Holds the process-wide screen metrics and derives pixel rectangles, aspect ratios and the
 * design-to-screen factor from them.
 */
#include "Vostrel/core/ScreenCoord.h"

#include "Vostrel/core/Logger.h"

#include <cmath>

namespace Vostrel {

Vector2 ScreenCoord::sScreenSize(0.0f, 0.0f);
Vector2 ScreenCoord::sDesignRes(0.0f, 0.0f);
Vector2 ScreenCoord::sResConvert(0.0f, 0.0f);
Vector2 ScreenCoord::sRealScreenSize(0.0f, 0.0f);
Vector2 ScreenCoord::sRealScreenConvert(0.0f, 0.0f);

Rect ScreenCoord::toRectangle(ScreenCoord const& upperLeft, ScreenCoord const& lowerRight) {
    Vector2 a = upperLeft.toScreen();
    Vector2 b = lowerRight.toScreen();
    // Taken before truncation: x from 10.6 to 20.4 gives position 10 and width 9.
    Vector2 size = b - a;
    return Rect(std::trunc(a.x), std::trunc(a.y), std::trunc(size.x), std::trunc(size.y));
}

float ScreenCoord::getScreenAspectRatio() {
    // A height of 0, as before start-up sets the size, gives 0 instead of a division by zero.
    return sScreenSize.y != 0.0f ? sScreenSize.x / sScreenSize.y : 0.0f;
}

float ScreenCoord::getDesignAspectRatio() {
    return sDesignRes.y != 0.0f ? sDesignRes.x / sDesignRes.y : 0.0f;
}

void ScreenCoord::setDesignResolution(Vector2 const& design) {
    sDesignRes = design;
    if (design.x == 0.0f || design.y == 0.0f) {
        Logger::printf("Vostrel", 5, "ScreenCoord: design resolution %g x %g has a zero side\n", design.x,
                       design.y);
        sResConvert = Vector2::Zero;
        return;
    }
    // Needs sScreenSize set beforehand: width 1024 over design width 512 gives 2.
    sResConvert = Vector2(sScreenSize.x / design.x, sScreenSize.y / design.y);
}

} // namespace Vostrel
