// The OES extension entry points of OpenGL ES 1.1 that the engine uses (framebuffer
// objects and buffer mapping). The GLES 1 library does not export them: they are
// fetched from EGL once a context exists, and the standard names below forward to
// the fetched pointers so that engine code can call them like core GL functions.
#pragma once

#include <GLES/gl.h>
#include <GLES/glext.h>

namespace Vostrel {
namespace GLExtensions {

extern PFNGLMAPBUFFEROESPROC pglMapBufferOES;
extern PFNGLUNMAPBUFFEROESPROC pglUnmapBufferOES;
extern PFNGLBINDFRAMEBUFFEROESPROC pglBindFramebufferOES;
extern PFNGLDELETEFRAMEBUFFERSOESPROC pglDeleteFramebuffersOES;
extern PFNGLGENFRAMEBUFFERSOESPROC pglGenFramebuffersOES;
extern PFNGLCHECKFRAMEBUFFERSTATUSOESPROC pglCheckFramebufferStatusOES;
extern PFNGLFRAMEBUFFERTEXTURE2DOESPROC pglFramebufferTexture2DOES;

// Fetches the seven entry points with eglGetProcAddress. Call it with a current
// context. True when all seven were found; the missing ones stay null and their
// forwarders log and return a failure value instead of crashing.
bool fetchOESFunctions();

} // namespace GLExtensions
} // namespace Vostrel

// Forwarders under the standard names (declared here so that callers do not depend
// on GL_GLEXT_PROTOTYPES being set before the first include of GLES/glext.h).
extern "C" {
void* glMapBufferOES(GLenum target, GLenum access);
GLboolean glUnmapBufferOES(GLenum target);
void glBindFramebufferOES(GLenum target, GLuint framebuffer);
void glDeleteFramebuffersOES(GLsizei n, GLuint const* framebuffers);
void glGenFramebuffersOES(GLsizei n, GLuint* framebuffers);
GLenum glCheckFramebufferStatusOES(GLenum target);
void glFramebufferTexture2DOES(GLenum target, GLenum attachment, GLenum textarget, GLuint texture,
                               GLint level);
}
