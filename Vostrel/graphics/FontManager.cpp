/*
 * Keeps fonts by name and supplies their page textures. addFont registers a font and starts its
 * load; when the load reports back, _fontLoaded requests one texture per page file name, in order.
 * _pageLoaded passes the outcome of each request back through mPageResult, a single shared field
 * that is valid for one request at a time. The manager owns the registered fonts as well as the
 * replaced ones, and frees both in removeAllFonts.
 */
#include "Vostrel/graphics/FontManager.h"

#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"
#include "Vostrel/graphics/Texture.h"
#include "Vostrel/graphics/Texture2D.h"
#include "Vostrel/graphics/TextureManager.h"

namespace Vostrel {

namespace {

char const* const kTag = "Vostrel";

// Page names come from content: they must stay inside the image folder.
bool isConfinedName(std::string const& name) {
    return !name.empty() && name[0] != '/' && name[0] != '\\' && !StringHelper::climbsOut(name, "/\\");
}

} // namespace

FontManager* FontManager::getInstancePtr() {
    static FontManager* instance = new FontManager();
    return instance;
}

void FontManager::addFont(std::string const& name, std::string const& file) {
    BitmapFont* font = new BitmapFont();
    auto it = mFonts.find(name);
    if (it != mFonts.end()) {
        mReplacedFonts.push_back(it->second);
        it->second = font;
    } else {
        mFonts[name] = font;
    }
    // The font is already in the map at this point, so getFont can return one whose load is
    // unfinished or has failed; a non-null pointer does not mean that the font is ready.
    font->load(file, CreateMemberCallbackPtr(*this, &FontManager::_fontLoaded));
}

BitmapFont* FontManager::getFont(std::string const& name) const {
    auto it = mFonts.find(name);
    return it == mFonts.end() ? nullptr : it->second;
}

// Pointers obtained earlier from getFont dangle after this, including those to replaced fonts.
void FontManager::removeAllFonts() {
    for (auto& entry : mFonts) {
        delete entry.second;
    }
    mFonts.clear();
    for (BitmapFont* font : mReplacedFonts) {
        delete font;
    }
    mReplacedFonts.clear();
}

void FontManager::_pageLoaded(void* data) {
    TextureLoadedCallbackParameters* p = static_cast<TextureLoadedCallbackParameters*>(data);
    // Only failures are recorded, so the requester has to preset mPageResult to kLoaded.
    if (p && p->result != TextureLoadedCallbackParameters::kLoaded) {
        mPageResult = p->result;
    }
}

void FontManager::_fontLoaded(void* data) {
    BitmapFont::FontLoadedCallbackParameters* p =
        static_cast<BitmapFont::FontLoadedCallbackParameters*>(data);
    if (!p || !p->font || p->result != BitmapFont::FontLoadedCallbackParameters::kLoaded) {
        return;
    }
    BitmapFont* font = p->font;
    SharedPtr<Callback> pageCallback = CreateMemberCallbackPtr(*this, &FontManager::_pageLoaded);
    // Each pass adds exactly one texture, whatever happens, so that textures stay in step with
    // page numbers: for the pages a.png, /b.png and c.png the second gets the error texture and
    // the third still gets its own.
    for (size_t i = 0; i < font->getNumTextureFilenames(); ++i) {
        std::string file = font->getTextureFilename(int(i));
        // A page that cannot be used draws as the error texture: the font's other pages
        // (and its measuring) still serve, and the broken glyphs show where they are.
        if (!isConfinedName(file)) {
            Logger::printf(kTag, 4,
                           "FontManager: font '%s' names the page '%s' outside its folder; not loaded, its "
                           "glyphs show the error texture\n",
                           font->getName().c_str(), file.c_str());
            font->_addPageTexture(TextureManager::getManager()->getErrorTexture());
            continue;
        }
        // Reset for each page; otherwise one failed page would make the later ones count as failed
        // too. The value is read right after getTexture, so only a result reported within that
        // call counts.
        mPageResult = TextureLoadedCallbackParameters::kLoaded;
        SharedPtr<Texture> page = TextureManager::getManager()->getTexture(
            mImageBasePath + file, pageCallback, FileManager::PP_TryPlatformTags, false);
        // A missing page shows the error texture, an undecodable one has no GL texture.
        if (!page || mPageResult != TextureLoadedCallbackParameters::kLoaded ||
            page->getFileName() == Texture2D::ERROR_TEXTURE_FILE_NAME || !page->hasGLTexture()) {
            Logger::printf(kTag, 4,
                           "FontManager: font '%s': page '%s' could not be loaded; its glyphs show the error "
                           "texture\n",
                           font->getName().c_str(), file.c_str());
            font->_addPageTexture(TextureManager::getManager()->getErrorTexture());
            continue;
        }
        font->_addPageTexture(page);
    }
}

} // namespace Vostrel
