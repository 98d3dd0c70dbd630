// The pixel projection the menu screens draw their widgets under: orthographic over the
// screen in pixels (y down, near 0.1, far 1.0) and the model view pushed to z = -0.11.
#pragma once

namespace Tumbel {
namespace MenuDrawing {

void setPixelProjection();

} // namespace MenuDrawing
} // namespace Tumbel
