#ifndef TUMBEL_SCREENS_SCREENPROJECTION_H
#define TUMBEL_SCREENS_SCREENPROJECTION_H

namespace Tumbel {

// The screens' 2D view: an orthographic box of the screen in pixels, origin at the top
// left (near 0.1, far 1), the model view moved to z -0.11 between the planes.
void setScreenProjection();

} // namespace Tumbel

#endif
