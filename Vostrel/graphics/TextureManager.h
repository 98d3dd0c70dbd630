// The cache through which every part of the program obtains textures: one shared
// texture per logical name, per-texture settings from "/Tumbel/Data/textureSettings.xml",
// atlases (".imagelist", root "ImageList") whose images become sub-textures of their
// pages, the error texture that stands in for any texture that cannot be loaded, and
// the clean-ups and restores after memory warnings and a lost GL context.
// Main (GL) thread only; every request is answered inside the call.
#pragma once

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/SharedPtr.h"
#include "Vostrel/graphics/Subtexture.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/TextureSettings.h"

#include <libxml/tree.h>

#include <map>
#include <string>
#include <vector>

namespace Vostrel {

class TextureManager {
public:
    struct SubTexInfo {
        std::string name;
        TextureData data;
    };

    // Given to atlas callbacks.
    struct AtlasLoadedCallbackParameters {
        static int const kLoaded = 1;
        static int const kNoImages = 2;  // the atlas named no images for the page
        static int const kNotRead = 3;   // the atlas file could not be read
        static int const kMalformed = 4; // unparsable, wrong root, or no usable page

        int result = kLoaded;
        std::string atlasName;
        SharedPtr<Texture> texture; // the page texture; empty on failure
    };

    static char const* const mSupportedExtensions[];
    static int const mSupportedExtensionsCount;
    static char const* const ERROR_TEXTURE_NAME; // "ERROR_TEX"

    // Made on first use (needs a current GL context); lives until exit.
    static TextureManager* getManager();

    // The texture for a logical name, created and loaded when new. The callback (may be
    // empty) gets a TextureLoadedCallbackParameters. With deferLoad a new texture is
    // only registered and loads on a later request.
    SharedPtr<Texture> getTexture(std::string const& name,
                                  SharedPtr<Callback> callback = SharedPtr<Callback>(),
                                  FileManager::PlatformPolicy policy = FileManager::PP_TryPlatformTags,
                                  bool deferLoad = false);
    SharedPtr<Texture> getErrorTexture() const { return mErrorTexture; }

    TextureSettings getTextureSettings(std::string const& name);
    void setTextureSettings(std::string const& name, TextureSettings const& settings);
    void loadTextureSettings(std::string const& path);

    void loadTextureAtlas(std::string const& atlasName, SharedPtr<Callback> callback);
    void reloadTextureAtlas(std::string const& atlasName, SharedPtr<Callback> callback);
    bool unloadTextureAtlas(std::string const& atlasName);
    void unloadAllTextureAtlases();
    void unloadAllEpisodeTextureAtlases(std::string const& text);

    void clearTexture(std::string const& name);
    void clearCache();
    void reloadTextureFromDisk(std::string const& name, SharedPtr<Callback> callback);

    // Lost GL context.
    void invalidateTextures();
    int countInvalidateTextures() const;
    bool reloadNextInvalidTexture();
    void reloadSubTextures();
    void reloadTextures();

    // Memory.
    void memoryWarning(bool force);
    void optimize(std::string const& text);
    unsigned getMemory() const;
    void setIgnoreMemoryWarnings(bool ignore) { mIgnoreMemoryWarnings = ignore; }
    bool getIgnoreMemoryWarnings() const { return mIgnoreMemoryWarnings; }

    // Diagnostics.
    void dumpTextures() const;
    std::string getTextureFileName(unsigned glName) const;
    size_t getCacheSize() const { return mTextures.size(); }
    bool isCached(std::string const& name) const { return mTextures.find(name) != mTextures.end(); }
    bool isAtlasLoaded(std::string const& atlasName) const {
        return mLoadedAtlases.find(atlasName) != mLoadedAtlases.end();
    }

    static bool _isTextureSupported(std::string const& ext);

private:
    TextureManager();
    TextureManager(TextureManager const&) = delete;
    TextureManager& operator=(TextureManager const&) = delete;

    // The name a request resolves to (the uncompressed variant of an extension the
    // manager cannot decode), and its base name.
    std::string _resolveName(std::string const& name, std::string& base) const;

    void _loadedTextureSettings(void* data);
    void _loadedTextureAtlas(void* data);
    bool _loadImageList(xmlDocPtr doc, xmlNodePtr root, std::string const& atlasName);
    void _loadImageListDetails(xmlDocPtr doc, xmlNodePtr page, std::string const& atlasName);
    void _loadAtlasGotTexture(void* data);
    void _answerAtlas(std::string const& atlasName, AtlasLoadedCallbackParameters& answer);
    void _createErrorTexture();
    // Makes the error texture again after a lost context.
    void _restoreErrorTexture();
    void _removeUnusedTextures(bool force);
    void _clearSubtextureParents();
    void _unloadTextureAndSubTextures(std::string const& page);
    std::vector<SharedPtr<Subtexture>> _subtexturesOf(std::string const& page) const;

    std::map<std::string, SharedPtr<Texture>> mTextures;
    int mReloadCursor = 0;
    std::map<std::string, TextureSettings> mSettings;
    bool mIgnoreMemoryWarnings = false;
    std::map<std::string, std::vector<SubTexInfo>> mSubTexInfos;
    std::map<std::string, std::string> mLoadedAtlases;
    std::map<std::string, std::string> mPageAtlas;
    std::multimap<std::string, SharedPtr<Callback>> mPendingAtlasCallbacks;
    std::map<std::string, unsigned> mPendingAtlasPages;
    SharedPtr<Texture> mErrorTexture;
};

} // namespace Vostrel
