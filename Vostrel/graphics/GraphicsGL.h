// The cache of the OpenGL ES 1.1 fixed-pipeline state that the engine changes often.
// Every setter compares with the cached value and reaches GL only when it differs, so
// drawing code may set what it needs before every draw. Direct GL calls for blending,
// texture units, client arrays, bound textures, the viewport or the bound framebuffer
// make the cache lie; go through these functions instead. Main (GL) thread only.
#pragma once

#include "Vostrel/graphics/GLExtensions.h"

#include <string>

namespace Vostrel {

// How a texture is combined with the vertex colour.
enum VertexColorBlendMode {
    VCBM_MODULATE = 0, // texture x vertex colour
    VCBM_ADD = 1,      // RGB: vertex colour + texture colour; alpha modulated
    // RGB: the texture colour over the previous unit's result, by the texture's alpha;
    // alpha: the previous alpha (a second unit laying a masked fill over the first).
    VCBM_INTERPOLATE_PREVIOUS = 2,
};

namespace GraphicsGL {

struct State {
    struct Blending {
        bool enabled = false;
        unsigned src = 0;
        unsigned dst = 0;
    };
    struct Texture {
        bool enabled = false;           // GL_TEXTURE_2D
        bool coordArrayEnabled = false; // GL_TEXTURE_COORD_ARRAY
        unsigned boundTexture = 0;
        // False after invalidateTextures(): GL's binding is unknown, the next bind of
        // any name (0 included) reaches GL.
        bool boundTextureValid = true;
        VertexColorBlendMode envMode = VCBM_MODULATE;
    };

    bool vertexArrayEnabled = false;
    // One flag per texture unit; the colour functions use the flag of the active unit.
    bool colorArrayEnabled[2] = {false, false};
    Blending blending;
    int activeTexture = 0; // server and client active unit
    Texture textures[2];
    int viewport[4] = {0, 0, 0, 0};
    int boundFramebuffer = 0;
};

struct Extensions {
    bool mappedBuffers = false;   // GL_OES_mapbuffer
    bool renderToTexture = false; // GL_OES_framebuffer_object
};

// The GL entry points the cache calls. They point at real GL by default; a test may
// replace entries with wrappers (that count and forward) and restore them afterwards.
struct GLFunctions {
    void (*enable)(GLenum) = nullptr;
    void (*disable)(GLenum) = nullptr;
    void (*blendFunc)(GLenum, GLenum) = nullptr;
    void (*enableClientState)(GLenum) = nullptr;
    void (*disableClientState)(GLenum) = nullptr;
    void (*activeTexture)(GLenum) = nullptr;
    void (*clientActiveTexture)(GLenum) = nullptr;
    void (*bindTexture)(GLenum, GLuint) = nullptr;
    void (*texEnvi)(GLenum, GLenum, GLint) = nullptr;
    void (*viewport)(GLint, GLint, GLsizei, GLsizei) = nullptr;
    void (*bindFramebufferOES)(GLenum, GLuint) = nullptr;
    void (*color4f)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
};
GLFunctions& glFunctions();
// The real-GL table (what glFunctions() starts as).
GLFunctions const& defaultGLFunctions();

// Cached setters and getters.
void setBlending(bool enabled);
void setAlphaBlending(bool enabled, unsigned src, unsigned dst);
void getAlphaBlending(bool& enabled, unsigned& src, unsigned& dst);

void enableVertexClientState();
void disableVertexClientState();
bool isVertexClientStateEnabled();
void enableColorClientState();
void disableColorClientState();
bool isColorClientStateEnabled();
void enableTextureClientState();
void disableTextureClientState();
bool isTextureClientStateEnabled();

void setTextureEnabled(bool enabled);
void setActiveTexture(int unit);
int getActiveTexture();
void bindTexture(unsigned name);
void setTextureEnvironmentMode(VertexColorBlendMode mode);
// Forgets the bound texture names of both units (the next bind of any name reaches GL)
// and returns to unit 0. Used after a lost context, a new texture or a clean-up, when
// GL may have reused a name the cache remembers. Calls GL only when unit 1 was active.
void invalidateTextures();

void setViewport(int x, int y, int width, int height);
void getViewport(int& x, int& y, int& width, int& height);

void bindFramebuffer(int name);
int getBoundFramebuffer();

// Uncached helpers.
void setMatrixModeAndLoadIdentity(GLenum mode);
State& getState();
Extensions& getExtensions();

// Reads the first pending GL error. For an error, appends "OpenGL error: <text>[<code>]"
// to "InMainGLErr.txt" (or "InThreadGLErr.txt" on any thread but the GL owner, the loader thread) in
// the working folder. The same error goes to the same file at most once per second, so a
// persistent error does not mean file I/O every frame. Returns the code (0 for none).
unsigned checkForError();
// The thread that owns the GL context. Errors raised on any other thread (the loader
// thread) go to their own log file. Until a thread is recorded every thread counts as
// the main thread. The game records its thread at construction.
void recordMainThread();
bool isMainThread();

// A snapshot of GL state, for debugging.
struct DumpedGLState {
    int blend = 0;
    int blendSrc = 0;
    int blendDst = 0;
    int activeTexture = 0;
    int texEnvMode[2] = {0, 0};
    int texture2D[2] = {0, 0};
    unsigned boundTexture[2] = {0, 0};
    int arrayBuffer = 0;
    int viewport[4] = {0, 0, 0, 0};
    float currentColor[4] = {0, 0, 0, 0};
    int depthTest = 0;
    int depthFunc = 0;
    int lineSmooth = 0;
    float lineWidth = 0;
    float modelview[16] = {};
    float projection[16] = {};
    float textureMatrix[16] = {};

    void dump();
    void print() const;
    void printDiffs(DumpedGLState const& other) const;
};

} // namespace GraphicsGL
} // namespace Vostrel
