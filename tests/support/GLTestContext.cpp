/*
 * Gives the tests a headless OpenGL ES 1 context that draws to a pbuffer, and helpers that read
 * its pixels and store or load images. GLTestContext::get() builds the context once and makes it
 * current on each call; when create() fails, the reason stays in gError for GLTest::SetUp to
 * print. The framebuffer readers need a current context and return rows bottom-up, as GL does.
 * writePNG expects that order and flips it, while readPNG returns rows top-down.
 */
#include "tests/support/GLTestContext.h"

#include <EGL/eglext.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBIW_WINDOWS_UTF8
#include <stb_image_write.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_PNM
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace TestSupport {

namespace {
// Written by create() at the step that fails, and empty if none does.
std::string gError;

// EGL may return a non-null pointer even for a function the context does not support, so a filled
// field is no proof that it can be called.
template <typename F> void fetch(F& out, char const* name) {
    out = reinterpret_cast<F>(eglGetProcAddress(name));
}
} // namespace

std::string const& GLTestContext::lastError() { return gError; }

// The static runs create() once, even if it fails: later calls then get null again without a new
// attempt. The instance is kept until the process ends.
GLTestContext* GLTestContext::get() {
    static GLTestContext* instance = [] {
        auto* c = new GLTestContext();
        if (!c->create()) {
            delete c;
            return static_cast<GLTestContext*>(nullptr);
        }
        return c;
    }();
    // EGL binds a context per thread, and a test may have bound another one since the last call.
    if (instance)
        instance->makeCurrent();
    return instance;
}

bool GLTestContext::create() {
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // The function belongs to an extension, so the pointer can be null.
    if (getPlatformDisplay)
        mDisplay = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (mDisplay == EGL_NO_DISPLAY) {
        gError = "no surfaceless EGL display";
        return false;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(mDisplay, &major, &minor)) {
        gError = "eglInitialize failed";
        return false;
    }
    // eglCreateContext makes a context for the API bound at that moment, so this must come first.
    eglBindAPI(EGL_OPENGL_ES_API);
    EGLint const attribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
                              EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                              EGL_DEPTH_SIZE, 24, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // The call also succeeds when no config matches, with a count of 0. The sizes asked for are
    // minimums.
    if (!eglChooseConfig(mDisplay, attribs, &config, 1, &count) || count < 1) {
        gError = "no RGBA8888 pbuffer config for OpenGL ES 1";
        return false;
    }
    EGLint const pbuf[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
    mSurface = eglCreatePbufferSurface(mDisplay, config, pbuf);
    if (mSurface == EGL_NO_SURFACE) {
        gError = "eglCreatePbufferSurface failed";
        return false;
    }
    EGLint const ctx[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    mContext = eglCreateContext(mDisplay, config, EGL_NO_CONTEXT, ctx);
    if (mContext == EGL_NO_CONTEXT) {
        gError = "eglCreateContext (OpenGL ES 1) failed";
        return false;
    }
    if (!makeCurrent()) {
        gError = "eglMakeCurrent failed";
        return false;
    }
    // In OpenGL ES 1 these are extension functions, so they are looked up at run time.
    fetch(mOES.mapBuffer, "glMapBufferOES");
    fetch(mOES.unmapBuffer, "glUnmapBufferOES");
    fetch(mOES.bindFramebuffer, "glBindFramebufferOES");
    fetch(mOES.deleteFramebuffers, "glDeleteFramebuffersOES");
    fetch(mOES.genFramebuffers, "glGenFramebuffersOES");
    fetch(mOES.checkFramebufferStatus, "glCheckFramebufferStatusOES");
    fetch(mOES.framebufferTexture2D, "glFramebufferTexture2DOES");
    glViewport(0, 0, kWidth, kHeight);
    return true;
}

bool GLTestContext::makeCurrent() {
    return eglMakeCurrent(mDisplay, mSurface, mSurface, mContext) == EGL_TRUE;
}

std::vector<uint8_t> GLTestContext::readPixels(int x, int y, int w, int h) const {
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    // Rows must be packed tightly to fit the vector. With an alignment of 8, a row of 3 pixels
    // would take 16 bytes instead of 12, and GL would write past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return out;
}

uint32_t GLTestContext::pixel(int x, int y) const {
    auto p = readPixels(x, y, 1, 1);
    return rgba(p[0], p[1], p[2], p[3]);
}

bool writePNG(std::string const& path, int width, int height, std::vector<uint8_t> const& rgbaBottomUp) {
    // A buffer larger than the image is accepted and its tail ignored.
    if (width <= 0 || height <= 0 || rgbaBottomUp.size() < size_t(width) * size_t(height) * 4)
        return false;
    std::filesystem::path p(path);
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    // PNG stores the top row first. The flag is global to stb_image_write and stays set
    // afterwards.
    stbi_flip_vertically_on_write(1);
    return stbi_write_png(path.c_str(), width, height, 4, rgbaBottomUp.data(), width * 4) != 0;
}

bool readPNG(std::string const& path, int& width, int& height, std::vector<uint8_t>& rgb) {
    int components = 0;
    // The 3 asks for RGB whatever the file holds, so alpha is dropped and grey is expanded. On
    // failure rgb keeps its old content.
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &components, 3);
    if (!pixels) {
        return false;
    }
    rgb.assign(pixels, pixels + size_t(width) * size_t(height) * 3);
    stbi_image_free(pixels);
    return true;
}

size_t countErrorTexturePixels(std::vector<uint8_t> const& pixels, int channels) {
    if (channels < 3) {
        return 0;
    }
    // A tolerance of 6 either way: for 85, values from 79 to 91 match.
    auto near = [](int value, int wanted) { return value >= wanted - 6 && value <= wanted + 6; };
    size_t count = 0;
    size_t const step = size_t(channels);
    // Stops before an incomplete last pixel; a fourth channel is stepped over.
    for (size_t i = 0; i + 2 < pixels.size(); i += step) {
        int const r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
        count += near(r, 255) && near(g, 26) && (near(b, 85) || near(b, 255));
    }
    return count;
}

bool writeFramebufferPNG(std::string const& path, int width, int height) {
    std::vector<uint8_t> px(size_t(width) * size_t(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads whichever framebuffer is bound, starting at its lower left corner.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return writePNG(path, width, height, px);
}

std::string artefactDir() {
    char const* bin = std::getenv("TUMBEL_BINARY_DIR");
    std::filesystem::path dir = bin ? std::filesystem::path(bin) / "test-artefacts"
                                    : std::filesystem::temp_directory_path() / "tumbel-test-artefacts";
    std::filesystem::create_directories(dir);
    return dir.string();
}

void GLTest::SetUp() {
    gl = GLTestContext::get();
    if (!gl) {
        // Having no GL is a failure unless this variable exists; its value does not matter. Both
        // macros return from this function alone, so a derived SetUp must check gl itself.
        if (std::getenv("TUMBEL_ALLOW_NO_GL"))
            GTEST_SKIP() << "no GL: " << GLTestContext::lastError();
        FAIL() << "headless GL context unavailable: " << GLTestContext::lastError();
    }
}

} // namespace TestSupport
