// The refraction path of the fluid drawing: the world's background and the fluids are
// drawn into the refraction targets, the grid follows the particles (unless frozen) and
// the picture is composed on screen (FluidRefraction.h).
#include "Vostrel/core/Callback.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "game/simulation/FluidRefraction.h"
#include "game/simulation/FluidSimulation.h"

#include <GLES/gl.h>

namespace Tumbel {

namespace GL = Vostrel::GraphicsGL;

bool FluidSimulation::_drawRefracted(Vostrel::SpriteBatch& batch, Vostrel::Vector2 cameraPosition,
                                     Vostrel::Vector2 cameraSize, int const* kinds, int count) {
    if (!mRefraction) {
        mRefraction = std::make_shared<FluidRefraction>();
    }
    int x = 0, y = 0, width = 0, height = 0;
    GL::getViewport(x, y, width, height);
    if (!mRefraction->ensureTargets(width, height)) {
        return false;
    }
    _ensureGraphics();
    FluidDrawRecord record;
    record.batch = &batch;
    record.centre = cameraPosition;
    record.size = cameraSize;
    auto invoke = [&](Vostrel::SharedPtr<Vostrel::Callback> const& hook) {
        if (hook) {
            batch.start(Vostrel::SpriteBatch::BM_OPTIMAL_BY_LAYER);
            hook->invoke(&record);
            batch.flush();
        }
    };

    // The picture the fluids refract.
    mRefraction->beginBackground();
    GL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    invoke(mDrawBackgroundCallback);
    mRefraction->end();

    // The fluids as the plain path draws them; then their bodies into the alpha alone,
    // with the body-mask texture over the fill teardrops the fill passes left in the buffer.
    mRefraction->beginFluids();
    _drawKinds(kinds, count, true, _drawView(cameraPosition, cameraSize));
    invoke(mDrawRefractionColorCallback);
    mRefraction->beginMask();
    for (int i = 0; i < count; ++i) {
        _drawDrawBuffer(kinds[i], true);
    }
    invoke(mDrawRefractionAlphaCallback);
    mRefraction->endMask();
    mRefraction->end();

    mRefraction->rebuildGrid(*this, kinds, count, cameraPosition, cameraSize, mRefractionFreeze);
    mRefraction->compose(cameraPosition, cameraSize);
    return true;
}

} // namespace Tumbel
