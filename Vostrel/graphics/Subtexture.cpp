/*
 * Lets one atlas image be drawn as a texture of its own by sharing the GL texture of its page. The
 * constructor copies the page's settings, path and GL name; once the manager drops the page, the
 * remembered path is what lets reloadParent ask for it again.
 */
#include "Vostrel/graphics/Subtexture.h"

#include "Vostrel/graphics/TextureManager.h"

namespace Vostrel {

Subtexture::Subtexture(std::string const& name, SharedPtr<Texture> parent, TextureData const& data)
    : Texture(name, parent ? parent->getSettings() : TextureSettings(6), TT_SUBTEXTURE), mParent(parent) {
    if (parent) {
        mParentPath = parent->getFileName();
        mTextureName = parent->getTextureName();
    }
    mWidth = data.width;
    mHeight = data.height;
    mContentSize = Vector2(float(data.width), float(data.height));
    mMaxUV = data.maxUV;
    mMinUV = data.minUV;
    mOffset = data.offset;
    mFlags = data.flags;
}

SharedPtr<Subtexture> createSubtexture(std::string const& name, SharedPtr<Texture> parent,
                                       TextureData const& data) {
    return SharedPtr<Subtexture>(new Subtexture(name, parent, data));
}

// The stored name is tested before the page is asked: after invalidate() it is kNoTexture, and the
// page's name stays hidden until reloadParent copies it again.
unsigned Subtexture::getTextureName() const {
    // The page may have been reloaded under a new GL name since this copy was made.
    if (mParent && mTextureName != kNoTexture)
        return mParent->getTextureName();
    return mTextureName;
}

void Subtexture::reloadParent(SharedPtr<Callback> callback) {
    mParent = TextureManager::getManager()->getTexture(mParentPath, callback, FileManager::PP_TryPlatformTags,
                                                       false);
    mTextureName = mParent ? mParent->getTextureName() : kNoTexture;
}

void Subtexture::_detachParent() {
    mParent.reset();
    mTextureName = kNoTexture;
}

} // namespace Vostrel
