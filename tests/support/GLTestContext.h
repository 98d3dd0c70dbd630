// Headless OpenGL ES 1.1 for tests: one EGL context per test executable on Mesa's
// surfaceless platform, drawing into a 1280x720 RGBA8888 pbuffer.
#pragma once

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace TestSupport {

// The OES extension entry points the port fetches at start, fetched the same way.
struct OESFunctions {
    PFNGLMAPBUFFEROESPROC mapBuffer = nullptr;
    PFNGLUNMAPBUFFEROESPROC unmapBuffer = nullptr;
    PFNGLBINDFRAMEBUFFEROESPROC bindFramebuffer = nullptr;
    PFNGLDELETEFRAMEBUFFERSOESPROC deleteFramebuffers = nullptr;
    PFNGLGENFRAMEBUFFERSOESPROC genFramebuffers = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC checkFramebufferStatus = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DOESPROC framebufferTexture2D = nullptr;
};

class GLTestContext {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    // The shared context, created on first use and made current. Null (with a reason in
    // lastError()) when the machine has no usable EGL/GLES 1.1.
    static GLTestContext* get();
    static std::string const& lastError();

    OESFunctions const& oes() const { return mOES; }
    EGLDisplay display() const { return mDisplay; }
    EGLContext context() const { return mContext; }
    EGLSurface surface() const { return mSurface; }

    // Makes the context current again (after a test switched surfaces).
    bool makeCurrent();

    // Reads a rectangle of the current framebuffer as RGBA rows, bottom row first (GL order).
    std::vector<uint8_t> readPixels(int x, int y, int w, int h) const;
    // The RGBA of one pixel of the current framebuffer (GL coordinates, origin lower left).
    uint32_t pixel(int x, int y) const;

private:
    GLTestContext() = default;
    bool create();

    EGLDisplay mDisplay = EGL_NO_DISPLAY;
    EGLContext mContext = EGL_NO_CONTEXT;
    EGLSurface mSurface = EGL_NO_SURFACE;
    OESFunctions mOES;
};

// Writes RGBA pixels (rows bottom first, as glReadPixels gives them) to a PNG, top row first.
bool writePNG(std::string const& path, int width, int height, std::vector<uint8_t> const& rgbaBottomUp);
// Reads a PNG (or a binary PPM, as the platform writes many screenshots) as RGB rows, top
// row first; false when the file is missing or is neither.
bool readPNG(std::string const& path, int& width, int& height, std::vector<uint8_t>& rgb);
// Pixels that show the texture manager's error texture, its checker of (255, 26, 85) and
// (255, 25, 255), each channel within a few steps; channels is 3 for readPNG's rows and 4
// for readPixels'. A drawing that lost a texture shows them; none of our art uses them.
size_t countErrorTexturePixels(std::vector<uint8_t> const& pixels, int channels);
// Writes the current framebuffer to a PNG.
bool writeFramebufferPNG(std::string const& path, int width = GLTestContext::kWidth,
                         int height = GLTestContext::kHeight);

// A folder under the build tree for test artefacts (screenshots); created on demand.
std::string artefactDir();

// Packs a colour as the 32-bit value pixel() returns: r | g << 8 | b << 16 | a << 24.
constexpr uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
}

// Base fixture for GL tests: makes the shared context current, skips only where
// TUMBEL_ALLOW_NO_GL is set and no context can be made, and fails otherwise.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    GLTestContext* gl = nullptr;
};

} // namespace TestSupport
