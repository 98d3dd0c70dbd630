// A vertex buffer with the client arrays it needs (vertex, and colour and texture
// coordinates for two texture units), bound and restored as one step through the GL
// state cache. The owner fills the buffer name and the wanted array records, then
// brackets its draws with bind() and unbind().
#pragma once

#include "Vostrel/graphics/GraphicsGL.h"

namespace Vostrel {

class VertexArraysObject {
public:
    struct ArrayRecord {
        // Wanted state, filled by the owner.
        bool enabled = false;
        GLint size = 0;
        GLenum type = GL_FLOAT;
        GLsizei stride = 0;
        void const* pointer = nullptr; // or a byte offset into the buffer

        // State found by bind(), restored by unbind().
        struct Saved {
            bool valid = false;
            bool enabled = false;
            GLint size = 0;
            GLenum type = 0;
            GLsizei stride = 0;
            void* pointer = nullptr;
        } saved;
    };

    bool mBound = false;
    GLuint mBuffer = 0;
    GLuint mPreviousBuffer = 0;
    ArrayRecord mVertexArray;
    ArrayRecord mColorArray[2];
    ArrayRecord mTexCoordArray[2];

    void bind();
    void unbind();
};

} // namespace Vostrel
