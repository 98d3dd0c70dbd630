// One image of an atlas page. It draws with its page's GL texture and never owns one;
// the texture manager may drop its page, and reloadParent brings it back.
#pragma once

#include "Vostrel/graphics/Texture.h"

namespace Vostrel {

class Subtexture : public Texture {
public:
    Subtexture(std::string const& name, SharedPtr<Texture> parent, TextureData const& data);

    // The page's current GL name (kNoTexture while the page is dropped or invalid).
    unsigned getTextureName() const override;

    // Asks the texture manager for the page again (loading it when needed); the
    // callback gets the page's TextureLoadedCallbackParameters.
    void reloadParent(SharedPtr<Callback> callback);
    bool isParentNull() const { return !mParent; }
    std::string const& getParentPath() const { return mParentPath; }
    SharedPtr<Texture> getParent() const { return mParent; }

private:
    friend class TextureManager;
    // Drops the page (the manager's clean-ups and atlas registration).
    void _detachParent();

    SharedPtr<Texture> mParent;
    std::string mParentPath;
};

SharedPtr<Subtexture> createSubtexture(std::string const& name, SharedPtr<Texture> parent,
                                       TextureData const& data);

} // namespace Vostrel
