/*
 * Swaps a set of vertex, colour and texture-coordinate arrays into the GL client state and later
 * writes the saved records back. Bind stores the current buffer and array state inside the object
 * before installing its own, and unbind consumes those records. The calls must come in pairs: a
 * second bind without an unbind would overwrite the saved records with the object's own state.
 */
#include "Vostrel/graphics/VertexArraysObject.h"

namespace Vostrel {

namespace {

int getGLInt(GLenum pname) {
    // Starts at 0 because a failed GL query writes nothing, so the caller then gets 0, not
    // garbage.
    GLint value = 0;
    glGetIntegerv(pname, &value);
    return value;
}

void* getGLPtr(GLenum pname) {
    void* value = nullptr;
    glGetPointerv(pname, &value);
    return value;
}

// The query names and calls that differ between array types, gathered so that one bind and one
// unbind routine serve all three.
struct ArrayKind {
    GLenum sizeName, typeName, strideName, pointerName;
    void (*setPointer)(GLint, GLenum, GLsizei, void const*);
    void (*enable)();
    void (*disable)();
    bool (*isEnabled)();
};

// These wrappers give the three GL calls one plain signature that fits setPointer.
void setVertexPointer(GLint size, GLenum type, GLsizei stride, void const* p) {
    glVertexPointer(size, type, stride, p);
}
void setColorPointer(GLint size, GLenum type, GLsizei stride, void const* p) {
    glColorPointer(size, type, stride, p);
}
void setTexCoordPointer(GLint size, GLenum type, GLsizei stride, void const* p) {
    glTexCoordPointer(size, type, stride, p);
}

ArrayKind const kVertex = {GL_VERTEX_ARRAY_SIZE,
                           GL_VERTEX_ARRAY_TYPE,
                           GL_VERTEX_ARRAY_STRIDE,
                           GL_VERTEX_ARRAY_POINTER,
                           &setVertexPointer,
                           &GraphicsGL::enableVertexClientState,
                           &GraphicsGL::disableVertexClientState,
                           &GraphicsGL::isVertexClientStateEnabled};
ArrayKind const kColor = {GL_COLOR_ARRAY_SIZE,
                          GL_COLOR_ARRAY_TYPE,
                          GL_COLOR_ARRAY_STRIDE,
                          GL_COLOR_ARRAY_POINTER,
                          &setColorPointer,
                          &GraphicsGL::enableColorClientState,
                          &GraphicsGL::disableColorClientState,
                          &GraphicsGL::isColorClientStateEnabled};
ArrayKind const kTexCoord = {GL_TEXTURE_COORD_ARRAY_SIZE,
                             GL_TEXTURE_COORD_ARRAY_TYPE,
                             GL_TEXTURE_COORD_ARRAY_STRIDE,
                             GL_TEXTURE_COORD_ARRAY_POINTER,
                             &setTexCoordPointer,
                             &GraphicsGL::enableTextureClientState,
                             &GraphicsGL::disableTextureClientState,
                             &GraphicsGL::isTextureClientStateEnabled};

void bindArray(VertexArraysObject::ArrayRecord& r, ArrayKind const& k) {
    // The whole state is read first, since the enable and pointer calls below replace it.
    r.saved.enabled = k.isEnabled();
    r.saved.size = getGLInt(k.sizeName);
    r.saved.type = GLenum(getGLInt(k.typeName));
    r.saved.stride = getGLInt(k.strideName);
    r.saved.pointer = getGLPtr(k.pointerName);
    r.saved.valid = true;
    if (r.enabled) {
        k.enable();
        k.setPointer(r.size, r.type, r.stride, r.pointer);
    } else {
        // The current pointer is left untouched here; a disabled array is not read when drawing.
        k.disable();
    }
}

// The vertex array gets its saved pointer back whether or not it was enabled; colour
// and texture-coordinate arrays only when they were enabled.
void unbindArray(VertexArraysObject::ArrayRecord& r, ArrayKind const& k, bool alwaysRestorePointer) {
    // Without a matching bind there is nothing to write back; clearing the flag at the end keeps
    // old values from being applied twice.
    if (!r.saved.valid)
        return;
    if (r.saved.enabled) {
        k.enable();
        k.setPointer(r.saved.size, r.saved.type, r.saved.stride, r.saved.pointer);
    } else {
        k.disable();
        if (alwaysRestorePointer)
            k.setPointer(r.saved.size, r.saved.type, r.saved.stride, r.saved.pointer);
    }
    r.saved.valid = false;
}

} // namespace

void VertexArraysObject::bind() {
    mPreviousBuffer = GLuint(getGLInt(GL_ARRAY_BUFFER_BINDING));
    // Has to precede the pointer calls, which capture the bound buffer. With a non-zero buffer the
    // record pointers are byte offsets into it; with 0 they are client memory addresses.
    glBindBuffer(GL_ARRAY_BUFFER, mBuffer);
    bindArray(mVertexArray, kVertex);
    for (int unit = 0; unit < 2; ++unit) {
        // GL keeps a separate texture-coordinate array for each texture unit, so the unit is
        // selected before its state is read or set.
        GraphicsGL::setActiveTexture(unit);
        bindArray(mColorArray[unit], kColor);
        bindArray(mTexCoordArray[unit], kTexCoord);
    }
    // Unit 0 is left active whichever unit was active on entry; unbind does the same.
    GraphicsGL::setActiveTexture(0);
    mBound = true;
}

void VertexArraysObject::unbind() {
    // The saved pointers belong to the previous buffer binding: GL reads a pointer
    // relative to the buffer bound when it is set, so that buffer goes back first.
    glBindBuffer(GL_ARRAY_BUFFER, mPreviousBuffer);
    unbindArray(mVertexArray, kVertex, true);
    for (int unit = 0; unit < 2; ++unit) {
        GraphicsGL::setActiveTexture(unit);
        unbindArray(mColorArray[unit], kColor, false);
        unbindArray(mTexCoordArray[unit], kTexCoord, false);
    }
    GraphicsGL::setActiveTexture(0);
    mBound = false;
}

} // namespace Vostrel
