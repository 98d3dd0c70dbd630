// Reads arbitrary bytes as an emitter file, then runs the emitter for a few frames.
// Whatever the document says, loading must not crash and an update must stay
// bounded in time and memory.
#include "Vostrel/graphics/ParticleEmitter.h"
#include "Vostrel/graphics/TextureManager.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace Vostrel;

namespace {
// Textures named by the file come from the texture manager, which needs a current
// GL context: a headless one on Mesa's surfaceless platform.
bool makeHeadlessContext() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return false;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return false;
    eglBindAPI(EGL_OPENGL_ES_API);
    EGLint const attribs[] = {EGL_SURFACE_TYPE,
                              EGL_PBUFFER_BIT,
                              EGL_RENDERABLE_TYPE,
                              EGL_OPENGL_ES_BIT,
                              EGL_RED_SIZE,
                              8,
                              EGL_GREEN_SIZE,
                              8,
                              EGL_BLUE_SIZE,
                              8,
                              EGL_ALPHA_SIZE,
                              8,
                              EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, attribs, &config, 1, &count) || count < 1)
        return false;
    EGLint const size[] = {EGL_WIDTH, 64, EGL_HEIGHT, 64, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, size);
    EGLint const version[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
    return surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT &&
           eglMakeCurrent(display, surface, surface, context) == EGL_TRUE;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    makeHeadlessContext();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    std::copy(data, data + size, copy.get());
    std::srand(7);
    {
        ParticleEmitter emitter(0);
        emitter.loadFromMemory(copy.get(), static_cast<unsigned>(size));
        emitter.mActive = true;
        for (int i = 0; i < 3; ++i)
            emitter.update(0.25f);
    }
    TextureManager::getManager()->clearCache();
    return 0;
}
