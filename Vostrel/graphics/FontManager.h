// The registry of fonts by name ("normal", "outlined", "outlined-huge-numbers").
// Registering a font loads its file and then its page textures through the
// texture manager. Main thread only.
#pragma once

#include "Vostrel/graphics/BitmapFont.h"

#include <map>
#include <string>
#include <vector>

namespace Vostrel {

class FontManager {
public:
    // Created on first use and kept for the whole run.
    static FontManager* getInstancePtr();

    // The folder put in front of the page file names of the font files.
    void setImageBasePath(std::string const& path) { mImageBasePath = path; }
    std::string const& getImageBasePath() const { return mImageBasePath; }

    // Creates a font, registers it under name and loads it from file. A font
    // registered earlier under the same name stays alive (callers may still hold
    // it) until removeAllFonts.
    void addFont(std::string const& name, std::string const& file);
    // The font, or null.
    BitmapFont* getFont(std::string const& name) const;
    // Deletes every font and empties the registry.
    void removeAllFonts();

private:
    FontManager() {}
    ~FontManager() {}
    void _fontLoaded(void* data);
    void _pageLoaded(void* data);

    std::string mImageBasePath;
    std::map<std::string, BitmapFont*> mFonts;
    std::vector<BitmapFont*> mReplacedFonts;
    int mPageResult = 1;
};

} // namespace Vostrel
