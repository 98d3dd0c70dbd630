/*
 * Keeps one cache of textures by file name and one table of settings by name without extension.
 * getTexture is the hub: it creates, loads, reloads or adjusts a texture as the record's two flags
 * demand. An atlas travels from loadTextureAtlas through _loadedTextureAtlas, _loadImageList and
 * _loadImageListDetails to _loadAtlasGotTexture, with pending tables linking the steps. Its pages
 * enter the cache without pixels and are read at the first plain request. After
 * invalidateTextures, GL textures are restored one per call or all together.
 */
#include "Vostrel/graphics/TextureManager.h"

#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PlatformManager.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/core/XML.h"
#include "Vostrel/graphics/GraphicsGL.h"
#include "Vostrel/graphics/ProgrammaticTexture2D.h"
#include "Vostrel/graphics/Texture2D.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace Vostrel {

// setTextureSettings appends these to a base name in this order and stops at the first cached
// match, so a cached .webp is preferred to a .png. The count below must follow the array, since
// the loops index by it.
char const* const TextureManager::mSupportedExtensions[] = {".webp", ".png", ".jpg"};
int const TextureManager::mSupportedExtensionsCount = 3;
char const* const TextureManager::ERROR_TEXTURE_NAME = "ERROR_TEX";

namespace {

char const* const kTag = "Vostrel";
// User-data key carrying the requested atlas name to the atlas read handler.
char const* const kAtlasNameKey = "atlas_name";

// The error image: a checkerboard of 2 by 2 blocks, the upper-left block (255, 26, 85).
SharedPtr<std::vector<Color>> errorPixels() {
    SharedPtr<std::vector<Color>> pixels(new std::vector<Color>(64));
    for (int row = 0; row < 8; ++row)
        for (int col = 0; col < 8; ++col)
            (*pixels)[size_t(row * 8 + col)] =
                ((row >> 1) & 1) == ((col >> 1) & 1) ? Color(255, 26, 85, 255) : Color(255, 25, 255, 255);
    return pixels;
}

// An unknown name returns false and leaves out untouched, so the caller keeps its old value.
// Mipmap names are accepted on request only, because GL allows them for minification but not for
// magnification.
bool readFilter(std::string const& value, GLenum& out, bool allowMipmaps) {
    if (value == "nearest")
        out = GL_NEAREST;
    else if (value == "linear")
        out = GL_LINEAR;
    else if (allowMipmaps && value == "nearest_mipmap_nearest")
        out = GL_NEAREST_MIPMAP_NEAREST;
    else if (allowMipmaps && value == "linear_mipmap_nearest")
        out = GL_LINEAR_MIPMAP_NEAREST;
    else if (allowMipmaps && value == "nearest_mipmap_linear")
        out = GL_NEAREST_MIPMAP_LINEAR;
    else if (allowMipmaps && value == "linear_mipmap_linear")
        out = GL_LINEAR_MIPMAP_LINEAR;
    else
        return false;
    return true;
}

bool readWrap(std::string const& value, GLenum& out) {
    if (value == "clamp" || value == "clamp_to_edge")
        out = GL_CLAMP_TO_EDGE;
    else if (value == "repeat")
        out = GL_REPEAT;
    else
        return false;
    return true;
}

bool readColorspace(std::string const& value, TextureInMemoryColorspace& out) {
    if (value == "r5g6b5" || value == "rgb565")
        out = TIMC_RGB565;
    else if (value == "r5g5b5a1" || value == "rgba5551")
        out = TIMC_RGBA5551;
    else if (value == "r4g4b4a4" || value == "rgba4444")
        out = TIMC_RGBA4444;
    else
        return false;
    return true;
}

std::string lowerAttr(xmlNodePtr element, char const* name) {
    return StringHelper::toLower(XML::parseString(element, name));
}

// Looks at direct children alone and keeps document order. A null parent gives an empty list.
std::vector<xmlNodePtr> childElements(xmlNodePtr parent, char const* name) {
    std::vector<xmlNodePtr> out;
    for (xmlNodePtr child = parent ? parent->children : nullptr; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE && xmlStrcmp(child->name, BAD_CAST name) == 0)
            out.push_back(child);
    return out;
}

// An atlas page needs a positive, finite image size for its texture coordinates.
bool usablePageSize(xmlNodePtr page) {
    Vector2 size = XML::parseVector2(page, "imgSize");
    return std::isfinite(size.x) && std::isfinite(size.y) && size.x > 0.0f && size.y > 0.0f;
}

// A size from a file as a pixel count: 0 below zero or not a number, and never beyond what
// an unsigned holds (a float that large converts to nothing defined).
unsigned nonNegative(float v) {
    // Written as a negated comparison so that NaN, which fails every comparison, also ends here.
    // Infinity gives 0 too and is not clamped to the maximum.
    if (!(v > 0.0f) || !std::isfinite(v)) {
        return 0u;
    }
    // 4294967040 is 2^32 - 256, the largest float below 2^32. Smaller values lose their fraction,
    // so 12.9 gives 12.
    return v >= 4294967040.0f ? 4294967040u : unsigned(v);
}

} // namespace

// The first call builds the manager and, through its constructor, the error texture. The object is
// never deleted, so it can still be used while other statics are destroyed at exit.
TextureManager* TextureManager::getManager() {
    static TextureManager* manager = new TextureManager();
    return manager;
}

TextureManager::TextureManager() {
    _createErrorTexture();
}

void TextureManager::_createErrorTexture() {
    mErrorTexture = createProgrammaticTexture2D(ERROR_TEXTURE_NAME, 8, 8, TIMC_RGBA8888, errorPixels());
}

// Does nothing while the error texture still has its GL texture. Otherwise the reload comes first
// and the checkerboard is then generated again and handed over, so no copy of it has to be kept
// here.
void TextureManager::_restoreErrorTexture() {
    if (!mErrorTexture || mErrorTexture->hasGLTexture())
        return;
    mErrorTexture->reload(SharedPtr<Callback>(), FileManager::PP_TryPlatformTags);
    mErrorTexture->setData(errorPixels());
}

bool TextureManager::_isTextureSupported(std::string const& ext) {
    for (int i = 0; i < mSupportedExtensionsCount; ++i)
        if (ext == mSupportedExtensions[i])
            return true;
    return false;
}

// Always fills base, the key into mSettings, and returns the key into mTextures. For an
// unsupported extension, a record with an uncompressed extension of png turns ui/button.tga into
// ui/button.png. Names that differ only in extension therefore share one settings record while
// having separate cache entries.
std::string TextureManager::_resolveName(std::string const& name, std::string& base) const {
    base = StringHelper::removeExtension(name);
    std::string const ext = StringHelper::getExtension(name);
    if (!_isTextureSupported(ext)) {
        auto it = mSettings.find(base);
        if (it != mSettings.end() && !it->second.getUncompressedExt().empty())
            return base + "." + it->second.getUncompressedExt();
    }
    return name;
}

// Scans the whole cache and returns owning pointers in a separate list, so callers can run reloads
// without holding an iterator into mTextures.
std::vector<SharedPtr<Subtexture>> TextureManager::_subtexturesOf(std::string const& page) const {
    std::vector<SharedPtr<Subtexture>> out;
    for (auto const& entry : mTextures) {
        if (entry.second->getTextureType() != TT_SUBTEXTURE)
            continue;
        SharedPtr<Subtexture> sub = static_pointer_cast<Subtexture>(entry.second);
        if (sub->getParentPath() == page)
            out.push_back(sub);
    }
    return out;
}

// Handles an uncached name, a cached atlas image and a cached whole texture in that order. With
// deferLoad a new texture is registered without reading its file, and a cached whole texture keeps
// its pending reload for a later plain request. The callback may run before this returns, so
// callers must be ready for it during the call.
SharedPtr<Texture> TextureManager::getTexture(std::string const& name, SharedPtr<Callback> callback,
                                              FileManager::PlatformPolicy policy, bool deferLoad) {
    std::string base;
    std::string const resolved = _resolveName(name, base);
    auto cached = mTextures.find(resolved);

    if (cached == mTextures.end()) {
        SharedPtr<Texture2D> texture;
        auto stored = mSettings.find(base);
        if (stored == mSettings.end()) {
            mSettings[base] = TextureSettings(6);
            texture = createTexture2D(resolved);
        } else {
            // The texture is about to be created from this very record, so earlier change requests
            // are already met. Left set, they would cause a needless reload at the next request.
            stored->second.mNeedsReload = false;
            stored->second.mParamsChanged = false;
            texture = createTexture2D(resolved, stored->second);
        }
        // Registered before the load, because loadFromFile runs the callback inside the call. A
        // callback asking for the same name then finds this texture instead of starting a second
        // load.
        mTextures[resolved] = texture;
        // A deferred request is answered as loaded although nothing has been read. Atlas loading
        // depends on this: _loadAtlasGotTexture can create the images while their page has no
        // pixels yet.
        if (deferLoad) {
            // Registered only: the next plain request loads the file.
            mSettings[base].mNeedsReload = true;
            TextureLoadedCallbackParameters::answer(callback, resolved,
                                                    TextureLoadedCallbackParameters::kLoaded);
        } else {
            texture->loadFromFile(callback, policy);
        }
        return texture;
    }

    // This owning copy keeps the texture alive even if a callback removes it from the cache during
    // the call.
    SharedPtr<Texture> texture = cached->second;

    if (texture->getTextureType() == TT_SUBTEXTURE) {
        SharedPtr<Subtexture> sub = static_pointer_cast<Subtexture>(texture);
        // The null test must come first, since the second test goes through the parent. It is true
        // for images just made from an atlas and for those detached under memory pressure.
        if (sub->isParentNull() || !sub->getParent()->hasGLTexture()) {
            // Images load their page lazily, on the first request of any of them.
            sub->reloadParent(callback);
            // The sibling images are reloaded as well, so that they follow the same page. They get
            // empty callbacks, which keeps the caller from being answered once per image.
            for (SharedPtr<Subtexture> const& other : _subtexturesOf(sub->getParentPath()))
                if (other != sub)
                    other->reloadParent(SharedPtr<Callback>());
            return texture;
        }
        auto stored = mSettings.find(StringHelper::removeExtension(resolved));
        if (stored != mSettings.end()) {
            if (stored->second.mNeedsReload) {
                stored->second.mNeedsReload = false;
                // Copied because the calls below go back through getTexture, which may change the
                // settings table. The record found under the image's name is applied to its page,
                // so it affects all images on that page.
                TextureSettings const settings = stored->second;
                SharedPtr<Texture> page = getTexture(sub->getParentPath());
                page->setSettings(settings);
                page->reload(SharedPtr<Callback>(), FileManager::PP_TryPlatformTags);
                sub->reloadParent(callback);
                for (SharedPtr<Subtexture> const& other : _subtexturesOf(sub->getParentPath()))
                    if (other != sub)
                        other->reloadParent(SharedPtr<Callback>());
                return texture;
            }
            // Sampling changes need no file access: handing the settings to the page is enough,
            // and the request is then answered as loaded below.
            if (stored->second.mParamsChanged) {
                stored->second.mParamsChanged = false;
                TextureSettings const settings = stored->second;
                SharedPtr<Texture> page = getTexture(sub->getParentPath());
                page->setSettings(settings);
            }
        }
        TextureLoadedCallbackParameters::answer(callback, resolved, TextureLoadedCallbackParameters::kLoaded);
        return texture;
    }

    auto stored = mSettings.find(base);
    if (stored != mSettings.end()) {
        if (stored->second.mNeedsReload && !deferLoad) {
            // Cleared before the record is handed over, so the texture's own copy does not carry
            // the request. A callback that asks for this name during the reload does not start
            // another one either.
            stored->second.mNeedsReload = false;
            texture->setSettings(stored->second);
            texture->reload(callback, policy);
            return texture;
        }
        if (stored->second.mParamsChanged) {
            stored->second.mParamsChanged = false;
            // setSettings re-applies the sampling parameters.
            texture->setSettings(stored->second);
        }
    }
    TextureLoadedCallbackParameters::answer(callback, resolved, TextureLoadedCallbackParameters::kLoaded);
    return texture;
}

// Returns a copy, so changes take effect only through setTextureSettings. Asking for an unknown
// name also stores a default record, which getTexture will later use to create the texture.
TextureSettings TextureManager::getTextureSettings(std::string const& name) {
    std::string const base = StringHelper::removeExtension(name);
    auto it = mSettings.find(base);
    if (it == mSettings.end())
        it = mSettings.emplace(base, TextureSettings(6)).first;
    return it->second;
}

// Applies the settings at once to the first cached file with this base name, reloading it when
// asked. The record is stored last, with the reload flag already cleared if that reload ran, so
// the next getTexture does not repeat it. With nothing cached under the base name, the record is
// stored with its flags as given.
void TextureManager::setTextureSettings(std::string const& name, TextureSettings const& settings) {
    std::string const base = StringHelper::removeExtension(name);
    TextureSettings stored = settings;
    for (int i = 0; i < mSupportedExtensionsCount; ++i) {
        auto it = mTextures.find(base + mSupportedExtensions[i]);
        if (it == mTextures.end())
            continue;
        SharedPtr<Texture> texture = it->second;
        if (stored.mNeedsReload) {
            stored.mNeedsReload = false;
            texture->setSettings(stored);
            texture->reload(SharedPtr<Callback>(), FileManager::PP_TryPlatformTags);
        }
        texture->setSettings(stored);
        break;
    }
    mSettings[base] = stored;
}

void TextureManager::loadTextureSettings(std::string const& path) {
    FileManager::getInstancePtr()->readFile(
        path, CreateMemberCallbackPtr(*this, &TextureManager::_loadedTextureSettings), PropertyList(),
        FileManager::PP_TryPlatformTags);
}

// Runs as the file manager's read handler. The file text is released once it has been parsed, and
// each entry is then passed to setTextureSettings, which updates cached textures immediately. A
// missing or unreadable file is logged and leaves all records as they were.
void TextureManager::_loadedTextureSettings(void* data) {
    FileReadAnswer read(data, "TextureManager");
    std::unique_ptr<char[]> file(read.release());
    if (!file) {
        Logger::printf(kTag, 4, "texture settings not found (%s)\n", read.path().c_str());
        return;
    }
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = XML::loadDocMemory(file.get(), read.length(), "TextureSettings", doc);
    file.reset();
    if (!root) {
        Logger::printf(kTag, 4, "texture settings unreadable or without root TextureSettings (%s)\n",
                       read.path().c_str());
        return;
    }
    for (xmlNodePtr element : childElements(root, "Texture")) {
        std::string const name = XML::parseString(element, "name");
        if (name.empty()) {
            Logger::printf(kTag, 4, "texture settings entry without a name skipped\n");
            continue;
        }
        // Each entry starts from defaults and not from the stored record, so an attribute left out
        // of the file returns to its default when the entry replaces an older record.
        TextureSettings s(6);
        if (XML::attrExists(element, "premultiplyAlpha")) {
            bool const v = XML::parseBool(element, "premultiplyAlpha");
            if (v != s.mPremultiplyAlpha)
                s.mNeedsReload = true;
            s.mPremultiplyAlpha = v;
        }
        // Clipping, like premultiplied alpha and the colourspace, is baked into the pixels during
        // conversion, so it takes a reload to change. Filters and wrap modes below are GL
        // parameters and set mParamsChanged instead.
        if (XML::attrExists(element, "alphaClip")) {
            s.mAlphaClip = XML::parseFloat(element, "alphaClip");
            s.mNeedsReload = true;
        }
        if (XML::attrExists(element, "clipColor")) {
            s.mClipColor = XML::parseColor8bit(element, "clipColor");
            s.mNeedsReload = true;
        }
        if (XML::attrExists(element, "clipTolerance")) {
            s.mClipTolerance = XML::parseFloat(element, "clipTolerance");
            s.mNeedsReload = true;
        }
        GLenum value = 0;
        // The parser is called last in the condition, so a misspelt value leaves both the default
        // and the flag alone.
        if (XML::attrExists(element, "minFilter") &&
            readFilter(lowerAttr(element, "minFilter"), value, true)) {
            s.mMinFilter = value;
            s.mParamsChanged = true;
        }
        if (XML::attrExists(element, "magFilter") &&
            readFilter(lowerAttr(element, "magFilter"), value, false)) {
            s.mMagFilter = value;
            s.mParamsChanged = true;
        }
        if (XML::attrExists(element, "wrapU") && readWrap(lowerAttr(element, "wrapU"), value)) {
            s.mWrapU = value;
            s.mParamsChanged = true;
        }
        if (XML::attrExists(element, "wrapV") && readWrap(lowerAttr(element, "wrapV"), value)) {
            s.mWrapV = value;
            s.mParamsChanged = true;
        }
        TextureInMemoryColorspace colorspace = TIMC_RGBA8888;
        if (XML::attrExists(element, "colorspace") &&
            readColorspace(lowerAttr(element, "colorspace"), colorspace)) {
            if (colorspace != s.mColorspace)
                s.mNeedsReload = true;
            s.mColorspace = colorspace;
        }
        if (XML::attrExists(element, "alwaysInMemory"))
            s.mAlwaysInMemory = XML::parseBool(element, "alwaysInMemory");
        if (XML::attrExists(element, "uncompressedExt"))
            s.setUncompressedExt(XML::parseString(element, "uncompressedExt"));
        // A name that is not cached has nothing to refresh. Its first load takes the record as it
        // stands, so both flags would only cause extra work later.
        if (mTextures.find(name) == mTextures.end()) {
            s.mNeedsReload = false;
            s.mParamsChanged = false;
        }
        setTextureSettings(name, s);
    }
    XML::cleanupDoc(doc);
}

// An atlas already loaded is answered at once, one being read gains another waiting callback, and
// otherwise the file is read. The answer for a loaded atlas asks for its page with a plain
// getTexture, which also reads the page's pixels if they were deferred. Without a callback that
// request is not made.
void TextureManager::loadTextureAtlas(std::string const& atlasName, SharedPtr<Callback> callback) {
    auto loaded = mLoadedAtlases.find(atlasName);
    if (loaded != mLoadedAtlases.end()) {
        if (callback) {
            AtlasLoadedCallbackParameters answer;
            answer.result = AtlasLoadedCallbackParameters::kLoaded;
            answer.atlasName = atlasName;
            answer.texture = getTexture(loaded->second);
            callback->invoke(&answer);
        }
        return;
    }
    // Must be tested before the insertion below, which would make every atlas look pending and
    // stop its file from being read. Null callbacks are recorded as well, since the entry itself
    // marks the read as running.
    bool const pending = mPendingAtlasCallbacks.find(atlasName) != mPendingAtlasCallbacks.end();
    mPendingAtlasCallbacks.emplace(atlasName, callback);
    if (pending)
        return;
    PropertyList userData;
    userData.setValueForKey(kAtlasNameKey, Property(atlasName));
    FileManager::getInstancePtr()->readFile(
        atlasName, CreateMemberCallbackPtr(*this, &TextureManager::_loadedTextureAtlas), userData,
        FileManager::PP_TryPlatformTags);
}

// Ends a request, successful or not. Removing the page count along with the callbacks lets a later
// attempt start afresh. All waiting callbacks get the same answer object, one after the other.
void TextureManager::_answerAtlas(std::string const& atlasName, AtlasLoadedCallbackParameters& answer) {
    // Taken out first: a callback may request atlases again.
    std::vector<SharedPtr<Callback>> callbacks;
    auto range = mPendingAtlasCallbacks.equal_range(atlasName);
    for (auto it = range.first; it != range.second; ++it)
        callbacks.push_back(it->second);
    mPendingAtlasCallbacks.erase(range.first, range.second);
    mPendingAtlasPages.erase(atlasName);
    for (SharedPtr<Callback> const& callback : callbacks)
        if (callback)
            callback->invoke(&answer);
}

void TextureManager::_loadedTextureAtlas(void* data) {
    FileReadAnswer read(data, "TextureManager");
    std::unique_ptr<char[]> file(read.release());
    std::string atlasName;
    // The name in the user data is preferred because the waiting callbacks are filed under exactly
    // that string. The path with its platform parts stripped serves only when the name is absent.
    Property const* requested = read.userData().getValueForKey(kAtlasNameKey);
    atlasName = requested ? requested->asString()
                          : PlatformManager::getInstancePtr()->stripPlatformSpecificFilename(read.path());

    AtlasLoadedCallbackParameters failure;
    failure.atlasName = atlasName;
    if (!file) {
        Logger::printf(kTag, 4, "atlas not found (%s)\n", atlasName.c_str());
        failure.result = AtlasLoadedCallbackParameters::kNotRead;
        _answerAtlas(atlasName, failure);
        return;
    }
    xmlDocPtr doc = nullptr;
    xmlNodePtr root = XML::loadDocMemory(file.get(), read.length(), "ImageList", doc);
    file.reset();
    if (!root) {
        Logger::printf(kTag, 4, "atlas unreadable or without root ImageList (%s)\n", atlasName.c_str());
        failure.result = AtlasLoadedCallbackParameters::kMalformed;
        _answerAtlas(atlasName, failure);
        return;
    }
    // A refusal happens before any page is registered, so it has to be answered here. On success
    // the last page to finish gives the answer, from _loadAtlasGotTexture.
    if (!_loadImageList(doc, root, atlasName)) {
        failure.result = AtlasLoadedCallbackParameters::kMalformed;
        _answerAtlas(atlasName, failure);
    }
    XML::cleanupDoc(doc);
}

// Accepts two layouts: a root with its own imgSize is the single page, otherwise each Page child
// is one. All pages are checked before any state changes, so a bad second page cannot leave the
// first one half registered.
bool TextureManager::_loadImageList(xmlDocPtr doc, xmlNodePtr root, std::string const& atlasName) {
    std::vector<xmlNodePtr> pages;
    if (XML::attrExists(root, "imgSize"))
        pages.push_back(root);
    else
        pages = childElements(root, "Page");
    if (pages.empty()) {
        Logger::printf(kTag, 4, "atlas without imgSize or Page elements refused (%s)\n", atlasName.c_str());
        return false;
    }
    for (xmlNodePtr page : pages) {
        if (!usablePageSize(page)) {
            Logger::printf(kTag, 4, "atlas page without a positive imgSize refused (%s)\n",
                           atlasName.c_str());
            return false;
        }
        if (!XML::attrExists(page, "file") || XML::parseString(page, "file").empty()) {
            Logger::printf(kTag, 4, "atlas page without a file refused (%s)\n", atlasName.c_str());
            return false;
        }
    }
    // Set before the first page starts, because each page reports back inside its own call. With
    // three pages the count goes 3, 2, 1, and the third report finds 1 and answers the atlas.
    mPendingAtlasPages[atlasName] = unsigned(pages.size());
    for (xmlNodePtr page : pages)
        _loadImageListDetails(doc, page, atlasName);
    return true;
}

void TextureManager::_loadImageListDetails(xmlDocPtr, xmlNodePtr page, std::string const& atlasName) {
    Vector2 const imgSize = XML::parseVector2(page, "imgSize");
    std::string pageBase;
    std::string const pageName = _resolveName(XML::parseString(page, "file"), pageBase);
    std::string const basePath = XML::parseString(page, "textureBasePath");
    float const drawScale = XML::attrExists(page, "drawScale") ? XML::parseFloat(page, "drawScale") : 1.0f;

    // The texture callback reports only a page name, so this entry is how _loadAtlasGotTexture
    // finds the atlas again.
    mPageAtlas[pageName] = atlasName;

    std::vector<SubTexInfo> infos;
    for (xmlNodePtr image : childElements(page, "Image")) {
        // An image without a name could be asked for by no one, and would stand in the
        // cache under the base path alone.
        if (!XML::attrExists(image, "name") || XML::parseString(image, "name").empty()) {
            Logger::printf(kTag, 4, "atlas image without a name skipped (%s)\n", atlasName.c_str());
            continue;
        }
        Rect const rect = XML::parseRect(image, "rect");
        float const x = rect.mPosition.x, y = rect.mPosition.y, w = rect.mSize.x, h = rect.mSize.y;
        SubTexInfo info;
        info.name = basePath + XML::parseString(image, "name");
        // drawScale changes the size on screen but not the texture coordinates. On a 256 by 128
        // page, a 32 by 16 rect at (64, 32) with scale 2 gives a size of 64 by 32 and coordinates
        // from (0.25, 0.25) to (0.375, 0.375).
        info.data.width = nonNegative(w * drawScale);
        info.data.height = nonNegative(h * drawScale);
        info.data.minUV = Vector2(x / imgSize.x, y / imgSize.y);
        info.data.maxUV = Vector2((x + w) / imgSize.x, (y + h) / imgSize.y);
        info.data.offset = XML::parseVector2(image, "offset");
        info.data.flags = Texture::TF_HAS_OFFSET;
        infos.push_back(info);
    }
    // Must be stored before the page is requested, since the handler that consumes it runs inside
    // that request.
    mSubTexInfos[pageName] = infos;

    // A page named like an image already cached would be answered with that image's own
    // page, so the atlas would wait for this one for ever: the page counts as one without
    // images.
    auto cached = mTextures.find(pageName);
    if (cached != mTextures.end() && cached->second->getTextureType() == TT_SUBTEXTURE) {
        Logger::printf(kTag, 4, "atlas page %s is the name of an image; its images are skipped (%s)\n",
                       pageName.c_str(), atlasName.c_str());
        // With its images dropped, the page takes the handler's branch for pages without images,
        // yet is still counted. The handler is called directly because no texture request is made
        // for this page.
        mSubTexInfos.erase(pageName);
        TextureLoadedCallbackParameters skipped;
        skipped.name = pageName;
        skipped.result = TextureLoadedCallbackParameters::kFailed;
        _loadAtlasGotTexture(&skipped);
        return;
    }
    // Deferred, so parsing an atlas reads no page images. The pixels follow when an image is first
    // requested or the page itself is requested plainly.
    getTexture(pageName, CreateMemberCallbackPtr(*this, &TextureManager::_loadAtlasGotTexture),
               FileManager::PP_TryPlatformTags, true);
}

// Called once for each page, it turns the stored image data into cached images, then counts the
// page off. The atlas is answered by the page that finds no others outstanding.
void TextureManager::_loadAtlasGotTexture(void* data) {
    auto* loaded = static_cast<TextureLoadedCallbackParameters*>(data);
    std::string const page = loaded->name;

    AtlasLoadedCallbackParameters answer;
    answer.result = AtlasLoadedCallbackParameters::kLoaded;
    auto atlas = mPageAtlas.find(page);
    answer.atlasName = atlas != mPageAtlas.end() ? atlas->second : std::string();

    auto infos = mSubTexInfos.find(page);
    if (infos == mSubTexInfos.end()) {
        answer.result = AtlasLoadedCallbackParameters::kNoImages;
    } else if (infos->second.empty()) {
        answer.result = AtlasLoadedCallbackParameters::kNoImages;
        mSubTexInfos.erase(infos);
    } else {
        // Deferred again: a plain request would see the reload flag set at registration and read
        // the file now.
        SharedPtr<Texture> pageTexture =
            getTexture(page, SharedPtr<Callback>(), FileManager::PP_TryPlatformTags, true);
        for (SubTexInfo const& info : infos->second) {
            if (mTextures.find(info.name) != mTextures.end())
                continue; // an image already cached keeps its texture
            SharedPtr<Subtexture> sub = createSubtexture(info.name, pageTexture, info.data);
            // Detached straight away, so the first request for the image takes the path in
            // getTexture that loads the page. It also keeps unused images from holding their page
            // in memory.
            sub->_detachParent();
            mTextures[info.name] = sub;
        }
        answer.texture = pageTexture;
        mSubTexInfos.erase(infos);
        mLoadedAtlases[answer.atlasName] = page;
    }

    auto count = mPendingAtlasPages.find(answer.atlasName);
    // While other pages remain, this one is only counted off. A count of 1 means that this page is
    // the last, and _answerAtlas then removes the entry.
    if (count != mPendingAtlasPages.end() && count->second > 1) {
        --count->second;
        return;
    }
    _answerAtlas(answer.atlasName, answer);
}

// The name is stripped first because loaded atlases are filed under their plain names. Unloading
// must come before loading, which would otherwise answer from the table of loaded atlases without
// reading the file.
void TextureManager::reloadTextureAtlas(std::string const& atlasName, SharedPtr<Callback> callback) {
    std::string const name = PlatformManager::getInstancePtr()->stripPlatformSpecificFilename(atlasName);
    unloadTextureAtlas(name);
    loadTextureAtlas(name, callback);
}

// Removes the page and the images whose parent path names it. Only the cache lets go: textures
// still held elsewhere live on, but later requests will not find them.
void TextureManager::_unloadTextureAndSubTextures(std::string const& page) {
    for (auto it = mTextures.begin(); it != mTextures.end();) {
        bool remove = it->first == page;
        if (!remove && it->second->getTextureType() == TT_SUBTEXTURE)
            remove = static_pointer_cast<Subtexture>(it->second)->getParentPath() == page;
        if (remove)
            it = mTextures.erase(it);
        else
            ++it;
    }
}

bool TextureManager::unloadTextureAtlas(std::string const& atlasName) {
    auto it = mLoadedAtlases.find(atlasName);
    if (it == mLoadedAtlases.end())
        return false;
    // Copied because the string belongs to the table entry erased on the next line.
    std::string const page = it->second;
    mLoadedAtlases.erase(it);
    _unloadTextureAndSubTextures(page);
    return true;
}

void TextureManager::unloadAllTextureAtlases() {
    std::map<std::string, std::string> atlases;
    // The table is emptied before the textures are removed, and the local copy supplies the page
    // names.
    atlases.swap(mLoadedAtlases);
    for (auto const& atlas : atlases)
        _unloadTextureAndSubTextures(atlas.second);
}

void TextureManager::unloadAllEpisodeTextureAtlases(std::string const& text) {
    for (auto it = mLoadedAtlases.begin(); it != mLoadedAtlases.end();) {
        if (!StringHelper::stringContains(it->first, text)) {
            ++it;
            continue;
        }
        std::string const page = it->second;
        // Callbacks still waiting under this name are dropped without an answer. This has to come
        // before the entry is erased, because the key belongs to it.
        mPendingAtlasCallbacks.erase(it->first);
        it = mLoadedAtlases.erase(it);
        _unloadTextureAndSubTextures(page);
    }
}

// Drops only the cache entry. The settings record stays and shapes the texture when it is next
// requested, and images cut from a removed page stay cached.
void TextureManager::clearTexture(std::string const& name) {
    std::string base;
    mTextures.erase(_resolveName(name, base));
}

// Settings are kept, so textures requested afterwards are created with them. Atlas callbacks still
// waiting are discarded unanswered.
void TextureManager::clearCache() {
    mTextures.clear();
    mLoadedAtlases.clear();
    mPendingAtlasCallbacks.clear();
    mPendingAtlasPages.clear();
}

void TextureManager::reloadTextureFromDisk(std::string const& name, SharedPtr<Callback> callback) {
    std::string base;
    std::string const resolved = _resolveName(name, base);
    auto cached = mTextures.find(resolved);
    if (cached != mTextures.end() && cached->second->getTextureType() == TT_SUBTEXTURE) {
        static_pointer_cast<Subtexture>(cached->second)->reloadParent(callback);
        return;
    }
    // A new object replaces the cached one, so code holding the old texture keeps the old one. It
    // is registered before loading because the callback runs inside the load and may ask for the
    // same name.
    SharedPtr<Texture2D> texture = createTexture2D(resolved);
    mTextures[resolved] = texture;
    texture->loadFromFile(callback, FileManager::PP_TryPlatformTags);
}

void TextureManager::invalidateTextures() {
    for (auto& entry : mTextures)
        entry.second->invalidate();
    if (mErrorTexture)
        mErrorTexture->invalidate();
    // Restarts the walk of reloadNextInvalidTexture, which would otherwise skip the entries it had
    // already passed.
    mReloadCursor = 0;
    GraphicsGL::invalidateTextures();
}

// Images are left out because they draw from their page's GL texture, and the page is counted
// itself.
int TextureManager::countInvalidateTextures() const {
    int count = 0;
    for (auto const& entry : mTextures)
        if (entry.second->getTextureType() != TT_SUBTEXTURE && !entry.second->hasGLTexture())
            ++count;
    return count;
}

// Reloads at most one texture per call, so the caller repeats it until it returns false. Each call
// searches forward from the cursor but moves the cursor by one only: with entry 3 invalid, the
// first call starts at 0, reloads entry 3 and leaves the cursor at 1. A texture that stays invalid
// is retried for a while, but the cursor reaches the end of the cache and stops the walk.
bool TextureManager::reloadNextInvalidTexture() {
    Logger::printf(kTag, 1, "Validating texture: %i", mReloadCursor);
    _restoreErrorTexture();
    if (mReloadCursor >= int(mTextures.size()))
        return false;
    int const start = mReloadCursor++;
    auto it = mTextures.begin();
    std::advance(it, start);
    for (; it != mTextures.end(); ++it) {
        if (it->second->getTextureType() == TT_SUBTEXTURE || it->second->hasGLTexture())
            continue;
        Logger::printf(kTag, 1, "Getting texture!");
        Logger::printf(kTag, 1, "Reloading texture: %s", it->first.c_str());
        SharedPtr<Texture> texture = it->second;
        texture->reload(SharedPtr<Callback>(), FileManager::PP_TryPlatformTags);
        Logger::printf(kTag, 1, "Leaving reloadNextInvalidTexture");
        return true;
    }
    Logger::printf(kTag, 1, "Leaving reloadNextInvalidTexture");
    return false;
}

// The images are gathered first, so the cache can change during the reloads without upsetting the
// loop.
void TextureManager::reloadSubTextures() {
    std::vector<SharedPtr<Subtexture>> subs;
    for (auto const& entry : mTextures)
        if (entry.second->getTextureType() == TT_SUBTEXTURE)
            subs.push_back(static_pointer_cast<Subtexture>(entry.second));
    for (SharedPtr<Subtexture> const& sub : subs)
        sub->reloadParent(SharedPtr<Callback>());
}

// The error texture comes first, since failed loads borrow its GL texture. Images are attached to
// their pages again at the end, when the pages have been reloaded.
void TextureManager::reloadTextures() {
    _restoreErrorTexture();
    std::vector<SharedPtr<Texture>> textures;
    for (auto const& entry : mTextures)
        textures.push_back(entry.second);
    for (SharedPtr<Texture> const& texture : textures)
        texture->reload(SharedPtr<Callback>(), FileManager::PP_TryPlatformTags);
    reloadSubTextures();
}

// A count of 1 means that only the cache holds the image. Detaching it gives up its hold on the
// page, while images in use elsewhere keep theirs.
void TextureManager::_clearSubtextureParents() {
    for (auto& entry : mTextures) {
        if (entry.second->getTextureType() != TT_SUBTEXTURE || entry.second.getCount() != 1)
            continue;
        static_cast<Subtexture*>(entry.second.get())->_detachParent();
    }
}

// Removes whole textures held by the cache alone. A page with an attached image has a higher count
// and stays, and images themselves are not removed here. force also removes textures marked as
// always in memory.
void TextureManager::_removeUnusedTextures(bool force) {
    for (auto it = mTextures.begin(); it != mTextures.end();) {
        Texture const& texture = *it->second;
        bool const unused = texture.getTextureType() != TT_SUBTEXTURE && it->second.getCount() == 1;
        if (unused && (force || !texture.getSettings().mAlwaysInMemory))
            it = mTextures.erase(it);
        else
            ++it;
    }
}

void TextureManager::memoryWarning(bool force) {
    if (mIgnoreMemoryWarnings)
        return;
    std::printf("Memory Warning (%d) cache count: %ld\n", int(force), long(mTextures.size()));
    // Must run before the removal: a page still held by idle images would count as used and stay
    // in the cache.
    _clearSubtextureParents();
    _removeUnusedTextures(force);
    GraphicsGL::invalidateTextures();
    std::printf("Cache count after warning: %ld\n", long(mTextures.size()));
}

// Unlike memoryWarning, this removes matching textures even while they are in use elsewhere.
// Holders keep their object, but the next request for the name creates another. Textures marked as
// always in memory stay.
void TextureManager::optimize(std::string const& text) {
    if (text.empty())
        return;
    _clearSubtextureParents();
    for (auto it = mTextures.begin(); it != mTextures.end();) {
        Texture const& texture = *it->second;
        if (StringHelper::stringContains(texture.getFileName(), text) &&
            !texture.getSettings().mAlwaysInMemory)
            it = mTextures.erase(it);
        else
            ++it;
    }
}

// Adds up the entries of mTextures; mErrorTexture is a separate member and is not added here.
unsigned TextureManager::getMemory() const {
    unsigned sum = 0;
    for (auto const& entry : mTextures)
        sum += entry.second->getMemoryInBytes();
    Logger::printf(kTag, 1, "===============[ Texture Memory ]=============================\n");
    Logger::printf(kTag, 1, " TOTAL TEXTURE MEMORY: %d : %x\n", int(sum), sum);
    Logger::printf(kTag, 1, "===============[ End of Texture Memory ]======================\n");
    return sum;
}

void TextureManager::dumpTextures() const {
    Logger::printf(kTag, 1, "===============[ Texture Dump ]=============================\n");
    for (auto const& entry : mTextures)
        Logger::printf(kTag, 1, "%10u   %s\n", entry.second->getTextureName(),
                       entry.second->getFileName().c_str());
    Logger::printf(kTag, 1, "===============[ End of Texture Dump ]======================\n");
}

// Returns the first match in cache order, or an empty string. Textures that failed to load share
// the error texture's GL name, so for that name the result is just the first of them.
std::string TextureManager::getTextureFileName(unsigned glName) const {
    for (auto const& entry : mTextures)
        if (entry.second->getTextureName() == glName)
            return entry.second->getFileName();
    return std::string();
}

} // namespace Vostrel
