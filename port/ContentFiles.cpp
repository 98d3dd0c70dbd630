/*
 * Turns rooted content paths into paths relative to the working folder, and reloads both text
 * tables for the current language.
 */
#include "port/ContentFiles.h"

#include "Vostrel/core/TextManager.h"

#include <vector>

namespace Port {

std::string contentFile(std::string const& path) {
    // "/Tumbel/Data/tobbs.db" becomes "./Tumbel/Data/tobbs.db"; relative and empty paths stay
    // unchanged.
    return !path.empty() && path[0] == '/' ? "." + path : path;
}

} // namespace Port

void loadLocalizationScript() {
    using Vostrel::TextManager;
    std::vector<Vostrel::Language> const current{TextManager::mCurrentLanguage};
    TextManager::clearAllLanguageStrings();
    TextManager::loadScriptFromTSV(Port::kStringTable, current);
    TextManager::clearAllSubtitleStrings();
    TextManager::loadSubtitlesFromTSV(Port::kSubtitleTable, current);
}
