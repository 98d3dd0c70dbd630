/*
 * Pairs a texture with an OES framebuffer so that drawing lands in the texture. The constructor
 * and reload() both reach _create, which makes the two GL objects, attaches one to the other and
 * fills or clears the image. bind() stores the caller's GL state in members and unbind() puts it
 * back, so the calls must be paired, and a second bind() on the same object before unbind() would
 * overwrite what was saved. Framebuffer binds go through GraphicsGL, whose record of the bound
 * framebuffer is read back here.
 */
#include "Vostrel/graphics/RenderTexture2D.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/TextureImage.h"

#include <cstring>

namespace Vostrel {

char const* const RenderTexture2D::FILE_NAME = "Render_To_Texture2D";

namespace {
char const* const kTag = "Vostrel";

// Gives the pair that glTexImage2D and glReadPixels need. A colorspace without its own case is
// stored as 4-4-4-4. Pixels take 4 bytes for GL_UNSIGNED_BYTE and 2 for the three packed types,
// which createScreenGrab relies on.
void formatAndType(TextureInMemoryColorspace colorspace, GLenum& format, GLenum& type) {
    switch (colorspace) {
    case TIMC_RGBA8888:
        format = GL_RGBA;
        type = GL_UNSIGNED_BYTE;
        break;
    case TIMC_RGB565:
        format = GL_RGB;
        type = GL_UNSIGNED_SHORT_5_6_5;
        break;
    case TIMC_RGBA5551:
        format = GL_RGBA;
        type = GL_UNSIGNED_SHORT_5_5_5_1;
        break;
    default:
        format = GL_RGBA;
        type = GL_UNSIGNED_SHORT_4_4_4_4;
        break;
    }
}
} // namespace

RenderTexture2D::RenderTexture2D(unsigned width, unsigned height, TextureSettings const& settings,
                                 TextureInMemoryColorspace colorspace, unsigned char const* pixels,
                                 bool applySettings)
    : Texture(FILE_NAME, settings, TT_RENDER) {
    // reload() builds the texture from mSettings.mColorspace, so the settings must carry the
    // colorspace really asked for, or the target would come back in another format.
    if (mSettings.mColorspace != colorspace) {
        mSettings.mColorspace = colorspace;
        mSettings.mNeedsReload = true;
    }
    if (pixels)
        initWithPixelData(width, height, colorspace, pixels);
    else
        initWithSize(width, height, colorspace);
    // Runs once the GL texture exists. Without it the linear filters set in _create stay in force.
    if (applySettings)
        _applySettings();
}

RenderTexture2D::~RenderTexture2D() {
    Logger::printf(kTag, 1, "RenderTexture2D::~RenderTexture2D() - frame buffer [%d] texture [%d] \n",
                   int(mFramebuffer), int(mTextureName));
    // The name is 0 after invalidate(), so no framebuffer of a lost context is deleted here.
    if (mFramebuffer != 0) {
        // GL unbinds a deleted framebuffer; the cache must not keep its name.
        if (GraphicsGL::getBoundFramebuffer() == int(mFramebuffer))
            GraphicsGL::bindFramebuffer(0);
        GLuint fb = mFramebuffer;
        glDeleteFramebuffersOES(1, &fb);
    }
    _deleteGLTexture();
}

SharedPtr<RenderTexture2D> createRenderTexture2D(unsigned width, unsigned height,
                                                 TextureInMemoryColorspace colorspace) {
    return SharedPtr<RenderTexture2D>(new RenderTexture2D(width, height, TextureSettings(6), colorspace));
}

SharedPtr<RenderTexture2D> createRenderTexture2D(unsigned width, unsigned height,
                                                 TextureSettings const& settings,
                                                 TextureInMemoryColorspace colorspace) {
    // The last argument has the given settings applied after creation; the other two factories
    // leave it false.
    return SharedPtr<RenderTexture2D>(
        new RenderTexture2D(width, height, settings, colorspace, nullptr, true));
}

SharedPtr<RenderTexture2D> createRenderTexture2D(unsigned width, unsigned height,
                                                 TextureInMemoryColorspace colorspace,
                                                 unsigned char* pixels) {
    return SharedPtr<RenderTexture2D>(
        new RenderTexture2D(width, height, TextureSettings(6), colorspace, pixels));
}

void RenderTexture2D::initWithSize(unsigned width, unsigned height, TextureInMemoryColorspace colorspace) {
    _create(width, height, colorspace, nullptr, false);
}

// The upload reads the power-of-two size in tightly packed rows, so the buffer must hold that many
// pixels: 100 x 60 in RGB565 needs 128 x 64 x 2 = 16384 bytes.
void RenderTexture2D::initWithPixelData(unsigned width, unsigned height, TextureInMemoryColorspace colorspace,
                                        unsigned char const* pixels) {
    _create(width, height, colorspace, pixels, true);
}

void RenderTexture2D::_create(unsigned width, unsigned height, TextureInMemoryColorspace colorspace,
                              unsigned char const* pixels, bool withPixels) {
    // Made again on a live texture: the old GL objects go first.
    if (mFramebuffer != 0) {
        if (GraphicsGL::getBoundFramebuffer() == int(mFramebuffer))
            GraphicsGL::bindFramebuffer(0);
        GLuint old = mFramebuffer;
        glDeleteFramebuffersOES(1, &old);
        mFramebuffer = 0;
    }
    _deleteGLTexture();

    // mWidth and mHeight are the allocated size, mContentSize the requested one, and mMaxUV the
    // share in use. 100 x 60 gives 128 x 64 and a mMaxUV of (0.78125, 0.9375). The tests for zero
    // avoid a division by zero.
    mWidth = nextPOT(width);
    mHeight = nextPOT(height);
    mContentSize = Vector2(float(width), float(height));
    mMaxUV = Vector2(mWidth ? float(width) / float(mWidth) : 0.0f,
                     mHeight ? float(height) / float(mHeight) : 0.0f);
    mMinUV = Vector2(0.0f, 0.0f);
    mOffset = Vector2(0.0f, 0.0f);

    // Read after the old framebuffer is gone, so it cannot be the name just deleted.
    int const previous = GraphicsGL::getBoundFramebuffer();
    GLuint fb = 0;
    glGenFramebuffersOES(1, &fb);
    mFramebuffer = fb;
    GraphicsGL::bindFramebuffer(int(mFramebuffer));
    GLuint name = 0;
    glGenTextures(1, &name);
    mTextureName = name;
    GraphicsGL::invalidateTextures();
    // The parameter and upload calls below act on the bound texture, so this must come before
    // them.
    GraphicsGL::bindTexture(mTextureName);
    Logger::printf(kTag, 1,
                   withPixels ? "RenderTexture2D::initWithPixelData() - tex: %d framebuffer: %d"
                              : "RenderTexture2D::initWithSize() - tex: %d framebuffer: %d",
                   int(mTextureName), int(mFramebuffer));
    // GL's default minifying filter needs mipmaps. Since one level is uploaded, the texture would
    // count as incomplete without this.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (withPixels) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    }

    formatAndType(colorspace, mGLFormat, mGLType);
    // Rows are packed without padding. At the default alignment of 4, a one-pixel-wide 16-bit
    // image would be read as 4 bytes per row in place of 2.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The first pass tries the requested format. If a 16-bit format is refused, the second pass
    // uploads again as 8-bit RGBA; if 8-bit itself is refused, the loop ends after one pass.
    for (int attempt = 0; attempt < 2; ++attempt) {
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(mGLFormat), GLsizei(mWidth), GLsizei(mHeight), 0, mGLFormat,
                     mGLType, withPixels ? pixels : nullptr);
        glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, mTextureName,
                                  0);
        GLenum const status = glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
        if (status == GL_FRAMEBUFFER_COMPLETE_OES)
            break;
        Logger::printf(kTag, 4, "failed to make complete framebuffer object %x", unsigned(status));
        if (mGLType == GL_UNSIGNED_BYTE)
            break;
        // One fall-back to 8-bit RGBA; the given pixels were in the other format.
        mGLFormat = GL_RGBA;
        mGLType = GL_UNSIGNED_BYTE;
        // Makes the second upload pass null and sends the new image through the clear below.
        // mGLFormat and mGLType now describe what was allocated, while mSettings keeps the
        // requested colorspace.
        withPixels = false;
    }

    // An upload from null leaves the contents undefined. The clear writes through the bound
    // framebuffer, so it has to happen before the previous one is bound again.
    if (!withPixels) {
        // Clear to transparent black, leaving the clear colour as it was.
        GLfloat clear[4] = {0, 0, 0, 0};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
    }
    GraphicsGL::bindFramebuffer(previous);
}

void RenderTexture2D::bind() {
    mPreviousFramebuffer = unsigned(GraphicsGL::getBoundFramebuffer());
    // The viewport and matrices are saved but not changed here; the caller sets its own after
    // bind(), for instance with setViewport().
    GraphicsGL::getViewport(mSavedViewport[0], mSavedViewport[1], mSavedViewport[2], mSavedViewport[3]);
    glGetFloatv(GL_MODELVIEW_MATRIX, mSavedModelview);
    glGetFloatv(GL_PROJECTION_MATRIX, mSavedProjection);
    Logger::printf(kTag, 0, "RenderTexture2D::bind() - prev buffer [%d] viewport[%d %d %d %d]\n",
                   int(mPreviousFramebuffer), mSavedViewport[0], mSavedViewport[1], mSavedViewport[2],
                   mSavedViewport[3]);
    Logger::printf(kTag, 0, "RenderTexture2D::bind() - this buffer [%d]\n", int(mFramebuffer));
    GraphicsGL::bindFramebuffer(int(mFramebuffer));
    Logger::printf(kTag, 0, "RenderTexture2D::bind() - check for error\n");
    GraphicsGL::checkForError();
}

void RenderTexture2D::setViewport() {
    // Covers the content rather than the padded texture: a 100 x 60 target in a 128 x 64 texture
    // draws into the 100 x 60 corner at the origin, the part that mMaxUV bounds.
    GraphicsGL::setViewport(0, 0, int(mContentSize.x), int(mContentSize.y));
}

void RenderTexture2D::unbind() {
    Logger::printf(kTag, 0, "RenderTexture2D::unbind() - prev buffer [%d]\n", int(mPreviousFramebuffer));
    GraphicsGL::bindFramebuffer(int(mPreviousFramebuffer));
    GraphicsGL::setViewport(mSavedViewport[0], mSavedViewport[1], mSavedViewport[2], mSavedViewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glLoadMatrixf(mSavedProjection);
    // The modelview is restored last, so the matrix mode is left at GL_MODELVIEW whatever it was
    // before.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glLoadMatrixf(mSavedModelview);
}

unsigned char* RenderTexture2D::createScreenGrab(unsigned* width, unsigned* height, unsigned* glType) {
    if (width)
        *width = mWidth;
    if (height)
        *height = mHeight;
    if (glType)
        *glType = mGLType;
    // Two bytes for the packed types, four otherwise: 128 x 64 in RGB565 takes 16384 bytes. The
    // buffer starts zeroed.
    size_t const bytes = size_t(mWidth) * size_t(mHeight) * (mGLType == GL_UNSIGNED_BYTE ? 4 : 2);
    auto* buffer = new unsigned char[bytes]();
    glFinish();
    // glReadPixels reads the bound framebuffer. This replaces the state saved by an earlier
    // bind(), so a grab belongs outside the caller's own bind() and unbind() pair.
    bind();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(mWidth), GLsizei(mHeight), mGLFormat, mGLType, buffer);
    unbind();
    return buffer;
}

// Makes no GL delete calls, because the old names mean nothing in a new context and could belong
// to other objects there. The content size and colorspace stay for reload().
void RenderTexture2D::invalidate() {
    mTextureName = kNoTexture;
    mFramebuffer = 0;
    mPreviousFramebuffer = 0;
}

void RenderTexture2D::reload(SharedPtr<Callback> callback, FileManager::PlatformPolicy) {
    if (mTextureName == kNoTexture) {
        // Uses the requested size, not mWidth and mHeight: a 100 x 60 target rebuilt from 128 x 64
        // would have a larger content size and a different mMaxUV.
        initWithSize(unsigned(mContentSize.x), unsigned(mContentSize.y), mSettings.mColorspace);
        _applySettings();
    }
    // Answered as loaded also when the texture was still alive and nothing was rebuilt.
    TextureLoadedCallbackParameters::answer(callback, mFileName, TextureLoadedCallbackParameters::kLoaded);
}

void RenderTexture2D::_applySettings() {
    Logger::printf("KPX", 1, "_applySettings...\n");
    _applySamplingParameters();
    mSettings.debugLog();
}

} // namespace Vostrel
