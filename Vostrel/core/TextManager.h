#pragma once

#include "Vostrel/core/Language.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace Vostrel {

// Every localised text: a string table and a subtitle table per language, read
// from tab-separated files, and the current language. All static.
class TextManager {
public:
    struct SubtitleInfo {
        std::string mText;
        std::string mSpeaker;
        SubtitleInfo() {}
        SubtitleInfo(std::string text, std::string speaker)
            : mText(std::move(text)), mSpeaker(std::move(speaker)) {}
    };

    typedef std::map<std::string, std::string> StringMap;
    typedef std::map<std::string, SubtitleInfo> SubtitleMap;

    static std::map<Language, StringMap> mDictionary;
    static std::map<Language, SubtitleMap> mSubtitles;
    static Language mCurrentLanguage;
    static std::vector<Language> mLanguagesToLoad;

    // Read through the file manager (platform variants tried); answered inside the
    // call. An empty language list loads every column; a list of one language also
    // makes it the current language.
    static void loadScriptFromTSV(std::string const& path, std::vector<Language> const& languages);
    static void loadSubtitlesFromTSV(std::string const& path, std::vector<Language> const& languages);
    static void loadedScriptFile(void* data);
    static void loadedSubtitleFile(void* data);

    static void clearAll();
    static void clearAllLanguageStrings();
    static void clearAllSubtitleStrings();

    // The text of a key. An empty key gives ""; a language without a table gives
    // key + "*L*"; a key missing from the table key + "*S*".
    static std::string getString(std::string key);
    static std::string getString(std::string key, Language language);
    static bool stringExists(std::string key);
    static bool stringExists(std::string key, Language language);
    static SubtitleInfo getSubtitle(std::string key);
    static SubtitleInfo getSubtitle(std::string key, Language language);
    static bool subtitleExists(std::string key);
    static bool subtitleExists(std::string key, Language language);
    static StringMap* getLanguageMap(Language language);
    static SubtitleMap* getSubtitleMap(Language language);
    static void getAvailableLanguages(std::vector<Language>& out);
    static void getAvailableLanguagesAsStrings(std::vector<std::string>& out);
    static bool containsLanguage(std::vector<Language> const& languages, Language const& language);

    static std::string languageToString(Language language);
    // True and the language for a known column heading (case ignored); false with
    // out = UNKNOWN_LANGUAGE otherwise.
    static bool stringToLanguage(std::string const& heading, Language& out);
    static std::string getISOCodeForLanguage(Language language);
    static std::string getISOCodeForCurrentLanguage();
    static std::string getISOLanguageCountryCodeForLanguage(Language language);
    static std::string getISOLanguageCountryCodeForCurrentLanguage();
    static Language CountryInfoToLanguage(std::string const& code);

    // Parses a whole table held in memory into the tables (the read callbacks use
    // it; so does the fuzz target). Does not free or empty anything.
    static void _parseTable(char const* data, size_t length, bool subtitles);
};

} // namespace Vostrel
