/*
 * Loads tab-separated text tables and answers lookups of strings and subtitles by key and
 * language. A load stores the wanted languages, asks the file manager for the file and gets the
 * bytes back in a callback, which hands them to _parseTable. The parser gives every header column
 * a role and then files each cell under its language and the current row's key. All of this runs
 * on static state shared by the whole program, so loads must not overlap. Lookups without a
 * language use mCurrentLanguage, which a load of a single language also changes.
 */
#include "Vostrel/core/TextManager.h"

#include "Vostrel/core/Callback.h"
#include "Vostrel/core/FileManager.h"
#include "Vostrel/core/FileReadAnswer.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/StringHelper.h"

#include <algorithm>

namespace Vostrel {

std::map<Language, TextManager::StringMap> TextManager::mDictionary;
std::map<Language, TextManager::SubtitleMap> TextManager::mSubtitles;
Language TextManager::mCurrentLanguage = ENGLISH_NTSC;
std::vector<Language> TextManager::mLanguagesToLoad;

namespace {

struct LanguageRow {
    char const* name;
    char const* iso;
    char const* isoCountry;
    std::vector<char const*> headings;
};

// The position of a row is the numeric value of its Language, both in _row and in
// stringToLanguage, so rows must stay in the order of the enum. Headings are written in lower case
// because they are compared with a lowered heading. The last row has none, so no heading can match
// it. Being local to the function, the table is built on first use.
std::vector<LanguageRow> const& _languageRows() {
    static std::vector<LanguageRow> const rows = {
        {"ENGLISH_NTSC", "en", "en_US", {"text_string", "dialogue", "english_ntsc", "english"}},
        {"ENGLISH_PAL", "en", "en_US", {"english_pal"}},
        {"FRENCH_NTSC", "fr", "fr_FR", {"french_ntsc", "french"}},
        {"FRENCH_PAL", "fr", "fr_FR", {"french_pal"}},
        {"ITALIAN", "it", "it_IT", {"italian"}},
        {"GERMAN", "de", "de_DE", {"german"}},
        {"SPANISH_NTSC", "es", "es_ES", {"spanish_ntsc", "spanish"}},
        {"AMERICAN", "en", "en_US", {"american"}},
        {"JAPANESE", "ja", "ja_JP", {"japanese"}},
        {"KOREAN", "ko", "ko_KR", {"korean"}},
        {"CHINESE - SIMPLIFIED", "zh-Hans", "zh_CN", {"chinesesimple", "chinese - simplified"}},
        {"CHINESE - TRADITIONAL", "zh-Hant", "zh_TW", {"chinesetraditional", "chinese - traditional"}},
        {"RUSSIAN", "ru", "ru_RU", {"russian"}},
        {"PORTUGUESE_BRAZILIAN", "pt", "pt_BR", {"brazilianportuguese", "portuguese_brazilian"}},
        {"UNKNOWN LANGUAGE", "en", "en-US", {}},
    };
    return rows;
}

LanguageRow const& _row(Language language) {
    int value = static_cast<int>(language);
    // A value outside the table is shown as the unknown language instead of indexing past the
    // rows. This relies on UNKNOWN_LANGUAGE being the index of the last row.
    if (value < 0 || value > UNKNOWN_LANGUAGE) {
        value = UNKNOWN_LANGUAGE;
    }
    return _languageRows()[static_cast<size_t>(value)];
}

// Column roles of a table: the key column, the speaker column, or a language.
int const kKeyColumn = -1;
// Both special roles are negative so that they cannot collide with a Language value; a role of 0
// or more is a language.
int const kSpeakerColumn = -2;

void _loadTable(std::string const& path, std::vector<Language> const& languages,
                Callback::FunctionPtr reader) {
    // The list must be set before the read starts, because the callback runs inside readFile and
    // the parser takes its languages from here.
    TextManager::mLanguagesToLoad = languages;
    FileManager::getInstancePtr()->readFile(path, CreateCallbackPtr(reader), PropertyList(),
                                            FileManager::PP_TryPlatformTags);
}

// The file being parsed, for the parser's error lines.
std::string sTablePath;

// Problems of a table's rows: the first few are logged with their lines, the rest counted.
struct TableProblems {
    int count = 0;
    void report(int line, char const* what) {
        // With 7 problems, five are logged here as they occur and the destructor reports "2 more
        // problems".
        if (++count <= 5) {
            Logger::printf("Vostrel", 4, "text table %s: line %d: %s\n", sTablePath.c_str(), line, what);
        }
    }
    // Runs when _parseTable returns, while sTablePath still holds the name: _loaded clears it only
    // afterwards.
    ~TableProblems() {
        if (count > 5) {
            Logger::printf("Vostrel", 4, "text table %s: %d more problems\n", sTablePath.c_str(), count - 5);
        }
    }
};

void _loaded(void* data, bool subtitles) {
    FileReadAnswer read(data, "TextManager");
    if (!read.isRead()) {
        Logger::printf("Vostrel", 4, "text table not found: %s\n", read.path().c_str());
        return;
    }
    // The file that was opened may be a platform variant of the one asked for, so log lines prefer
    // its actual path.
    sTablePath = read.actualPath().empty() ? read.path() : read.actualPath();
    TextManager::_parseTable(read.data(), read.length(), subtitles);
    sTablePath.clear();
    // An empty list means every language, so a later direct call of _parseTable is not limited by
    // this load's choice.
    TextManager::mLanguagesToLoad.clear();
}

} // namespace

void TextManager::loadScriptFromTSV(std::string const& path, std::vector<Language> const& languages) {
    _loadTable(path, languages, &TextManager::loadedScriptFile);
}

void TextManager::loadSubtitlesFromTSV(std::string const& path, std::vector<Language> const& languages) {
    _loadTable(path, languages, &TextManager::loadedSubtitleFile);
}

void TextManager::loadedScriptFile(void* data) {
    _loaded(data, false);
}

void TextManager::loadedSubtitleFile(void* data) {
    _loaded(data, true);
}

// Works in two passes: the header line fixes the number and the roles of the columns, then the
// rest is read as one stream of cells, each ended by a TAB. Line ends do not end a cell, so a text
// may span lines, and every row needs a TAB after its last cell too. New entries join those of
// earlier loads.
void TextManager::_parseTable(char const* data, size_t length, bool subtitles) {
    if (!data) {
        return;
    }
    size_t headerEnd = 0;
    // The length bounds the scan, so the data needs no terminating NUL.
    while (headerEnd < length && data[headerEnd] != '\n' && data[headerEnd] != '\r') {
        ++headerEnd;
    }
    if (headerEnd >= length) {
        Logger::printf("Vostrel", 4, "text table %s has no line after its header; nothing loaded\n",
                       sTablePath.c_str());
        return;
    }
    std::string header(data, headerEnd);
    // A byte-order mark counts only at the very start of the file.
    if (header.size() >= 3 && static_cast<unsigned char>(header[0]) == 0xEF &&
        static_cast<unsigned char>(header[1]) == 0xBB && static_cast<unsigned char>(header[2]) == 0xBF) {
        header.erase(0, 3);
    }
    header = StringHelper::cleanLineEnding(header);
    // A TAB at the end of the header adds no heading, so "key", TAB, "english", TAB gives two
    // columns, matching rows that end in a TAB.
    std::vector<std::string> headings = StringHelper::split(header, '\t');
    if (headings.size() < 2) {
        Logger::printf("Vostrel", 4, "text table %s: line 1: the header names no language column; nothing loaded\n",
                       sTablePath.c_str());
        return;
    }

    // Column 0 keeps the key role whatever its heading says; the loop below starts at 1.
    std::vector<int> roles(headings.size(), kKeyColumn);
    Logger::printf("Vostrel", 1, "===PARSED COLUMNS===\n");
    for (size_t i = 1; i < headings.size(); ++i) {
        Language language = UNKNOWN_LANGUAGE;
        bool known = stringToLanguage(headings[i], language);
        // A speaker column is recognised only in subtitle tables. Any other unknown heading gets
        // the role UNKNOWN_LANGUAGE, and its texts are stored under that when all languages are
        // wanted.
        if (!known && subtitles && StringHelper::toLower(headings[i]) == "character_name") {
            roles[i] = kSpeakerColumn;
            continue;
        }
        roles[i] = static_cast<int>(language);
        Logger::printf("Vostrel", 1, "column [%d] is %s\n", static_cast<int>(i),
                       languageToString(language).c_str());
    }
    Logger::printf("Vostrel", 1, "====================\n");

    // Happens before the columns are checked, so the language becomes current even if this table
    // has no column for it.
    if (mLanguagesToLoad.size() == 1) {
        mCurrentLanguage = mLanguagesToLoad[0];
    }
    bool wanted = mLanguagesToLoad.empty();
    for (int role : roles) {
        wanted = wanted || (role >= 0 && containsLanguage(mLanguagesToLoad, static_cast<Language>(role)));
    }
    // Reading mLanguagesToLoad[0] is valid here because an empty list would have set wanted. The
    // rows are still walked after this, which reports their problems but stores nothing.
    if (!wanted) {
        Logger::printf("Vostrel", 4, "text table %s: line 1: the header has no column for %s; no text of it loaded\n",
                       sTablePath.c_str(), languageToString(mLanguagesToLoad[0]).c_str());
    }

    // Rows are read as the format says, whatever their lines; a row that does not start
    // at the start of a line (a TAB missing or extra before it) shifts what follows, and
    // is reported with its line.
    TableProblems problems;
    int line = data[headerEnd] == '\n' ? 2 : 1;
    bool firstRow = true;
    std::string key;
    std::string speaker;
    std::string cell;
    size_t column = 0;
    for (size_t i = headerEnd + 1; i < length; ++i) {
        char c = data[i];
        if (c == '\n') {
            ++line;
        }
        // Dropping every '\r' gives files with "\r\n" line ends the same cells as files with '\n'.
        if (c == '\r') {
            continue;
        }
        if (c != '\t') {
            cell += c;
            continue;
        }
        // The line end after a row's last TAB falls into the next cell, so a key in its right
        // place begins with '\n'. It must be tested before the next lines strip it: "\nk2" is
        // noted as being at a line start, then becomes "k2". Line breaks within a text stay.
        bool const atLineStart = !cell.empty() && cell[0] == '\n';
        size_t start = cell.find_first_not_of("\r\n");
        cell.erase(0, start == std::string::npos ? cell.size() : start);
        int role = roles[column];
        if (role == kKeyColumn) {
            // The first key after a header ended by '\n' has no line end in front of it, because
            // that one was consumed with the header. It is exempt from the check for this reason.
            if (!atLineStart && !(firstRow && data[headerEnd] == '\n')) {
                problems.report(line, "a row starts in the middle of a line (a TAB missing or extra before it); "
                                      "the texts after it are shifted");
            } else if (cell.find('\n') != std::string::npos) {
                problems.report(line, "a key spans lines (a TAB missing before it)");
            }
            firstRow = false;
            key = cell;
        } else if (role == kSpeakerColumn) {
            // The speaker stays set until the next speaker cell, so its column must stand before
            // the language columns for a text to get the speaker of its own row.
            speaker = cell;
        } else {
            Language language = static_cast<Language>(role);
            if (mLanguagesToLoad.empty() || containsLanguage(mLanguagesToLoad, language)) {
                if (subtitles) {
                    // Assigning through the index creates a missing language table and lets a
                    // repeated key replace the earlier entry.
                    mSubtitles[language][key] = SubtitleInfo(cell, speaker);
                    Logger::printf("Vostrel", 1, "Got subtitle for %s ['%s'] spoken by %s\n", key.c_str(),
                                   cell.c_str(), speaker.c_str());
                } else {
                    mDictionary[language][key] = cell;
                    Logger::printf("Vostrel", 1, "Inserted \"%s\" into %s at key %s\n", cell.c_str(),
                                   languageToString(language).c_str(), key.c_str());
                }
            }
        }
        // Rows are told apart by counting cells only. With three columns the fourth cell is a key
        // again, so a single missing TAB shifts every cell after it.
        column = (column + 1) % roles.size();
        cell.clear();
    }
    // Blank space after the last TAB, such as the file's final line end, is normal; anything else
    // is a cell that was never closed.
    if (cell.find_first_not_of(" \r\n") != std::string::npos) {
        problems.report(line, "text after the last TAB is not read (the row lacks its final TAB)");
    }
}

void TextManager::clearAll() {
    mDictionary.clear();
}

void TextManager::clearAllLanguageStrings() {
    mDictionary.clear();
}

void TextManager::clearAllSubtitleStrings() {
    mSubtitles.clear();
}

std::string TextManager::getString(std::string key) {
    return getString(std::move(key), mCurrentLanguage);
}

std::string TextManager::getString(std::string key, Language language) {
    if (key.empty()) {
        return std::string();
    }
    // Looks up with find because indexing would create an empty table for the language, which
    // getAvailableLanguages would then list.
    auto table = mDictionary.find(language);
    if (table == mDictionary.end()) {
        return key + "*L*";
    }
    auto entry = table->second.find(key);
    if (entry == table->second.end()) {
        return key + "*S*";
    }
    return entry->second;
}

bool TextManager::stringExists(std::string key) {
    return stringExists(std::move(key), mCurrentLanguage);
}

bool TextManager::stringExists(std::string key, Language language) {
    if (key.empty()) {
        return false;
    }
    auto table = mDictionary.find(language);
    return table != mDictionary.end() && table->second.count(key) > 0;
}

TextManager::SubtitleInfo TextManager::getSubtitle(std::string key) {
    return getSubtitle(std::move(key), mCurrentLanguage);
}

TextManager::SubtitleInfo TextManager::getSubtitle(std::string key, Language language) {
    if (key.empty()) {
        return SubtitleInfo();
    }
    auto table = mSubtitles.find(language);
    if (table == mSubtitles.end()) {
        // A miss is marked in both fields, so it shows whether the caller displays the text or the
        // speaker.
        return SubtitleInfo(key + "*L*", "ERR *L*");
    }
    auto entry = table->second.find(key);
    if (entry == table->second.end()) {
        return SubtitleInfo(key + "*S*", "ERR *S*");
    }
    return entry->second;
}

bool TextManager::subtitleExists(std::string key) {
    return subtitleExists(std::move(key), mCurrentLanguage);
}

bool TextManager::subtitleExists(std::string key, Language language) {
    if (key.empty()) {
        return false;
    }
    auto table = mSubtitles.find(language);
    return table != mSubtitles.end() && table->second.count(key) > 0;
}

// The pointer leads into the shared map, or is null when the language has no table. Later loads
// keep it valid, as map entries do not move, but clearing the strings leaves it dangling.
TextManager::StringMap* TextManager::getLanguageMap(Language language) {
    auto table = mDictionary.find(language);
    return table == mDictionary.end() ? nullptr : &table->second;
}

TextManager::SubtitleMap* TextManager::getSubtitleMap(Language language) {
    auto table = mSubtitles.find(language);
    return table == mSubtitles.end() ? nullptr : &table->second;
}

// Appends in enum order without emptying out first, and counts only languages with a string table,
// not those with subtitles alone.
void TextManager::getAvailableLanguages(std::vector<Language>& out) {
    for (auto const& table : mDictionary) {
        out.push_back(table.first);
    }
}

void TextManager::getAvailableLanguagesAsStrings(std::vector<std::string>& out) {
    for (auto const& table : mDictionary) {
        out.push_back(languageToString(table.first));
    }
}

bool TextManager::containsLanguage(std::vector<Language> const& languages, Language const& language) {
    return std::find(languages.begin(), languages.end(), language) != languages.end();
}

std::string TextManager::languageToString(Language language) {
    return _row(language).name;
}

bool TextManager::stringToLanguage(std::string const& heading, Language& out) {
    std::string lower = StringHelper::toLower(heading);
    std::vector<LanguageRow> const& rows = _languageRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        for (char const* candidate : rows[i].headings) {
            // The whole heading must match: "English" finds ENGLISH_NTSC, while a heading with a
            // space at its end is unknown.
            if (lower == candidate) {
                out = static_cast<Language>(i);
                return true;
            }
        }
    }
    out = UNKNOWN_LANGUAGE;
    return false;
}

std::string TextManager::getISOCodeForLanguage(Language language) {
    return _row(language).iso;
}

std::string TextManager::getISOCodeForCurrentLanguage() {
    return getISOCodeForLanguage(mCurrentLanguage);
}

std::string TextManager::getISOLanguageCountryCodeForLanguage(Language language) {
    return _row(language).isoCountry;
}

std::string TextManager::getISOLanguageCountryCodeForCurrentLanguage() {
    return getISOLanguageCountryCodeForLanguage(mCurrentLanguage);
}

Language TextManager::CountryInfoToLanguage(std::string const& code) {
    static std::map<std::string, Language> const codes = {
        {"es", SPANISH_NTSC},
        {"fr", FRENCH_NTSC},
        {"de", GERMAN},
        {"it", ITALIAN},
        {"ja", JAPANESE},
        {"ko", KOREAN},
        {"zh-hans", CHINESE_SIMPLIFIED},
        {"zh-hant", CHINESE_TRADITIONAL},
        {"ru", RUSSIAN},
        {"pt", PORTUGUESE_BRAZILIAN},
    };
    // The code is lowered first, so "zh-Hans" as listed in the language rows finds its entry. The
    // whole code has to match; any other, "en" included, gives ENGLISH_NTSC.
    auto it = codes.find(StringHelper::toLower(code));
    return it == codes.end() ? ENGLISH_NTSC : it->second;
}

} // namespace Vostrel
