// A headless OpenGL ES 1.1 context on Mesa's surfaceless platform for fuzz targets
// whose inputs reach the texture manager (which needs a current context).
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace FuzzSupport {

// Goes from display to config to pbuffer and context, and leaves the context current on the
// calling thread, so GL calls from that thread work with no window. The result is false if a step
// fails; the EGL handles are not handed back.
inline bool makeHeadlessContext() {
    // An extension entry point has to be looked up at run time; null means this EGL lacks it.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return false;
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return false;
    eglBindAPI(EGL_OPENGL_ES_API);
    // The ES bit here means ES 1.x and must agree with the client version 1 asked for below.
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
    // eglChooseConfig also succeeds when nothing matches, with a count of 0, so both are checked.
    if (!eglChooseConfig(display, attribs, &config, 1, &count) || count < 1)
        return false;
    // The pbuffer only gives the context something to bind; its 64 x 64 is independent of the 1280
    // x 720 screen size the callers set.
    EGLint const size[] = {EGL_WIDTH, 64, EGL_HEIGHT, 64, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, size);
    EGLint const version[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
    return surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT &&
           eglMakeCurrent(display, surface, surface, context) == EGL_TRUE;
}

} // namespace FuzzSupport
