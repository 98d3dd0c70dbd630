/*
 * Looks up OES functions through EGL and forwards the standard GL names to them. fetchOESFunctions
 * fills one set of global pointers and has to run before a forwarder can reach the driver. Until
 * then, or when a lookup returned null, the forwarder logs its own name and gives the caller a
 * harmless result. The forwarders have C linkage so that calls to the plain GL names link to them.
 */
#include "Vostrel/graphics/GLExtensions.h"

#include "Vostrel/core/Logger.h"

#include <EGL/egl.h>

namespace Vostrel {
namespace GLExtensions {

PFNGLMAPBUFFEROESPROC pglMapBufferOES = nullptr;
PFNGLUNMAPBUFFEROESPROC pglUnmapBufferOES = nullptr;
PFNGLBINDFRAMEBUFFEROESPROC pglBindFramebufferOES = nullptr;
PFNGLDELETEFRAMEBUFFERSOESPROC pglDeleteFramebuffersOES = nullptr;
PFNGLGENFRAMEBUFFERSOESPROC pglGenFramebuffersOES = nullptr;
PFNGLCHECKFRAMEBUFFERSTATUSOESPROC pglCheckFramebufferStatusOES = nullptr;
PFNGLFRAMEBUFFERTEXTURE2DOESPROC pglFramebufferTexture2DOES = nullptr;

namespace {
// A template because each pointer has its own function type. The pointer is overwritten even on
// failure, so a repeated fetch can turn a working one back into null. EGL may also return an
// address for a function that the context does not support, so success here does not prove
// support.
template <typename F> bool fetch(F& out, char const* name) {
    out = reinterpret_cast<F>(eglGetProcAddress(name));
    if (!out)
        Logger::printf("Vostrel", Logger::Severity(4), "OES function %s not available\n", name);
    return out != nullptr;
}

// Logs on every call, so a missing function that is used each frame repeats its message each
// frame.
void missing(char const* name) {
    Logger::printf("Vostrel", Logger::Severity(4), "%s called but not available\n", name);
}
} // namespace

bool fetchOESFunctions() {
    bool all = true;
    // &= does not short-circuit as && would: if glMapBufferOES is missing, the other functions are
    // still fetched and each further missing one is logged.
    all &= fetch(pglMapBufferOES, "glMapBufferOES");
    all &= fetch(pglUnmapBufferOES, "glUnmapBufferOES");
    all &= fetch(pglBindFramebufferOES, "glBindFramebufferOES");
    all &= fetch(pglDeleteFramebuffersOES, "glDeleteFramebuffersOES");
    all &= fetch(pglGenFramebuffersOES, "glGenFramebuffersOES");
    all &= fetch(pglCheckFramebufferStatusOES, "glCheckFramebufferStatusOES");
    all &= fetch(pglFramebufferTexture2DOES, "glFramebufferTexture2DOES");
    return all;
}

} // namespace GLExtensions
} // namespace Vostrel

using namespace Vostrel::GLExtensions;

extern "C" {

void* glMapBufferOES(GLenum target, GLenum access) {
    if (!pglMapBufferOES) {
        missing("glMapBufferOES");
        // Null is also how GL reports a failed mapping, so callers need just one check before
        // writing.
        return nullptr;
    }
    return pglMapBufferOES(target, access);
}

GLboolean glUnmapBufferOES(GLenum target) {
    if (!pglUnmapBufferOES) {
        missing("glUnmapBufferOES");
        return GL_FALSE;
    }
    return pglUnmapBufferOES(target);
}

void glBindFramebufferOES(GLenum target, GLuint framebuffer) {
    if (!pglBindFramebufferOES) {
        // Nothing is bound, so the previous framebuffer stays the target of later drawing. With no
        // return value, the caller learns of this only from the log or from the result of
        // fetchOESFunctions.
        missing("glBindFramebufferOES");
        return;
    }
    pglBindFramebufferOES(target, framebuffer);
}

void glDeleteFramebuffersOES(GLsizei n, GLuint const* framebuffers) {
    if (!pglDeleteFramebuffersOES) {
        missing("glDeleteFramebuffersOES");
        return;
    }
    pglDeleteFramebuffersOES(n, framebuffers);
}

void glGenFramebuffersOES(GLsizei n, GLuint* framebuffers) {
    if (!pglGenFramebuffersOES) {
        missing("glGenFramebuffersOES");
        // Callers read the names back: hand out "no framebuffer" rather than garbage.
        for (GLsizei i = 0; framebuffers && i < n; ++i)
            framebuffers[i] = 0;
        return;
    }
    pglGenFramebuffersOES(n, framebuffers);
}

GLenum glCheckFramebufferStatusOES(GLenum target) {
    if (!pglCheckFramebufferStatusOES) {
        missing("glCheckFramebufferStatusOES");
        // Zero is not GL_FRAMEBUFFER_COMPLETE_OES, so a caller testing for completeness sees a
        // failure.
        return 0;
    }
    return pglCheckFramebufferStatusOES(target);
}

void glFramebufferTexture2DOES(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                               GLint level) {
    if (!pglFramebufferTexture2DOES) {
        missing("glFramebufferTexture2DOES");
        return;
    }
    pglFramebufferTexture2DOES(target, attachment, textarget, texture, level);
}
}
