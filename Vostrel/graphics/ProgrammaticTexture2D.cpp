/*
 * Makes textures from pixels held in memory instead of an image file. The factory functions create
 * the object, have initWithSize reserve power-of-two storage, and may then pass pixels to setData
 * for upload. initWithSize has to run before setData, which checks the pixel count against the
 * stored size and needs a GL name. mTextureName also carries the lifecycle: invalidate resets it
 * to kNoTexture, and reload takes that as the sign to rebuild. The GL calls need a current
 * context.
 */
#include "Vostrel/graphics/ProgrammaticTexture2D.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/TextureImage.h"

namespace Vostrel {

namespace {
char const* const kTag = "Vostrel";
}

ProgrammaticTexture2D::ProgrammaticTexture2D(std::string const& name, TextureSettings const& settings)
    : Texture(name, settings, TT_PROGRAMMATIC) {}

ProgrammaticTexture2D::~ProgrammaticTexture2D() {
    Logger::printf(kTag, 1, "ProgrammaticTexture2D::~ProgrammaticTexture2D()\n");
    _deleteGLTexture();
}

SharedPtr<ProgrammaticTexture2D> createProgrammaticTexture2D(std::string const& name, unsigned width,
                                                             unsigned height,
                                                             TextureInMemoryColorspace colorspace) {
    TextureSettings settings(6);
    // Must match the colorspace handed to initWithSize: the storage is first made with that
    // argument, while setData and reload take the format from the settings.
    settings.mColorspace = colorspace;
    SharedPtr<ProgrammaticTexture2D> texture(new ProgrammaticTexture2D(name, settings));
    texture->initWithSize(width, height, colorspace);
    return texture;
}

SharedPtr<ProgrammaticTexture2D> createProgrammaticTexture2D(std::string const& name, unsigned width,
                                                             unsigned height,
                                                             TextureInMemoryColorspace colorspace,
                                                             SharedPtr<std::vector<Color>> pixels) {
    SharedPtr<ProgrammaticTexture2D> texture = createProgrammaticTexture2D(name, width, height, colorspace);
    texture->setData(pixels);
    return texture;
}

SharedPtr<ProgrammaticTexture2D> createProgrammaticSolidColorTexture2D(std::string const& name,
                                                                       unsigned width, unsigned height,
                                                                       Color color,
                                                                       TextureInMemoryColorspace colorspace) {
    SharedPtr<ProgrammaticTexture2D> texture = createProgrammaticTexture2D(name, width, height, colorspace);
    // Every element is overwritten, so the buffer's initial contents do not matter. setData
    // accepts it only if it holds exactly width x height colours.
    SharedPtr<std::vector<Color>> pixels = texture->create_empty_buffer();
    for (Color& c : *pixels)
        c = color;
    texture->setData(pixels);
    return texture;
}

void ProgrammaticTexture2D::initWithSize(unsigned width, unsigned height,
                                         TextureInMemoryColorspace colorspace) {
    // The image fills only part of the rounded-up storage, and mMaxUV marks where it ends. A 100 x
    // 60 image gets 128 x 64 texels and a maximum UV of (0.78125, 0.9375). A rounded size of 0
    // gives 0 rather than a division by zero.
    unsigned const potW = nextPOT(width);
    unsigned const potH = nextPOT(height);
    mWidth = width;
    mHeight = height;
    mContentSize = Vector2(float(width), float(height));
    mMaxUV = Vector2(potW ? float(width) / float(potW) : 0.0f, potH ? float(height) / float(potH) : 0.0f);
    // The old texture goes before mTextureName is overwritten; afterwards its name would be lost
    // and its memory could not be released.
    _deleteGLTexture();
    GLuint name = 0;
    glGenTextures(1, &name);
    mTextureName = name;
    GraphicsGL::invalidateTextures();
    // glTexParameteri and glTexImage2D act on whichever texture is bound, so the bind has to
    // precede them.
    GraphicsGL::bindTexture(mTextureName);
    Logger::printf(kTag, 1, "ProgrammaticTexture2D::initWithSize() - tex: %d", int(mTextureName));
    // The GL default minifying filter expects mipmaps. Only level 0 is supplied here, so without a
    // plain filter the texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GLenum const format = textureInMemoryColorspaceGLFormat(colorspace);
    GLenum const type = textureInMemoryColorspaceGLType(colorspace);
    // The null pointer reserves storage without filling it; the texels are undefined until setData
    // uploads some.
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), GLsizei(potW), GLsizei(potH), 0, format, type, nullptr);
    GraphicsGL::checkForError();
}

void ProgrammaticTexture2D::setData(SharedPtr<std::vector<Color>> pixels) {
    // The count must match the unpadded size, so a 100 x 60 texture takes 6000 colours, not 128 x
    // 64. Widening to size_t before multiplying avoids overflow in unsigned where size_t is
    // larger.
    if (!pixels || pixels->size() != size_t(mWidth) * size_t(mHeight)) {
        Logger::printf(
            kTag, 4,
            "ProgrammaticTexture::setData ERROR - source data size does not match texture size %dx%d",
            int(mWidth), int(mHeight));
        return;
    }
    // An empty vector passes the size check when a dimension is 0, so that case is stopped here,
    // before its data pointer is used.
    if (mTextureName == kNoTexture || mWidth == 0 || mHeight == 0)
        return;
    TextureBuffer buffer;
    buffer.pixels = reinterpret_cast<unsigned char*>(pixels->data());
    buffer.width = int(mWidth);
    buffer.height = int(mHeight);
    // The caller's pixels are never changed in place.
    bool const perPixelWork = mSettings.mPremultiplyAlpha || mSettings.mGrey || mSettings.mTint;
    // Premultiplying, greying and tinting would write to the pixels, so each of them demands a new
    // block. Otherwise the result may be the caller's own memory.
    unsigned char* block =
        processImageBufferAndMakePOT(buffer, mSettings, perPixelWork ? PIBO_FORCE_NEW : PIBO_MAY_REUSE);
    if (!block)
        return;
    GraphicsGL::bindTexture(mTextureName);
    GLenum const format = textureInMemoryColorspaceGLFormat(mSettings.mColorspace);
    GLenum const type = textureInMemoryColorspaceGLType(mSettings.mColorspace);
    // Rows are packed without padding. The GL default alignment of 4 would misread rows whose byte
    // length is not a multiple of 4, such as a single 16-bit texel.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), GLsizei(nextPOT(mWidth)), GLsizei(nextPOT(mHeight)), 0,
                 format, type, block);
    // A block that differs from the input was allocated for this call and is released here, GL
    // having copied it already. When the pointers are equal, the memory belongs to the vector.
    if (block != buffer.pixels)
        delete[] block;
}

void ProgrammaticTexture2D::setData(SharedPtr<std::vector<Color>>, int, int, int, int, int, int, int) {
    Logger::printf(kTag, 4,
                   "ProgrammaticTexture::setData override for specific region not currently supported!\n");
}

// Nothing is read from disk, so the platform policy is not used. A texture that still has its name
// is left as it is, and the callback is answered in both cases.
void ProgrammaticTexture2D::reload(SharedPtr<Callback> callback, FileManager::PlatformPolicy) {
    if (mTextureName == kNoTexture) {
        initWithSize(mWidth, mHeight, mSettings.mColorspace);
        if (mBuffer)
            setData(mBuffer);
    }
    TextureLoadedCallbackParameters::answer(callback, mFileName, TextureLoadedCallbackParameters::kLoaded);
}

void ProgrammaticTexture2D::invalidate() {
    // The name is dropped without a GL delete, which suits a context that is already gone. On a
    // live context the texture would stay allocated with nothing referring to it.
    mTextureName = kNoTexture;
}

void ProgrammaticTexture2D::_applySettings() {
    _applySamplingParameters();
}

} // namespace Vostrel
