#ifndef TUMBEL_SCREENS_MENUS_BACKDROPDRAWING_H
#define TUMBEL_SCREENS_MENUS_BACKDROPDRAWING_H

#include "Vostrel/graphics/SpriteBatch.h"

namespace Tumbel {
namespace BackdropDrawing {

// Screen pixels (y down, near 0.1, far 1), the model view moved into that depth range, and
// the batch started in the by-layer mode: the set-up of every screen's widget pass.
void begin(Vostrel::SpriteBatch& batch);

} // namespace BackdropDrawing
} // namespace Tumbel

#endif
