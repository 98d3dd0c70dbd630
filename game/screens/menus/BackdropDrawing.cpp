/*
 * Opens a widget pass: the batch is started first, then the shared screen projection is set.
 */
#include "game/screens/menus/BackdropDrawing.h"

#include "game/screens/ScreenProjection.h"

namespace Tumbel {
namespace BackdropDrawing {

void begin(Vostrel::SpriteBatch& batch) {
    batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    setScreenProjection();
}

} // namespace BackdropDrawing
} // namespace Tumbel
