/*
 * Tests the cached GL state layer in two ways: by counting the GL calls it makes, and by asking
 * the real context what it holds afterwards. Before each test the fixture swaps entries of the
 * cache's function table for wrappers that count a call by name and pass it on; afterwards the
 * default table goes back. The tests set values twice, switch units or invalidate, then compare
 * counters, cached values and glGet results. The state is reached through static functions and
 * shared, so tests first bring what they rely on to a known value. Vertex arrays, error files, OES
 * forwarders and the state dump are checked against real results too.
 */
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/graphics/GLExtensions.h"
#include "Vostrel/graphics/VertexArraysObject.h"
#include "tests/Vostrel/graphics/GraphicsTestHelpers.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Vostrel;
using namespace TestSupport;

namespace {

// Counts the GL calls the cache makes and forwards them to real GL.
struct CallLog {
    std::map<std::string, int> counts;
    int total() const {
        int sum = 0;
        for (auto const& c : counts)
            sum += c.second;
        return sum;
    }
    // Looks the name up with find, so asking for a call that was not made gives 0 and adds no
    // entry to the map.
    int operator[](std::string const& name) const {
        auto it = counts.find(name);
        return it == counts.end() ? 0 : it->second;
    }
};
// The wrappers are free functions without access to the fixture, so they reach the running test's
// log through this pointer. While it is null they only forward.
CallLog* gLog = nullptr;
// Copy of the default functions, taken before the wrappers go in. The wrappers must call through
// it, because the live table would lead them back to themselves.
GraphicsGL::GLFunctions gReal;

void count(char const* name) {
    if (gLog)
        ++gLog->counts[name];
}
void wEnable(GLenum c) {
    count("enable"), gReal.enable(c);
}
void wDisable(GLenum c) {
    count("disable"), gReal.disable(c);
}
void wBlendFunc(GLenum s, GLenum d) {
    count("blendFunc"), gReal.blendFunc(s, d);
}
void wEnableClient(GLenum a) {
    count("enableClientState"), gReal.enableClientState(a);
}
void wDisableClient(GLenum a) {
    count("disableClientState"), gReal.disableClientState(a);
}
void wActive(GLenum u) {
    count("activeTexture"), gReal.activeTexture(u);
}
void wClientActive(GLenum u) {
    count("clientActiveTexture"), gReal.clientActiveTexture(u);
}
void wBind(GLenum t, GLuint n) {
    count("bindTexture"), gReal.bindTexture(t, n);
}
void wTexEnv(GLenum t, GLenum p, GLint v) {
    count("texEnvi"), gReal.texEnvi(t, p, v);
}
void wViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    count("viewport"), gReal.viewport(x, y, w, h);
}
void wBindFB(GLenum t, GLuint n) {
    count("bindFramebufferOES"), gReal.bindFramebufferOES(t, n);
}
void wColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    count("color4f"), gReal.color4f(r, g, b, a);
}

class GraphicsGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (!gl)
            return;
        // Called for its side effects: the first call makes the scratch folder the working folder,
        // where the error files below are looked up by bare name, and fetches the OES functions.
        GraphicsTest::contentDir();
        GraphicsGL::getState(); // made with real GL, before recording starts
        gReal = GraphicsGL::defaultGLFunctions();
        // A reference to the live table, so each assignment takes effect at once; entries not
        // assigned here are not counted.
        GraphicsGL::GLFunctions& f = GraphicsGL::glFunctions();
        f.enable = wEnable;
        f.disable = wDisable;
        f.blendFunc = wBlendFunc;
        f.enableClientState = wEnableClient;
        f.disableClientState = wDisableClient;
        f.activeTexture = wActive;
        f.clientActiveTexture = wClientActive;
        f.bindTexture = wBind;
        f.texEnvi = wTexEnv;
        f.viewport = wViewport;
        f.bindFramebufferOES = wBindFB;
        f.color4f = wColor;
        gLog = &log;
    }
    void TearDown() override {
        // The log is a member of the fixture and dies with it, so the pointer is cleared before
        // anything else can count into it.
        gLog = nullptr;
        GraphicsGL::glFunctions() = GraphicsGL::defaultGLFunctions();
    }
    CallLog log;
};

// Returns the whole content unchanged; a file that cannot be opened gives an empty string, so a
// comparison with expected text fails.
std::string fileText(std::string const& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST_F(GraphicsGLTest, SettersReachGLOnlyWhenTheValueChanges) {
    // Starts from a known value, so that the first call with true below is a real change whatever
    // ran before.
    GraphicsGL::setBlending(false);
    log.counts.clear();

    GraphicsGL::setBlending(true);
    GraphicsGL::setBlending(true);
    EXPECT_EQ(log["enable"], 1);

    // Disabling leaves the cached factors alone; enabling with the same factors issues
    // the enable only.
    GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The call above has put blending and both factors into the cache; how many GL calls that took
    // depends on the earlier state, so it is not counted.
    log.counts.clear();
    GraphicsGL::setAlphaBlending(false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(log["disable"], 1);
    EXPECT_EQ(log["enable"], 1);
    EXPECT_EQ(log["blendFunc"], 0);
    // Blending is already on and only the source factor differs, which is enough for one blendFunc
    // call.
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(log["blendFunc"], 1);
    bool enabled = false;
    unsigned src = 0, dst = 0;
    GraphicsGL::getAlphaBlending(enabled, src, dst);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(src, unsigned(GL_ONE));
    EXPECT_EQ(dst, unsigned(GL_ONE_MINUS_SRC_ALPHA));
    GLint realSrc = 0;
    glGetIntegerv(GL_BLEND_SRC, &realSrc);
    EXPECT_EQ(realSrc, GL_ONE);
    GraphicsGL::setBlending(false);

    log.counts.clear();
    GraphicsGL::setViewport(1, 2, 30, 40);
    GraphicsGL::setViewport(1, 2, 30, 40);
    // Expected to make no GL call, which relies on the cache already holding framebuffer 0 here.
    GraphicsGL::bindFramebuffer(0);
    EXPECT_EQ(log["viewport"], 1);
    EXPECT_EQ(log["bindFramebufferOES"], 0);
    GLint vp[4] = {};
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[2], 30);
    GraphicsGL::setViewport(0, 0, GLTestContext::kWidth, GLTestContext::kHeight);

    log.counts.clear();
    GraphicsGL::setTextureEnvironmentMode(VCBM_ADD);
    GraphicsGL::setTextureEnvironmentMode(VCBM_ADD);
    // The first call sets eleven environment parameters and the repeat sets none. The counter is
    // not cleared before the switch to modulate, which adds one: 11 + 1 = 12.
    EXPECT_EQ(log["texEnvi"], 11);
    GLint mode = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_COMBINE);
    GraphicsGL::setTextureEnvironmentMode(VCBM_MODULATE);
    EXPECT_EQ(log["texEnvi"], 12);
}

TEST_F(GraphicsGLTest, TextureBindingsAndClientStatesArePerUnit) {
    GLuint names[2] = {};
    glGenTextures(2, names);
    GraphicsGL::invalidateTextures();
    log.counts.clear();

    GraphicsGL::bindTexture(names[0]);
    GraphicsGL::setActiveTexture(1);
    GraphicsGL::bindTexture(names[0]);
    GraphicsGL::bindTexture(names[0]);
    // One bind for unit 0 and one for unit 1, although the name is the same; only the repeat on
    // unit 1 is dropped.
    EXPECT_EQ(log["bindTexture"], 2);
    EXPECT_EQ(log["activeTexture"], 1);
    EXPECT_EQ(log["clientActiveTexture"], 1);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), names[0]);

    // The colour-array flag is kept per unit.
    GraphicsGL::setActiveTexture(0);
    // Unit 0 keeps its flag on while unit 1 is tested. With one flag for both units, the enable on
    // unit 1 would be dropped and the count would be 0.
    GraphicsGL::enableColorClientState();
    log.counts.clear();
    GraphicsGL::setActiveTexture(1);
    GraphicsGL::enableColorClientState();
    EXPECT_EQ(log["enableClientState"], 1);
    GraphicsGL::disableColorClientState();
    GraphicsGL::setActiveTexture(0);
    GraphicsGL::disableColorClientState();
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));

    // After invalidation the next bind of any name reaches GL, even 0 and a name the
    // cache held; the active unit is 0 for real.
    GraphicsGL::setActiveTexture(1);
    log.counts.clear();
    GraphicsGL::invalidateTextures();
    EXPECT_EQ(GraphicsGL::getActiveTexture(), 0);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    GraphicsGL::bindTexture(0);
    GraphicsGL::bindTexture(0);
    EXPECT_EQ(log["bindTexture"], 1);

    glDeleteTextures(2, names);
    // Deleting a bound texture makes GL fall back to 0, and GL may hand the name out again, so the
    // cache must forget the old names.
    GraphicsGL::invalidateTextures();
}

TEST_F(GraphicsGLTest, VertexArraysObjectBindsAndRestoresClientArrays) {
    GraphicsGL::setActiveTexture(0);
    GraphicsGL::disableVertexClientState();
    GraphicsGL::disableTextureClientState();
    GraphicsGL::disableColorClientState();

    // Unbind without bind only re-activates unit 0 and rebinds the previous buffer.
    VertexArraysObject idle;
    log.counts.clear();
    idle.unbind();
    EXPECT_EQ(log["enableClientState"] + log["disableClientState"], 0);
    EXPECT_FALSE(idle.mBound);

    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, 1024, nullptr, GL_STATIC_DRAW);
    // The buffer has to be unbound before glVertexPointer, which would otherwise take the address
    // as an offset into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    static float clientVerts[8] = {};
    glVertexPointer(2, GL_FLOAT, 0, clientVerts);

    VertexArraysObject vao;
    vao.mBuffer = buffer;
    vao.mVertexArray.enabled = true;
    vao.mVertexArray.size = 2;
    vao.mVertexArray.type = GL_FLOAT;
    vao.mVertexArray.stride = 28;
    vao.mVertexArray.pointer = nullptr;
    // Only unit 1 gets texture coordinates, so the checks can tell whether bind enabled the array
    // on the right unit. With a buffer bound the pointers are byte offsets: 0 for positions and 16
    // for coordinates in each 28-byte vertex.
    vao.mTexCoordArray[1].enabled = true;
    vao.mTexCoordArray[1].size = 2;
    vao.mTexCoordArray[1].type = GL_FLOAT;
    vao.mTexCoordArray[1].stride = 28;
    vao.mTexCoordArray[1].pointer = reinterpret_cast<void const*>(16);
    vao.bind();
    EXPECT_TRUE(vao.mBound);
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    GLint binding = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &binding);
    EXPECT_EQ(GLuint(binding), buffer);
    // Switches the client unit directly in GL, past the cache, so it must be set back to unit 0
    // before the cache is used again.
    glClientActiveTexture(GL_TEXTURE1);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    glClientActiveTexture(GL_TEXTURE0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_EQ(GraphicsGL::getActiveTexture(), 0);

    vao.unbind();
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(GraphicsGL::isVertexClientStateEnabled());
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &binding);
    EXPECT_EQ(binding, 0);
    // The client pointer comes back as a client pointer, not as an offset into the buffer.
    void* pointer = nullptr;
    glGetPointerv(GL_VERTEX_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, static_cast<void*>(clientVerts));
    // Starts at -1 so that a query that writes nothing cannot pass for buffer 0. GL stores this
    // binding when the pointer is set, so 0 shows that the pointer was set again with no buffer
    // bound.
    GLint pointerBuffer = -1;
    glGetIntegerv(GL_VERTEX_ARRAY_BUFFER_BINDING, &pointerBuffer);
    EXPECT_EQ(pointerBuffer, 0);
    GraphicsGL::setActiveTexture(1);
    EXPECT_FALSE(GraphicsGL::isTextureClientStateEnabled());
    GraphicsGL::setActiveTexture(0);
    glDeleteBuffers(1, &buffer);
}

TEST_F(GraphicsGLTest, ErrorsAreLoggedToTheMainOrThreadFileAtMostOncePerSecond) {
    // Files left by an earlier run would spoil the checks for existence and exact content; remove
    // does not mind a missing file.
    std::filesystem::remove("InMainGLErr.txt");
    std::filesystem::remove("InThreadGLErr.txt");
    // GL keeps errors until they are read, so leftovers are drained first and the checks below see
    // only errors made here.
    while (glGetError() != GL_NO_ERROR) {
    }
    EXPECT_EQ(GraphicsGL::checkForError(), 0u);
    EXPECT_FALSE(std::filesystem::exists("InMainGLErr.txt"));

    // An unsupported read-back format/type pair is an invalid operation.
    GLubyte scratch[8];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_SHORT_5_6_5, scratch);
    EXPECT_EQ(GraphicsGL::checkForError(), 1282u);
    EXPECT_EQ(fileText("InMainGLErr.txt"), "OpenGL error: Invalid operation[1282]");

    // The same error again within the second: reported, not written.
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_SHORT_5_6_5, scratch);
    EXPECT_EQ(GraphicsGL::checkForError(), 1282u);
    // The whole file is compared, so a second entry appended to it would show.
    EXPECT_EQ(fileText("InMainGLErr.txt"), "OpenGL error: Invalid operation[1282]");

    // A different error is written; the loading thread has its own file.
    std::thread([] { GraphicsGL::recordMainThread(); }).join(); // this thread is no longer the GL owner
    // Far beyond the available units: GL raises invalid enum and leaves the active unit as it was,
    // so the cache still agrees with it.
    glActiveTexture(GL_TEXTURE0 + 1000);
    EXPECT_EQ(GraphicsGL::checkForError(), 1280u);
    // Makes this thread the main one again; otherwise errors in later tests would go to the thread
    // file.
    GraphicsGL::recordMainThread();
    EXPECT_EQ(fileText("InThreadGLErr.txt"), "OpenGL error: Invalid enum[1280]");
}

TEST_F(GraphicsGLTest, OESForwardersWorkAndSurviveMissingFunctions) {
    ASSERT_TRUE(GLExtensions::fetchOESFunctions());
    EXPECT_TRUE(GraphicsGL::getExtensions().renderToTexture);
    GLuint fb = 0;
    glGenFramebuffersOES(1, &fb);
    EXPECT_NE(fb, 0u);
    glDeleteFramebuffersOES(1, &fb);

    // These pointers are shared by the whole process, so they are saved here and put back at the
    // end. The checks between use EXPECT, which does not leave the test early.
    PFNGLGENFRAMEBUFFERSOESPROC gen = GLExtensions::pglGenFramebuffersOES;
    PFNGLCHECKFRAMEBUFFERSTATUSOESPROC check = GLExtensions::pglCheckFramebufferStatusOES;
    PFNGLMAPBUFFEROESPROC map = GLExtensions::pglMapBufferOES;
    GLExtensions::pglGenFramebuffersOES = nullptr;
    GLExtensions::pglCheckFramebufferStatusOES = nullptr;
    GLExtensions::pglMapBufferOES = nullptr;
    // A value other than 0 shows that the forwarder itself clears the output when the function is
    // missing.
    fb = 77;
    glGenFramebuffersOES(1, &fb);
    EXPECT_EQ(fb, 0u);
    EXPECT_EQ(glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES), 0u);
    EXPECT_EQ(glMapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES), nullptr);
    GLExtensions::pglGenFramebuffersOES = gen;
    GLExtensions::pglCheckFramebufferStatusOES = check;
    GLExtensions::pglMapBufferOES = map;
}

TEST_F(GraphicsGLTest, StateDumpReportsDifferences) {
    std::vector<std::string> lines;
    Logger::setSink(
        [&](char const*, Logger::Severity, std::string const& message) { lines.push_back(message); });
    // A unit other than 0, so that a dump that ended on unit 0 would be noticed.
    GraphicsGL::setActiveTexture(1);
    GraphicsGL::setBlending(false);
    GraphicsGL::DumpedGLState before;
    before.dump();
    GraphicsGL::setBlending(true);
    GraphicsGL::DumpedGLState after;
    after.dump();
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE1); // the dump puts the active unit back
    lines.clear();
    before.printDiffs(after);
    // Only blending changed between the dumps, so there is exactly one pair of lines: A is the
    // state the method is called on, B its argument.
    EXPECT_EQ(lines, (std::vector<std::string>{"A GL_BLEND: 0", "B GL_BLEND: 1"}));
    lines.clear();
    after.print();
    EXPECT_GT(lines.size(), 20u);
    // The sink refers to the local lines vector, so it must be removed before the test returns.
    Logger::setSink(Logger::Sink());
    GraphicsGL::setBlending(false);
    GraphicsGL::setActiveTexture(0);
}
