#include "game/screens/menus/BackdropDrawing.h"

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"

namespace Tumbel {
namespace BackdropDrawing {

void begin(Vostrel::SpriteBatch& batch) {
    batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
    Vostrel::Vector2 const screen = Vostrel::ScreenCoord::getScreenResolution();
    Vostrel::GraphicsGL::setMatrixModeAndLoadIdentity(GL_PROJECTION);
    glOrthof(0.0f, screen.x, screen.y, 0.0f, 0.1f, 1.0f);
    Vostrel::GraphicsGL::setMatrixModeAndLoadIdentity(GL_MODELVIEW);
    glTranslatef(0.0f, 0.0f, -0.11f);
}

} // namespace BackdropDrawing
} // namespace Tumbel
