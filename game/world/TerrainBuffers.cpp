/*
 * Carries out the terrain mesher's buffer requests in two ways: as GL calls, or as entries in a
 * map that can be inspected without GL. The GL side keeps no state of its own; it checks for a
 * current context on each call and leaves the buffer it last touched bound until
 * unbindArrayBuffer. In both, a buffer must be created or resized to a sufficient capacity before
 * vertices are uploaded to it.
 */
#include "game/world/TerrainBuffers.h"

#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/TextureManager.h"

#include <EGL/egl.h>

#include <algorithm>
#include <cstddef>

namespace Tumbel {

using Vostrel::PositionTwoTextureColorVert;

namespace {

// EGL tracks the current context per thread, so a call from a thread without one counts as having
// none.
bool haveContext() {
    return eglGetCurrentContext() != EGL_NO_CONTEXT;
}

// Widens before multiplying, so a large count does not overflow int; a negative count gives 0
// bytes.
GLsizeiptr bytesFor(int vertices) {
    return static_cast<GLsizeiptr>(std::max(vertices, 0)) * static_cast<GLsizeiptr>(sizeof(PositionTwoTextureColorVert));
}

} // namespace

// The function-local static is built on first use, and callers assign through the reference to
// replace it.
TerrainBuffers::Factory& TerrainBuffers::defaultFactory() {
    static Factory factory;
    return factory;
}

std::unique_ptr<TerrainBuffers> TerrainBuffers::makeDefault() {
    Factory const& factory = defaultFactory();
    if (factory) {
        std::unique_ptr<TerrainBuffers> made = factory();
        if (made) {
            return made;
        }
    }
    // Also reached when a factory is set but returns null, so the result is never null.
    return std::unique_ptr<TerrainBuffers>(new GLTerrainBuffers());
}

unsigned GLTerrainBuffers::createBuffer(int capacity) {
    if (!haveContext()) {
        return 0;
    }
    GLuint name = 0;
    glGenBuffers(1, &name);
    if (name == 0) {
        return 0;
    }
    glBindBuffer(GL_ARRAY_BUFFER, name);
    // Every terrain buffer is rewritten in place whenever its block changes.
    glBufferData(GL_ARRAY_BUFFER, bytesFor(capacity), nullptr, GL_DYNAMIC_DRAW);
    return name;
}

void GLTerrainBuffers::resizeBuffer(unsigned name, int capacity) {
    if (!haveContext() || name == 0) {
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, bytesFor(capacity), nullptr, GL_DYNAMIC_DRAW);
}

void GLTerrainBuffers::deleteBuffer(unsigned name) {
    if (!haveContext() || name == 0) {
        return;
    }
    GLuint n = name;
    glDeleteBuffers(1, &n);
}

void GLTerrainBuffers::upload(unsigned name, PositionTwoTextureColorVert const* vertices, int count) {
    if (!haveContext() || name == 0) {
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, name);
    if (count > 0 && vertices) {
        // GL rejects a write past the buffer's storage with an error and changes nothing, so count
        // must not exceed the capacity last set.
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytesFor(count), vertices);
    }
}

void GLTerrainBuffers::unbindArrayBuffer() {
    if (haveContext()) {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

Vostrel::SharedPtr<Vostrel::Texture> GLTerrainBuffers::requestTexture(std::string const& path) {
    if (!haveContext()) {
        return Vostrel::SharedPtr<Vostrel::Texture>();
    }
    return Vostrel::TextureManager::getManager()->getTexture(path);
}

unsigned RecordingTerrainBuffers::createBuffer(int capacity) {
    // Names are not reused after a delete, so a stale name finds no entry.
    unsigned const name = mNextName++;
    mBuffers[name].capacity = capacity;
    return name;
}

void RecordingTerrainBuffers::resizeBuffer(unsigned name, int capacity) {
    auto it = mBuffers.find(name);
    if (it != mBuffers.end()) {
        it->second.capacity = capacity;
        it->second.vertices.clear();
    }
}

void RecordingTerrainBuffers::deleteBuffer(unsigned name) {
    // Unknown or already deleted names are not counted.
    if (mBuffers.erase(name) > 0) {
        ++mDeletes;
    }
}

void RecordingTerrainBuffers::upload(unsigned name, PositionTwoTextureColorVert const* vertices, int count) {
    auto it = mBuffers.find(name);
    if (it == mBuffers.end()) {
        return;
    }
    // Counts empty uploads too.
    ++it->second.uploads;
    if (count > 0 && vertices) {
        // A real buffer keeps what lies past the new data; the record keeps only the upload.
        it->second.vertices.assign(vertices, vertices + std::min(count, it->second.capacity));
    } else {
        it->second.vertices.clear();
    }
}

} // namespace Tumbel
