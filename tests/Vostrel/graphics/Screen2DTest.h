// The screen the 2D drawing code expects, on the headless GL fixture.
#pragma once

#include "Vostrel/core/ScreenCoord.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/SpriteBatch.h"
#include "tests/support/GLTestContext.h"

#include <GLES/gl.h>

#include <cstdint>

namespace GraphicsTest {

// A cleared 1280 x 720 screen under the default projection, moved into the clip volume
// between near 0.1 and far 1, with alpha blending from the given source factor.
inline void setUpScreen2D(GLenum sourceFactor = GL_SRC_ALPHA) {
    Vostrel::ScreenCoord::sScreenSize = Vostrel::Vector2(1280, 720);
    Vostrel::GraphicsGL::setViewport(0, 0, 1280, 720);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Vostrel::SpriteBatch::setDefaultProjectionMatrix();
    glTranslatef(0.0f, 0.0f, -0.5f);
    Vostrel::GraphicsGL::setAlphaBlending(true, sourceFactor, GL_ONE_MINUS_SRC_ALPHA);
}

// Each test starts on that screen (when there is GL).
class Screen2DTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        if (!gl) {
            return;
        }
        setUpScreen2D();
    }

    // Pixel at screen coordinates (y down).
    uint32_t at(int x, int y) { return gl->pixel(x, TestSupport::GLTestContext::kHeight - 1 - y); }
};

} // namespace GraphicsTest
