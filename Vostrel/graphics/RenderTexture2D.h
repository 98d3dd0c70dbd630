// A texture with an OES framebuffer object that the program draws into. bind() makes
// it the render target (saving the framebuffer, viewport and matrices that unbind()
// restores); setViewport() covers its content.
#pragma once

#include "Vostrel/graphics/Texture.h"

namespace Vostrel {

class RenderTexture2D : public Texture {
public:
    static char const* const FILE_NAME; // "Render_To_Texture2D"

    RenderTexture2D(unsigned width, unsigned height, TextureSettings const& settings,
                    TextureInMemoryColorspace colorspace, unsigned char const* pixels = nullptr,
                    bool applySettings = false);
    ~RenderTexture2D() override;

    void initWithSize(unsigned width, unsigned height, TextureInMemoryColorspace colorspace);
    void initWithPixelData(unsigned width, unsigned height, TextureInMemoryColorspace colorspace,
                           unsigned char const* pixels);

    void bind();
    void unbind();
    // Viewport (0, 0) to the content size.
    void setViewport();
    // Reads the whole GL texture back (mWidth x mHeight in mGLFormat/mGLType, bottom
    // row first); the caller releases it with delete[].
    unsigned char* createScreenGrab(unsigned* width, unsigned* height, unsigned* glType);

    // Forgets the texture and framebuffer names (after a lost context).
    void invalidate() override;
    // When invalidated: makes the GL texture and framebuffer again, empty, at the same
    // size, so that a render target survives a lost context. Answers the callback.
    void reload(SharedPtr<Callback> callback,
                FileManager::PlatformPolicy policy = FileManager::PP_TryPlatformTags) override;

    unsigned getFramebuffer() const { return mFramebuffer; }
    GLenum getGLFormat() const { return mGLFormat; }
    GLenum getGLType() const { return mGLType; }

protected:
    void _applySettings() override;

private:
    void _create(unsigned width, unsigned height, TextureInMemoryColorspace colorspace,
                 unsigned char const* pixels, bool withPixels);

    unsigned mFramebuffer = 0;
    unsigned mPreviousFramebuffer = 0;
    int mSavedViewport[4] = {0, 0, 0, 0};
    float mSavedModelview[16] = {};
    float mSavedProjection[16] = {};
    GLenum mGLFormat = GL_RGBA;
    GLenum mGLType = GL_UNSIGNED_BYTE;
};

SharedPtr<RenderTexture2D> createRenderTexture2D(unsigned width, unsigned height,
                                                 TextureInMemoryColorspace colorspace);
SharedPtr<RenderTexture2D> createRenderTexture2D(unsigned width, unsigned height,
                                                 TextureSettings const& settings,
                                                 TextureInMemoryColorspace colorspace);
SharedPtr<RenderTexture2D> createRenderTexture2D(unsigned width, unsigned height,
                                                 TextureInMemoryColorspace colorspace, unsigned char* pixels);

} // namespace Vostrel
