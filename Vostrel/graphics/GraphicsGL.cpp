/*
 * Keeps a CPU-side copy of fixed-pipeline GL state and, alongside it, offers error logging and
 * state snapshots for debugging. The copy is made on the first getState() call, which also drives
 * GL to the values the copy starts with, so a GL context must be current by then. Setters look up
 * the copy, change it, then call GL through the replaceable table from glFunctions(); getters
 * answer from the copy without asking GL. Texture setters act on whichever unit setActiveTexture()
 * chose last, so the unit has to be selected first. The snapshot code reads GL directly instead,
 * which lets it show what GL really holds.
 */
#include "Vostrel/graphics/GraphicsGL.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/graphics/TextureManager.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace Vostrel {
namespace GraphicsGL {

namespace {

char const* const kTag = "Vostrel";

// An entry missing here stays null from its member initializer, and the first cached call through
// it would jump to a null pointer. A new member of GLFunctions therefore needs its line here too.
GLFunctions makeDefaultFunctions() {
    GLFunctions f;
    f.enable = &glEnable;
    f.disable = &glDisable;
    f.blendFunc = &glBlendFunc;
    f.enableClientState = &glEnableClientState;
    f.disableClientState = &glDisableClientState;
    f.activeTexture = &glActiveTexture;
    f.clientActiveTexture = &glClientActiveTexture;
    f.bindTexture = &glBindTexture;
    f.texEnvi = &glTexEnvi;
    f.viewport = &glViewport;
    f.bindFramebufferOES = &glBindFramebufferOES;
    f.color4f = &glColor4f;
    return f;
}

// The index stays within the two-element array because setActiveTexture() refuses anything but 0
// and 1. The reference belongs to the unit active at the time of the call; fetch it again after
// switching units.
State::Texture& activeUnit() {
    State& s = getState();
    return s.textures[s.activeTexture];
}

} // namespace

GLFunctions const& defaultGLFunctions() {
    static GLFunctions const functions = makeDefaultFunctions();
    return functions;
}

// This is a mutable copy of the default table, so replacing an entry here leaves
// defaultGLFunctions() untouched and usable for putting it back. The reference stays valid for the
// whole run, and a replaced entry takes effect with the next call made through it.
GLFunctions& glFunctions() {
    static GLFunctions functions = defaultGLFunctions();
    return functions;
}

State& getState() {
    // The lambda runs once, on the first call. It talks to the function table directly and not
    // through the setters below, because those call getState() and would re-enter this static
    // while it is still being initialized. The object is allocated and not deleted, so code
    // running during program exit can still reach it.
    static State* state = [] {
        GLFunctions& gl = glFunctions();
        auto* s = new State();
        // These calls bring GL to the defaults of State: blending off with both factors 0, which
        // is GL_ZERO. Without them a first setter call that matches the default would be skipped
        // although GL might hold something else. A changed default in State needs the matching
        // change here.
        gl.disable(GL_BLEND);
        gl.blendFunc(GL_ZERO, GL_ZERO);
        // Each unit is forced on itself, so the cache matches GL whichever unit was
        // active when the cache was made.
        for (int unit = 0; unit < 2; ++unit) {
            gl.activeTexture(GL_TEXTURE0 + unit);
            gl.clientActiveTexture(GL_TEXTURE0 + unit);
            gl.disable(GL_TEXTURE_2D);
            gl.disableClientState(GL_TEXTURE_COORD_ARRAY);
            gl.bindTexture(GL_TEXTURE_2D, 0);
            gl.texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        }
        gl.disableClientState(GL_VERTEX_ARRAY);
        gl.disableClientState(GL_NORMAL_ARRAY);
        gl.disableClientState(GL_COLOR_ARRAY);
        // The loop leaves unit 1 selected, while State starts with activeTexture 0; both the
        // server and the client selection have to go back.
        gl.activeTexture(GL_TEXTURE0);
        gl.clientActiveTexture(GL_TEXTURE0);
        gl.color4f(1.0f, 1.0f, 1.0f, 1.0f);
        return s;
    }();
    return *state;
}

Extensions& getExtensions() {
    // The extension string is read once and the answer kept for the whole run, so the first call
    // needs a current context. If GL returns null, the list is empty and both flags stay false
    // from then on.
    static Extensions* extensions = [] {
        auto* e = new Extensions();
        char const* text = reinterpret_cast<char const*>(glGetString(GL_EXTENSIONS));
        std::vector<std::string> names = StringHelper::split(text ? std::string(text) : std::string(), ' ');
        for (std::string const& name : names) {
            Logger::printf(kTag, Logger::Severity(1), "%s\n", name.c_str());
            // Whole names are compared after splitting at spaces. A search in the full string
            // would also match a longer name that merely begins the same way, such as
            // GL_OES_mapbuffer with a suffix.
            if (name == "GL_OES_mapbuffer") {
                e->mappedBuffers = true;
                Logger::printf(kTag, Logger::Severity(1), "got mapped buffers.\n");
            }
            if (name == "GL_OES_framebuffer_object") {
                e->renderToTexture = true;
                Logger::printf(kTag, Logger::Severity(1), "got RTT support.\n");
            }
        }
        return e;
    }();
    return *extensions;
}

void setBlending(bool enabled) {
    State& s = getState();
    if (s.blending.enabled == enabled)
        return;
    s.blending.enabled = enabled;
    if (enabled)
        glFunctions().enable(GL_BLEND);
    else
        glFunctions().disable(GL_BLEND);
}

void setAlphaBlending(bool enabled, unsigned src, unsigned dst) {
    setBlending(enabled);
    // When blending is turned off the factors are left alone, in the cache and in GL, and src and
    // dst are ignored. Turning it on later with the factors still in place costs only the enable
    // call, and setBlending(true) alone reuses them.
    if (!enabled)
        return;
    State& s = getState();
    if (s.blending.src == src && s.blending.dst == dst)
        return;
    s.blending.src = src;
    s.blending.dst = dst;
    glFunctions().blendFunc(src, dst);
}

// Feeding the results back into setAlphaBlending() restores the factors only if enabled came out
// true; with false that function returns before it looks at them.
void getAlphaBlending(bool& enabled, unsigned& src, unsigned& dst) {
    State& s = getState();
    enabled = s.blending.enabled;
    src = s.blending.src;
    dst = s.blending.dst;
}

namespace {
// The caller passes the cache flag that belongs to the given array; the reference lets one
// function serve all three kinds of array. The flag is updated together with the GL call, so a
// second identical request stops at the comparison.
void setClientState(bool& cached, bool enabled, GLenum array) {
    if (cached == enabled)
        return;
    cached = enabled;
    if (enabled)
        glFunctions().enableClientState(array);
    else
        glFunctions().disableClientState(array);
}
} // namespace

void enableVertexClientState() {
    setClientState(getState().vertexArrayEnabled, true, GL_VERTEX_ARRAY);
}
void disableVertexClientState() {
    setClientState(getState().vertexArrayEnabled, false, GL_VERTEX_ARRAY);
}
bool isVertexClientStateEnabled() {
    return getState().vertexArrayEnabled;
}

void enableColorClientState() {
    State& s = getState();
    setClientState(s.colorArrayEnabled[s.activeTexture], true, GL_COLOR_ARRAY);
}
void disableColorClientState() {
    State& s = getState();
    setClientState(s.colorArrayEnabled[s.activeTexture], false, GL_COLOR_ARRAY);
}
bool isColorClientStateEnabled() {
    State& s = getState();
    return s.colorArrayEnabled[s.activeTexture];
}

void enableTextureClientState() {
    // GL keeps the coordinate array switch per client texture unit. The flag of the active unit is
    // the right one because setActiveTexture() moves the client unit along with the server unit.
    setClientState(activeUnit().coordArrayEnabled, true, GL_TEXTURE_COORD_ARRAY);
}
void disableTextureClientState() {
    setClientState(activeUnit().coordArrayEnabled, false, GL_TEXTURE_COORD_ARRAY);
}
bool isTextureClientStateEnabled() {
    return activeUnit().coordArrayEnabled;
}

void setTextureEnabled(bool enabled) {
    State::Texture& unit = activeUnit();
    if (unit.enabled == enabled)
        return;
    unit.enabled = enabled;
    if (enabled)
        glFunctions().enable(GL_TEXTURE_2D);
    else
        glFunctions().disable(GL_TEXTURE_2D);
}

void setActiveTexture(int unit) {
    // A bad unit is logged and the selection stays as it was, so the calls that follow still act
    // on the former unit. Letting 2 through would index past the per-unit arrays in State.
    if (unit < 0 || unit > 1) {
        Logger::printf(kTag, Logger::Severity(4), "setActiveTexture: no texture unit %d\n", unit);
        return;
    }
    State& s = getState();
    if (s.activeTexture == unit)
        return;
    s.activeTexture = unit;
    // Texture enabling, binding and environment follow the server unit, the coordinate array
    // follows the client unit. State has a single number for both, so they must change together.
    glFunctions().activeTexture(GL_TEXTURE0 + unit);
    glFunctions().clientActiveTexture(GL_TEXTURE0 + unit);
}

int getActiveTexture() {
    return getState().activeTexture;
}

void bindTexture(unsigned name) {
    State::Texture& unit = activeUnit();
    // The name alone is not enough: after invalidateTextures() the cached name is 0, and a bind of
    // 0 would be skipped without the valid flag although GL may still have another texture bound.
    if (unit.boundTextureValid && unit.boundTexture == name)
        return;
    unit.boundTexture = name;
    unit.boundTextureValid = true;
    glFunctions().bindTexture(GL_TEXTURE_2D, name);
}

void setTextureEnvironmentMode(VertexColorBlendMode mode) {
    State::Texture& unit = activeUnit();
    if (unit.envMode == mode)
        return;
    unit.envMode = mode;
    GLFunctions& gl = glFunctions();
    // The environment mode is per unit, and each combining branch sets every source and operand
    // its own formula reads, so switching between the two needs no reset. Here colours are summed
    // and clamped: vertex 0.7 plus texture 0.5 gives 1.0. Alpha is multiplied: 0.5 and 0.5 give
    // 0.25.
    if (mode == VCBM_ADD) {
        gl.texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        gl.texEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_ADD);
        gl.texEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_PRIMARY_COLOR);
        gl.texEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_TEXTURE);
        gl.texEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        gl.texEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
        gl.texEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
        gl.texEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PRIMARY_COLOR);
        gl.texEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_TEXTURE);
        gl.texEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
        gl.texEnvi(GL_TEXTURE_ENV, GL_OPERAND1_ALPHA, GL_SRC_ALPHA);
    } else if (mode == VCBM_INTERPOLATE_PREVIOUS) {
        gl.texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        // GL_INTERPOLATE computes source 0 times source 2 plus source 1 times (1 - source 2).
        // Source 2 is the texture's alpha, chosen by the GL_SRC_ALPHA operand below. With texture
        // alpha 0.25 the result is a quarter of the texture colour and three quarters of the
        // previous unit's colour.
        gl.texEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_INTERPOLATE);
        gl.texEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
        gl.texEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PREVIOUS);
        gl.texEnvi(GL_TEXTURE_ENV, GL_SRC2_RGB, GL_TEXTURE);
        gl.texEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
        gl.texEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
        gl.texEnvi(GL_TEXTURE_ENV, GL_OPERAND2_RGB, GL_SRC_ALPHA);
        gl.texEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_REPLACE);
        gl.texEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_PREVIOUS);
        gl.texEnvi(GL_TEXTURE_ENV, GL_OPERAND0_ALPHA, GL_SRC_ALPHA);
    } else {
        // The combiner settings of the other modes may remain in GL; they have no effect until the
        // environment mode is GL_COMBINE again, and both branches above rewrite what they use.
        gl.texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    }
}

void invalidateTextures() {
    State& s = getState();
    for (State::Texture& unit : s.textures) {
        unit.boundTexture = 0;
        unit.boundTextureValid = false;
    }
    // GL's active unit is the cached one; switching to 0 for real keeps them equal.
    setActiveTexture(0);
}

void setViewport(int x, int y, int width, int height) {
    State& s = getState();
    if (s.viewport[0] == x && s.viewport[1] == y && s.viewport[2] == width && s.viewport[3] == height)
        return;
    s.viewport[0] = x;
    s.viewport[1] = y;
    s.viewport[2] = width;
    s.viewport[3] = height;
    glFunctions().viewport(x, y, width, height);
    Logger::printf(kTag, Logger::Severity(0), "viewport %d,%d %d,%d\n", x, y, width, height);
}

void getViewport(int& x, int& y, int& width, int& height) {
    State& s = getState();
    x = s.viewport[0];
    y = s.viewport[1];
    width = s.viewport[2];
    height = s.viewport[3];
}

void bindFramebuffer(int name) {
    State& s = getState();
    if (s.boundFramebuffer == name)
        return;
    s.boundFramebuffer = name;
    glFunctions().bindFramebufferOES(GL_FRAMEBUFFER_OES, GLuint(name));
}

int getBoundFramebuffer() {
    return getState().boundFramebuffer;
}

// The given mode stays selected afterwards, so later matrix calls keep working on that stack until
// the mode is changed.
void setMatrixModeAndLoadIdentity(GLenum mode) {
    glMatrixMode(mode);
    glLoadIdentity();
}

namespace {

// The lock guards the recorded id, which one thread may write while another asks isMainThread().
// As function-local statics, lock and id exist by their first use, even if that happens during
// static initialization elsewhere.
std::mutex& mainThreadLock() {
    static std::mutex lock;
    return lock;
}

std::thread::id& mainThreadId() {
    static std::thread::id id;
    return id;
}

} // namespace

void recordMainThread() {
    std::lock_guard<std::mutex> hold(mainThreadLock());
    mainThreadId() = std::this_thread::get_id();
}

bool isMainThread() {
    std::lock_guard<std::mutex> hold(mainThreadLock());
    std::thread::id const recorded = mainThreadId();
    // A default-constructed id stands for no thread, so equality with it means that nothing has
    // been recorded yet.
    return recorded == std::thread::id() || recorded == std::this_thread::get_id();
}

unsigned checkForError() {
    // glGetError() clears the flag it reports. Further pending errors, if there are any, come out
    // on later calls, one at a time.
    GLenum code = glGetError();
    if (code == GL_NO_ERROR)
        return 0;
    char const* text = "Unknown";
    switch (code) {
    case GL_INVALID_ENUM:
        text = "Invalid enum";
        break;
    case GL_INVALID_VALUE:
        text = "Invalid value";
        break;
    case GL_INVALID_OPERATION:
        text = "Invalid operation";
        break;
    case GL_STACK_OVERFLOW:
        text = "Stack overflow";
        break;
    case GL_STACK_UNDERFLOW:
        text = "Stack underflow";
        break;
    case GL_OUT_OF_MEMORY:
        text = "Out of memory";
        break;
    // Codes without a case keep the text "Unknown"; the number in the message still identifies
    // them.
    default:
        break;
    }
    bool const inThread = !isMainThread();

    // One write per file and error code per second at most.
    using Clock = std::chrono::steady_clock;
    static std::map<std::pair<bool, GLenum>, Clock::time_point> lastWritten;
    Clock::time_point now = Clock::now();
    // Keying by thread kind and code throttles each pair on its own: an invalid enum does not hold
    // back an out-of-memory report, and an error on another thread does not silence the same one
    // on the main thread.
    auto key = std::make_pair(inThread, code);
    auto it = lastWritten.find(key);
    // A suppressed repeat skips the logger as well as the file, but the caller still gets the
    // code. It does not refresh the stored time, so a lasting error is reported again each second:
    // at 0.0, 0.5 and 1.0 seconds the first and third are written.
    if (it != lastWritten.end() && now - it->second < std::chrono::seconds(1))
        return code;
    lastWritten[key] = now;

    // For GL_INVALID_ENUM, whose value is 1280, this gives "OpenGL error: Invalid enum[1280]".
    std::string message = std::string("OpenGL error: ") + text + "[" + std::to_string(code) + "]";
    Logger::printf(kTag, Logger::Severity(4), "%s\n", message.c_str());
    // If the file cannot be opened, the error has still gone to the logger. The time is already
    // stored, so the next attempt for this pair comes a second later at the earliest.
    FILE* file = std::fopen(inThread ? "InThreadGLErr.txt" : "InMainGLErr.txt", "a+");
    if (file) {
        // Buffering can only be changed before the first other operation on the stream, hence
        // ahead of the write.
        std::setvbuf(file, nullptr, _IONBF, 0);
        std::fwrite(message.data(), 1, message.size(), file);
        std::fflush(file);
        std::fclose(file);
    }
    return code;
}

namespace {
int getGLInt(GLenum pname) {
    // GL writes nothing when it rejects the query, so the start value makes the result 0 in that
    // case.
    GLint value = 0;
    glGetIntegerv(pname, &value);
    return value;
}
} // namespace

void DumpedGLState::dump() {
    blend = glIsEnabled(GL_BLEND);
    blendSrc = getGLInt(GL_BLEND_SRC);
    blendDst = getGLInt(GL_BLEND_DST);
    // GL reports the enum, not an index: unit 1 comes back as GL_TEXTURE0 + 1. It differs in that
    // from State::activeTexture and can be handed back to glActiveTexture() unchanged.
    activeTexture = getGLInt(GL_ACTIVE_TEXTURE);
    for (int unit = 0; unit < 2; ++unit) {
        // Environment mode, texture switch and binding can only be read for the selected unit. The
        // loop switches units behind the cache, so the former unit must be selected again
        // afterwards, or the cached number would no longer match GL.
        glActiveTexture(GL_TEXTURE0 + unit);
        GLint mode = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
        texEnvMode[unit] = mode;
        texture2D[unit] = glIsEnabled(GL_TEXTURE_2D);
        boundTexture[unit] = unsigned(getGLInt(GL_TEXTURE_BINDING_2D));
    }
    glActiveTexture(GLenum(activeTexture));
    arrayBuffer = getGLInt(GL_ARRAY_BUFFER_BINDING);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetFloatv(GL_CURRENT_COLOR, currentColor);
    depthTest = glIsEnabled(GL_DEPTH_TEST);
    depthFunc = getGLInt(GL_DEPTH_FUNC);
    lineSmooth = glIsEnabled(GL_LINE_SMOOTH);
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // This runs after the former unit is back, so it captures the texture matrix of that unit
    // only.
    glGetFloatv(GL_TEXTURE_MATRIX, textureMatrix);
}

namespace {
void logInt(char const* prefix, char const* label, int v) {
    Logger::printf(kTag, Logger::Severity(1), "%s%s: %d", prefix, label, v);
}
// Four consecutive floats are logged per line. GL returns matrices column by column, so each line
// is a column of the matrix, and a translation shows up in the last line (elements 12 to 14), not
// at the line ends.
void logMatrix(char const* prefix, char const* label, float const* m) {
    Logger::printf(kTag, Logger::Severity(1), "%s%s:", prefix, label);
    for (int row = 0; row < 4; ++row)
        Logger::printf(kTag, Logger::Severity(1), "%s: %f %f %f %f", label, m[row * 4], m[row * 4 + 1],
                       m[row * 4 + 2], m[row * 4 + 3]);
}
void logTexture(char const* prefix, char const* label, unsigned name) {
    std::string file = TextureManager::getManager()->getTextureFileName(name);
    Logger::printf(kTag, Logger::Severity(1), "%s%s: %10u (%s)", prefix, label, name, file.c_str());
}
void printOne(DumpedGLState const& s, char const* prefix) {
    logInt(prefix, "GL_BLEND", s.blend);
    logInt(prefix, "GL_BLEND_SRC", s.blendSrc);
    logInt(prefix, "GL_BLEND_DST", s.blendDst);
    // The lines carry no unit number; unit 0 is logged first, then unit 1.
    for (int unit = 0; unit < 2; ++unit) {
        logInt(prefix, "GL_TEXTURE_ENV_MODE", s.texEnvMode[unit]);
        logInt(prefix, "GL_TEXTURE_2D", s.texture2D[unit]);
        logTexture(prefix, "GL_TEXTURE_BIDING_2D", s.boundTexture[unit]);
    }
    Logger::printf(kTag, Logger::Severity(1), "%s%s: %d %d %d %d", prefix, "GL_VIEWPORT", s.viewport[0],
                   s.viewport[1], s.viewport[2], s.viewport[3]);
    Logger::printf(kTag, Logger::Severity(1), "%s%s: %f %f %f %f", prefix, "GL_CURRNET_COLOR",
                   s.currentColor[0], s.currentColor[1], s.currentColor[2], s.currentColor[3]);
    logInt(prefix, "GL_DEPTH_TEST", s.depthTest);
    logInt(prefix, "GL_DEPTH_FUNC", s.depthFunc);
    logInt(prefix, "GL_LINE_SMOOTH", s.lineSmooth);
    logMatrix(prefix, "GL_MODELVIEW_MATRIX", s.modelview);
    logMatrix(prefix, "GL_PROJECTION_MATRIX", s.projection);
    logMatrix(prefix, "GL_TEXTURE_MATRIX", s.textureMatrix);
}
// The comparison is exact, so even a rounding difference in the last bit counts. A NaN is unequal
// to itself and is therefore reported even when both snapshots hold it.
bool differs(float const* a, float const* b, int n) {
    for (int i = 0; i < n; ++i)
        if (a[i] != b[i])
            return true;
    return false;
}
} // namespace

void DumpedGLState::print() const {
    printOne(*this, "");
}

// Lines marked A come from this snapshot, lines marked B from the argument. Fields that match are
// left out, so two snapshots equal in everything compared here log nothing.
void DumpedGLState::printDiffs(DumpedGLState const& o) const {
    auto intDiff = [](char const* label, int a, int b) {
        if (a != b) {
            logInt("A ", label, a);
            logInt("B ", label, b);
        }
    };
    intDiff("GL_BLEND", blend, o.blend);
    intDiff("GL_BLEND_SRC", blendSrc, o.blendSrc);
    intDiff("GL_BLEND_DST", blendDst, o.blendDst);
    for (int unit = 0; unit < 2; ++unit) {
        intDiff("GL_TEXTURE_ENV_MODE", texEnvMode[unit], o.texEnvMode[unit]);
        intDiff("GL_TEXTURE_2D", texture2D[unit], o.texture2D[unit]);
        // Texture names do not go through intDiff, because logTexture() adds the file name the
        // texture manager has for them.
        if (boundTexture[unit] != o.boundTexture[unit]) {
            logTexture("A ", "GL_TEXTURE_BIDING_2D", boundTexture[unit]);
            logTexture("B ", "GL_TEXTURE_BIDING_2D", o.boundTexture[unit]);
        }
    }
    if (viewport[0] != o.viewport[0] || viewport[1] != o.viewport[1] || viewport[2] != o.viewport[2] ||
        viewport[3] != o.viewport[3]) {
        Logger::printf(kTag, Logger::Severity(1), "A GL_VIEWPORT: %d %d %d %d", viewport[0], viewport[1],
                       viewport[2], viewport[3]);
        Logger::printf(kTag, Logger::Severity(1), "B GL_VIEWPORT: %d %d %d %d", o.viewport[0], o.viewport[1],
                       o.viewport[2], o.viewport[3]);
    }
    if (differs(currentColor, o.currentColor, 4)) {
        Logger::printf(kTag, Logger::Severity(1), "A GL_CURRNET_COLOR: %f %f %f %f", currentColor[0],
                       currentColor[1], currentColor[2], currentColor[3]);
        Logger::printf(kTag, Logger::Severity(1), "B GL_CURRNET_COLOR: %f %f %f %f", o.currentColor[0],
                       o.currentColor[1], o.currentColor[2], o.currentColor[3]);
    }
    intDiff("GL_DEPTH_TEST", depthTest, o.depthTest);
    intDiff("GL_DEPTH_FUNC", depthFunc, o.depthFunc);
    intDiff("GL_LINE_SMOOTH", lineSmooth, o.lineSmooth);
    if (differs(modelview, o.modelview, 16)) {
        logMatrix("A ", "GL_MODELVIEW_MATRIX", modelview);
        logMatrix("B ", "GL_MODELVIEW_MATRIX", o.modelview);
    }
    if (differs(projection, o.projection, 16)) {
        logMatrix("A ", "GL_PROJECTION_MATRIX", projection);
        logMatrix("B ", "GL_PROJECTION_MATRIX", o.projection);
    }
    if (differs(textureMatrix, o.textureMatrix, 16)) {
        logMatrix("A ", "GL_TEXTURE_MATRIX", textureMatrix);
        logMatrix("B ", "GL_TEXTURE_MATRIX", o.textureMatrix);
    }
}

} // namespace GraphicsGL
} // namespace Vostrel
