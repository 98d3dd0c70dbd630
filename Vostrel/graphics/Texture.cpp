/*
 * Holds the state that textures share and the GL calls common to them. The setData, writeToFile,
 * reload and _applySettings bodies here do nothing, so a subclass that supports one of them
 * overrides it. The public getData and setSettings forward to the virtual _getData and
 * _applySettings, and callbacks receive their records through the two answer helpers.
 */
#include "Vostrel/graphics/Texture.h"

#include "Vostrel/graphics/GraphicsGL.h"

namespace Vostrel {

bool Texture::keepInVram = true;

Texture::Texture(std::string const& fileName, TextureType type)
    : Texture(fileName, TextureSettings(6), type) {}

Texture::Texture(std::string const& fileName, TextureSettings const& settings, TextureType type)
    : mFileName(fileName), mSettings(settings), mTextureType(type), mNotKeptInVram(!keepInVram) {}

Texture::~Texture() {}

void Texture::setData(SharedPtr<std::vector<Color>>) {}

void Texture::setData(SharedPtr<std::vector<Color>>, int, int, int, int, int, int, int) {}

void Texture::writeToFile(std::string const&) {}

void Texture::reload(SharedPtr<Callback>, FileManager::PlatformPolicy) {}

void Texture::invalidate() {
    mTextureName = kNoTexture;
}

void TextureLoadedCallbackParameters::answer(SharedPtr<Callback> const& callback, std::string const& name,
                                             int result) {
    if (!callback)
        return;
    // The record lives on the stack for the length of the call, so a callback must copy what it
    // wants to keep.
    TextureLoadedCallbackParameters parameters;
    parameters.name = name;
    parameters.result = result;
    callback->invoke(&parameters);
}

void TextureDataCallbackParameters::answer(SharedPtr<Callback> const& callback, Texture* texture,
                                           SharedPtr<std::vector<Color>> const& pixels) {
    if (!callback)
        return;
    TextureDataCallbackParameters parameters;
    parameters.texture = texture;
    parameters.pixels = pixels;
    callback->invoke(&parameters);
}

void Texture::_getData(SharedPtr<Callback> callback) {
    TextureDataCallbackParameters::answer(callback, this, mBuffer);
}

void Texture::_applySettings() {}

// Counts the GL size, padding included: a 100 by 60 image padded to 128 by 64 at 4 bytes per pixel
// takes 32768 bytes.
unsigned Texture::getMemoryInBytes() const {
    return mWidth * mHeight * textureInMemoryColorspaceBytesPerPixel(mSettings.mColorspace);
}

void Texture::setSettings(TextureSettings const& settings) {
    mSettings = settings;
    _applySettings();
}

void Texture::getData(SharedPtr<Callback> callback) {
    _getData(callback);
}

SharedPtr<std::vector<Color>> Texture::create_empty_buffer() const {
    return SharedPtr<std::vector<Color>>(new std::vector<Color>(size_t(mWidth) * size_t(mHeight), Color()));
}

void Texture::_applySamplingParameters() {
    if (mTextureName == kNoTexture)
        return;
    // The texture is still bound on return, and Texture2D::_uploadToGL depends on that: its
    // glTexImage2D call fills whatever is bound here.
    GraphicsGL::bindTexture(mTextureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(mSettings.mMinFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(mSettings.mMagFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(mSettings.mWrapU));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(mSettings.mWrapV));
}

void Texture::_deleteGLTexture() {
    if (mTextureName == kNoTexture)
        return;
    GLuint name = mTextureName;
    glDeleteTextures(1, &name);
    mTextureName = kNoTexture;
}

} // namespace Vostrel
