// Feeds arbitrary bytes to the text-table reader, as a string table and as a
// subtitle table, with and without a language filter.
#include "Vostrel/core/TextManager.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    using Vostrel::TextManager;
    char const* text = reinterpret_cast<char const*>(data);

    TextManager::mLanguagesToLoad.clear();
    TextManager::_parseTable(text, size, false);
    TextManager::_parseTable(text, size, true);

    TextManager::mLanguagesToLoad = {Vostrel::FRENCH_NTSC};
    TextManager::_parseTable(text, size, false);
    TextManager::_parseTable(text, size, true);

    TextManager::getString("HELLO");
    TextManager::getSubtitle("HELLO");
    TextManager::clearAllLanguageStrings();
    TextManager::clearAllSubtitleStrings();
    TextManager::mLanguagesToLoad.clear();
    TextManager::mCurrentLanguage = Vostrel::ENGLISH_NTSC;
    return 0;
}
