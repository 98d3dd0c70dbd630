/*
 * Keeps a player's progress in static maps, one per kind of record, and carries it between the
 * database and compact "key:value;" texts. Local merges load table rows into the maps. Text merges
 * parse a text, report what was refused or skipped, merge the entries and then bring the matching
 * rows up to date. Flags are only ever switched on and numbers only raised, so merging the same
 * data twice changes nothing. The serialised texts hold just what the maps hold, so the local
 * merge has to run first for the rows to appear in them.
 */
#include "game/settings/PlayerDataSerializer.h"

#include "Vostrel/core/AchievementManager.h"
#include "Vostrel/core/Logger.h"
#include "Vostrel/core/StringHelper.h"
#include "game/settings/GameDatabase.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace Tumbel {

using namespace GameDatabase;
using Vostrel::DatabaseIterator;
using Vostrel::SqlValue;
using Vostrel::SqlValues;
using Vostrel::StringHelper;

typedef PlayerDataSerializer PDS;

// The maps are shared by all the static methods and start empty. Levels, packs and collectibles
// are keyed by name, achievements by ID text and challenges by number, matching the key column
// each write-back looks up.
std::map<std::string, PDS::LevelInfo> PDS::mLevelInfo;
std::map<std::string, PDS::LevelPackInfo> PDS::mLevelPackInfo;
std::map<std::string, PDS::AchievementInfo> PDS::mAchievementInfo;
std::map<std::string, PDS::CollectibleInfo> PDS::mCollectibleInfo;
std::map<unsigned int, PDS::ChallengeInfo> PDS::mChallengeInfo;

namespace {

char const* const kTag = "KPTumbel";

// Upper limit for stars read from a text and from a row alike, so a larger number from either
// source cannot win a merge.
const int kMaxStars = 3;
// Achievement progress fills one byte: 255 stands for 100 percent.
const int kMaxProgress = 255;
// A percentage written from a progress value reads back a hair below it in float
// arithmetic (100 * 221 / 255 comes back as 220.99998); the scaling forgives that much.
const double kScaleTolerance = 1e-3;

// A one-way switch: an incoming false never clears the flag, and true is returned only for the
// step from unset to set.
bool setFlag(bool& flag, bool incoming) {
    if (incoming && !flag) {
        flag = true;
        return true;
    }
    return false;
}

// Equal values count as unchanged, so merging a record a second time reports no change.
template <class T> bool keepLarger(T& value, T incoming) {
    if (incoming > value) {
        value = incoming;
        return true;
    }
    return false;
}

// Both an empty text and "0" mean that no collectible was found.
bool namesCollectible(std::string const& text) {
    return !text.empty() && text != "0";
}

bool beginsWith(std::string const& text, char c) {
    return !text.empty() && text[0] == c;
}

// A count or a score: negative reads as 0.
uint32_t readCount(std::string const& text) {
    // Clamped while still signed; cast directly, -1 would become 4294967295 and win every later
    // merge.
    return static_cast<uint32_t>(std::max(0, StringHelper::strToInt(text)));
}

// The clamp comes before the narrowing to one byte. With a maximum of 255, 300 gives 255 and -4
// gives 0; narrowed first, 300 would turn into 44.
uint8_t readLimited(std::string const& text, int maximum) {
    return static_cast<uint8_t>(std::min(maximum, std::max(0, StringHelper::strToInt(text))));
}

// Clamps the column to the range of uint32_t before the cast, so a negative value reads as 0 and
// not as a huge count.
uint32_t countFromColumn(DatabaseIterator const& it, int index) {
    return static_cast<uint32_t>(
        std::min<int64_t>(UINT32_MAX, std::max<int64_t>(0, it.getLongAtIndex(index))));
}

// One merge rule per record kind, shared by the local and the text merges.
bool mergeRecord(PDS::LevelInfo& into, PDS::LevelInfo const& from) {
    return into.merge(from);
}
bool mergeRecord(PDS::LevelPackInfo& into, PDS::LevelPackInfo const& from) {
    return into.merge(from.unlocked);
}
bool mergeRecord(PDS::CollectibleInfo& into, PDS::CollectibleInfo const& from) {
    return into.merge(from.unlocked, from.viewed);
}
bool mergeRecord(PDS::AchievementInfo& into, PDS::AchievementInfo const& from) {
    return keepLarger(into.progress, from.progress);
}
bool mergeRecord(PDS::ChallengeInfo& into, PDS::ChallengeInfo const& from) {
    return setFlag(into.completed, from.completed);
}

// When the database hears of a merged entry.
enum WriteBackRule {
    WB_None,         // local merges: the rows are where the entries came from
    WB_WhenChanged,  // the incoming record, when it was inserted or changed the entry
    WB_AlwaysStored, // the map's record, whatever happened
};

// Inserts absent keys and merges present ones; true when any entry was inserted or
// changed.
template <class Map, class Entries, class Write>
bool mergeEntries(Map& map, Entries const& entries, WriteBackRule rule, Write write) {
    // Entries are taken in order, so a key that occurs twice in a text is merged twice, the second
    // time into the result of the first. The result tells whether the map changed, not whether a
    // row was written.
    bool changed = false;
    for (auto const& entry : entries) {
        auto found = map.find(entry.first);
        // Starts as true because an inserted entry counts as a change even when its record holds
        // no progress.
        bool entryChanged = true;
        if (found == map.end()) {
            // Points found at the stored entry, so the write below can use it for inserted and
            // present keys alike.
            found = map.insert(entry).first;
        } else {
            entryChanged = mergeRecord(found->second, entry.second);
        }
        changed = changed || entryChanged;
        if (rule == WB_AlwaysStored) {
            write(entry.first, found->second);
        } else if (rule == WB_WhenChanged && entryChanged) {
            // Passing the incoming record is enough, since the write-back compares it with the row
            // and raises only what lags behind.
            write(entry.first, entry.second);
        }
    }
    return changed;
}

// Fills the write parameter of mergeEntries for local merges. WB_None never calls it, but the
// template still needs something callable with these types.
template <class Key, class Value> void noWrite(Key const&, Value const&) {}

// Splits a progress text into "key:value" entries and hands each to read, which makes
// the map entry from the two texts.
template <class Parsed, class Read> Parsed parseEntries(std::string const& text, Read read) {
    Parsed parsed;
    // Checked before any splitting, so an oversized text costs no further work. A text of exactly
    // kMaxProgressTextBytes is still accepted.
    if (text.size() > PDS::kMaxProgressTextBytes) {
        parsed.refused = true;
        return parsed;
    }
    std::vector<std::string> entries;
    StringHelper::split(text, ';', entries);
    std::vector<std::string> parts;
    for (std::string const& entry : entries) {
        // The vector is reused; emptying it keeps pieces of the previous entry out of the count
        // below.
        parts.clear();
        StringHelper::split(entry, ':', parts);
        // An entry needs exactly one key and one value: "a:1:2" splits into three parts and is
        // skipped. A key over the limit drops its entry instead of being cut short, which could
        // make it match another key. The other entries are still read.
        if (parts.size() != 2 || parts[0].size() > PDS::kMaxKeyBytes) {
            ++parsed.skipped;
            continue;
        }
        parsed.entries.push_back(read(parts[0], parts[1]));
    }
    return parsed;
}

// One log line per text for what its parse step refused or skipped; false when nothing
// of it may be merged.
template <class Parsed> bool reportParse(Parsed const& parsed, char const* what) {
    // A refused text yields false, and the callers' && then keeps mergeEntries from running.
    // Skipped entries are only logged, and the rest of the text is merged.
    if (parsed.refused) {
        Vostrel::Logger::printf(kTag, 4, "PlayerDataSerializer - %s progress text over %u bytes refused\n",
                                what, static_cast<unsigned>(PDS::kMaxProgressTextBytes));
        return false;
    }
    if (parsed.skipped > 0) {
        Vostrel::Logger::printf(kTag, 4, "PlayerDataSerializer - %d malformed %s entries skipped\n",
                                parsed.skipped, what);
    }
    return true;
}

// The two overloads let serializeMap serve maps keyed by text and by number.
std::string const& keyText(std::string const& key) {
    return key;
}
std::string keyText(unsigned int id) {
    return std::to_string(id);
}

// Walks the map in key order, so equal maps give equal texts. Each entry, the last one included,
// ends with ';': two packs A and B, with only A unlocked, give "A:U;B:u;". An empty map gives an
// empty text.
template <class Map, class Serialize> std::string serializeMap(Map const& map, Serialize value) {
    std::string text;
    for (auto const& entry : map) {
        text += keyText(entry.first);
        text += ':';
        text += value(entry.second);
        text += ';';
    }
    return text;
}

std::string flag(bool set, char yes, char no) {
    return std::string(1, set ? yes : no);
}

// "Column = ?" parts of one forward-only update and their values.
class ForwardUpdate {
public:
    // The column and its value are added together because the values are bound to the placeholders
    // by position.
    void set(std::string const& column, SqlValue value) {
        if (!mAssignments.empty()) {
            mAssignments += ", ";
        }
        mAssignments += eq(column);
        mValues.push_back(std::move(value));
    }
    // Runs the update on the row whose key column holds key; nothing when no part applies.
    void apply(char const* table, std::string const& keyColumn, SqlValue key) {
        // With no assignments the statement would have an empty SET list, and the row is already
        // up to date.
        if (mAssignments.empty()) {
            return;
        }
        // The key goes last because the placeholder of the WHERE condition follows those of the
        // assignments. It stays in mValues afterwards, so an object is good for one apply.
        mValues.push_back(std::move(key));
        if (!Vostrel::DatabaseManager::updateEntry(table, mAssignments, eq(keyColumn), mValues)) {
            Vostrel::Logger::printf(kTag, 4, "PlayerDataSerializer - %s row not written\n", table);
        }
    }

private:
    std::string mAssignments;
    SqlValues mValues;
};

// One flag column of a write-back and the record's value for it.
struct FlagColumn {
    // Only a reference: the column name has to outlive the writeBackFlags call that uses it.
    std::string const& column;
    bool set;
};

// Sets to 1 each flag column that the row has unset and the record has set; nothing
// without a row.
void writeBackFlags(char const* table, std::string const& keyColumn, SqlValue const& key,
                    std::initializer_list<FlagColumn> flags) {
    // Columns are selected in the order of flags, so the result index of a column equals the
    // position of its flag.
    std::string selected;
    for (FlagColumn const& flag : flags) {
        selected += (selected.empty() ? "" : ", ") + flag.column;
    }
    DatabaseIterator it(kKey, selected, table, eq(keyColumn), SqlValues{key});
    if (!it.next()) {
        return;
    }
    ForwardUpdate update;
    int index = 0;
    for (FlagColumn const& flag : flags) {
        // The row's flag is read first so that index advances for every column. With the operands
        // swapped, a flag the record has unset would skip the increment and the next flag would be
        // compared with the wrong column.
        if (!it.getBoolAtIndex(index++) && flag.set) {
            update.set(flag.column, 1);
        }
    }
    update.apply(table, keyColumn, key);
}

} // namespace

// ---- records ------------------------------------------------------------------------

PDS::LevelInfo::LevelInfo(uint8_t stars_, bool unlocked_, uint32_t timesFinished_, uint32_t bestScore_,
                          std::string collectibleFound_)
    : stars(stars_), unlocked(unlocked_), timesFinished(timesFinished_), bestScore(bestScore_),
      collectibleFound(std::move(collectibleFound_)) {}

// Merges field by field: stars, finishes and score keep the larger value, and unlocked stays set
// once it is. Merging 2 stars and score 900 with 3 stars and score 800 gives 3 stars and score
// 900. Each helper call stands left of "|| changed", because on the right it would be skipped
// after the first change.
bool PDS::LevelInfo::merge(uint8_t stars_, bool unlocked_, uint32_t timesFinished_, uint32_t bestScore_,
                           std::string const& collectibleFound_) {
    bool changed = keepLarger(stars, stars_);
    changed = setFlag(unlocked, unlocked_) || changed;
    changed = keepLarger(timesFinished, timesFinished_) || changed;
    changed = keepLarger(bestScore, bestScore_) || changed;
    // Names have no larger or smaller, so an incoming name replaces a different one, while an
    // empty text or "0" never erases what was found.
    if (namesCollectible(collectibleFound_) && collectibleFound_ != collectibleFound) {
        collectibleFound = collectibleFound_;
        changed = true;
    }
    return changed;
}

bool PDS::LevelInfo::merge(LevelInfo const& other) {
    return merge(other.stars, other.unlocked, other.timesFinished, other.bestScore, other.collectibleFound);
}

bool PDS::LevelPackInfo::merge(bool unlocked_) {
    return setFlag(unlocked, unlocked_);
}

bool PDS::CollectibleInfo::merge(bool unlocked_, bool viewed_) {
    bool changed = setFlag(unlocked, unlocked_);
    // The viewed flag is merged before changed is looked at; the other way round, a newly set
    // unlocked flag would leave viewed unmerged.
    return setFlag(viewed, viewed_) || changed;
}

uint8_t PDS::progressFromPercent(double percent) {
    // Written as a negated comparison because any comparison with NaN is false; "percent <= 0.0"
    // would let NaN through to the cast.
    if (!(percent > 0.0)) { // NaN too
        return 0;
    }
    percent = std::min(percent, 100.0);
    // The cast cuts off the fraction, hence the tolerance: 50 percent gives 127.501 and so 127,
    // while 220.99998 becomes 221.00098 and so 221. At 100 percent the sum is 255.001, which the
    // minimum brings back to 255.
    return static_cast<uint8_t>(
        std::min<double>(kMaxProgress, percent * kMaxProgress / 100.0 + kScaleTolerance));
}

// The reverse of progressFromPercent, computed in double and narrowed once at the end: 51 gives 20
// percent and 255 gives 100.
float PDS::percentFromProgress(uint8_t progress) {
    return static_cast<float>(progress / static_cast<double>(kMaxProgress) * 100.0);
}

// ---- parse steps --------------------------------------------------------------------

PDS::ParsedLevels PDS::parseLevelInfo(std::string const& text) {
    // The value is a comma list of stars, unlock letter, finishes, score and collectible, as in
    // "3,U,12,4500,Gem". The fifth part may be absent and later ones are ignored. With fewer than
    // four parts the key is kept with a default record and does not count as skipped.
    return parseEntries<ParsedLevels>(text, [](std::string const& key, std::string const& value) {
        std::vector<std::string> parts = StringHelper::split(value, ',');
        LevelInfo info;
        if (parts.size() >= 4) {
            info = LevelInfo(readLimited(parts[0], kMaxStars), beginsWith(parts[1], 'U'), readCount(parts[2]),
                             readCount(parts[3]), parts.size() > 4 ? parts[4] : std::string());
        }
        return std::make_pair(key, info);
    });
}

PDS::ParsedLevelPacks PDS::parseLevelPackInfo(std::string const& text) {
    // The case of the first letter carries the state: 'U' means unlocked, and 'u' or anything else
    // means locked.
    return parseEntries<ParsedLevelPacks>(text, [](std::string const& key, std::string const& value) {
        LevelPackInfo info;
        info.unlocked = beginsWith(value, 'U');
        return std::make_pair(key, info);
    });
}

PDS::ParsedAchievements PDS::parseAchievementInfo(std::string const& text) {
    return parseEntries<ParsedAchievements>(text, [](std::string const& key, std::string const& value) {
        AchievementInfo info;
        // The text holds the 0 to 255 progress value, not a percentage.
        info.progress = readLimited(value, kMaxProgress);
        return std::make_pair(key, info);
    });
}

PDS::ParsedCollectibles PDS::parseCollectibleInfo(std::string const& text) {
    return parseEntries<ParsedCollectibles>(text, [](std::string const& key, std::string const& value) {
        CollectibleInfo info;
        info.unlocked = beginsWith(value, 'U');
        // The second letter is looked at by position, so "Uv" is unlocked but not viewed, and a
        // value of one letter reads as not viewed.
        info.viewed = value.size() > 1 && value[1] == 'V';
        return std::make_pair(key, info);
    });
}

PDS::ParsedChallenges PDS::parseChallengeInfo(std::string const& text) {
    return parseEntries<ParsedChallenges>(text, [](std::string const& key, std::string const& value) {
        ChallengeInfo info;
        info.completed = beginsWith(value, 'C');
        // This map is keyed by number, so the key text is converted here, the reverse of what
        // keyText does when serialising.
        return std::make_pair(static_cast<unsigned int>(StringHelper::strToInt(key)), info);
    });
}

// ---- serialising --------------------------------------------------------------------

std::string PDS::serializeLevelInfo() {
    // The field order has to match the part indexes in parseLevelInfo. A level with 2 stars,
    // unlocked, finished 5 times, with score 1200 and no collectible gives "2,U,5,1200,".
    return serializeMap(mLevelInfo, [](LevelInfo const& info) {
        return std::to_string(static_cast<unsigned>(info.stars)) + "," + flag(info.unlocked, 'U', 'u') + "," +
               std::to_string(info.timesFinished) + "," + std::to_string(info.bestScore) + "," +
               info.collectibleFound;
    });
}

std::string PDS::serializeLevelPackInfo() {
    return serializeMap(mLevelPackInfo,
                        [](LevelPackInfo const& info) { return flag(info.unlocked, 'U', 'u'); });
}

std::string PDS::serializeAchievementInfo() {
    return serializeMap(mAchievementInfo, [](AchievementInfo const& info) {
        return std::to_string(static_cast<unsigned>(info.progress));
    });
}

std::string PDS::serializeCollectibleInfo() {
    return serializeMap(mCollectibleInfo, [](CollectibleInfo const& info) {
        // Unlocked comes first and viewed second; parseCollectibleInfo tells the letters apart by
        // these positions.
        return flag(info.unlocked, 'U', 'u') + flag(info.viewed, 'V', 'v');
    });
}

std::string PDS::serializeChallengeInfo() {
    return serializeMap(mChallengeInfo,
                        [](ChallengeInfo const& info) { return flag(info.completed, 'C', 'c'); });
}

// ---- local merges -------------------------------------------------------------------

bool PDS::initAndMergeLocalLevelInfo() {
    // Rows are gathered first and then merged into the map, not copied over it, so progress
    // already taken from a text survives when the row is behind. The result is true when a row was
    // new to the map or ahead of it.
    std::vector<std::pair<std::string, LevelInfo>> rows;
    DatabaseIterator it(kKey,
                        columns({li(LI_Name), li(LI_Stars), li(LI_Unlocked), li(LI_TimesFinished),
                                 li(LI_BestScore), li(LI_CollectibleFound)}),
                        kLevelInfo);
    while (it.next()) {
        // Limited to 0 to 3 before the cast to one byte, the same range that parseLevelInfo
        // enforces.
        LevelInfo info(static_cast<uint8_t>(std::min(kMaxStars, std::max(0, it.getIntAtIndex(1)))),
                       it.getBoolAtIndex(2), countFromColumn(it, 3), countFromColumn(it, 4),
                       it.getStringAtIndex(5));
        rows.emplace_back(it.getStringAtIndex(0), info);
    }
    return mergeEntries(mLevelInfo, rows, WB_None, noWrite<std::string, LevelInfo>);
}

bool PDS::initAndMergeLocalLevelPackInfo() {
    std::vector<std::pair<std::string, LevelPackInfo>> rows;
    DatabaseIterator it(kKey, columns({lp(LP_PackName), lp(LP_Unlocked)}), kLevelPackInfo);
    while (it.next()) {
        LevelPackInfo info;
        info.unlocked = it.getBoolAtIndex(1);
        rows.emplace_back(it.getStringAtIndex(0), info);
    }
    return mergeEntries(mLevelPackInfo, rows, WB_None, noWrite<std::string, LevelPackInfo>);
}

bool PDS::initAndMergeLocalAchievementInfo() {
    std::vector<std::pair<std::string, AchievementInfo>> rows;
    DatabaseIterator it(kKey, columns({ach(ACH_ID), ach(ACH_PercentComplete)}), kAchievements);
    while (it.next()) {
        AchievementInfo info;
        // The table stores a percentage; converting it here lets rows and texts be compared on the
        // same 0 to 255 scale.
        info.progress = progressFromPercent(it.getFloatAtIndex(1));
        rows.emplace_back(it.getStringAtIndex(0), info);
    }
    return mergeEntries(mAchievementInfo, rows, WB_None, noWrite<std::string, AchievementInfo>);
}

bool PDS::initAndMergeLocalCollectibleInfo() {
    std::vector<std::pair<std::string, CollectibleInfo>> rows;
    DatabaseIterator it(kKey, columns({ci(CI_BaseName), ci(CI_Unlocked), ci(CI_HasViewed)}),
                        kCollectibleInfo);
    while (it.next()) {
        CollectibleInfo info;
        info.unlocked = it.getBoolAtIndex(1);
        info.viewed = it.getBoolAtIndex(2);
        rows.emplace_back(it.getStringAtIndex(0), info);
    }
    return mergeEntries(mCollectibleInfo, rows, WB_None, noWrite<std::string, CollectibleInfo>);
}

bool PDS::initAndMergeLocalChallengeInfo() {
    std::vector<std::pair<unsigned int, ChallengeInfo>> rows;
    DatabaseIterator it(kKey, columns({ch(CH_ID), ch(CH_Completed)}), kZelkChallengeInfo);
    while (it.next()) {
        ChallengeInfo info;
        info.completed = it.getBoolAtIndex(1);
        rows.emplace_back(static_cast<unsigned int>(it.getLongAtIndex(0)), info);
    }
    return mergeEntries(mChallengeInfo, rows, WB_None, noWrite<unsigned int, ChallengeInfo>);
}

// Runs all five local merges whatever the earlier ones return, because each call stands left of
// the ||. True means that at least one map changed.
bool PDS::initAndMergeLocalInfo() {
    bool changed = initAndMergeLocalLevelPackInfo();
    changed = initAndMergeLocalLevelInfo() || changed;
    changed = initAndMergeLocalAchievementInfo() || changed;
    changed = initAndMergeLocalCollectibleInfo() || changed;
    return initAndMergeLocalChallengeInfo() || changed;
}

// ---- text merges --------------------------------------------------------------------
// Levels, packs and collectibles write the incoming record when it was new or moved the
// entry forward: a key the local merge never loaded still reaches its row. Achievements
// and challenges always write what the map holds.

bool PDS::deserializeAndMergeLevelInfo(std::string const& text) {
    ParsedLevels parsed = parseLevelInfo(text);
    return reportParse(parsed, "level") &&
           mergeEntries(mLevelInfo, parsed.entries, WB_WhenChanged, _writeBackLevel);
}

bool PDS::deserializeAndMergeLevelPackInfo(std::string const& text) {
    ParsedLevelPacks parsed = parseLevelPackInfo(text);
    return reportParse(parsed, "level pack") &&
           mergeEntries(mLevelPackInfo, parsed.entries, WB_WhenChanged, _writeBackLevelPack);
}

bool PDS::deserializeAndMergeAchievementInfo(std::string const& text) {
    ParsedAchievements parsed = parseAchievementInfo(text);
    // Writing the stored record lets a lagging row catch up even when the text brings nothing new:
    // with 200 in the map, 100 in the text and 150 in the row, the map stays as it is and the row
    // is raised to 200.
    return reportParse(parsed, "achievement") &&
           mergeEntries(mAchievementInfo, parsed.entries, WB_AlwaysStored, _writeBackAchievement);
}

bool PDS::deserializeAndMergeCollectibleInfo(std::string const& text) {
    ParsedCollectibles parsed = parseCollectibleInfo(text);
    return reportParse(parsed, "collectible") &&
           mergeEntries(mCollectibleInfo, parsed.entries, WB_WhenChanged, _writeBackCollectible);
}

bool PDS::deserializeAndMergeChallengeInfo(std::string const& text) {
    ParsedChallenges parsed = parseChallengeInfo(text);
    return reportParse(parsed, "challenge") &&
           mergeEntries(mChallengeInfo, parsed.entries, WB_AlwaysStored, _writeBackChallenge);
}

// Each text is merged on its own, so a refused one does not stop the others. The result tells
// whether any map changed; a row that could not be written is logged but does not alter it.
bool PDS::mergeRemoteInfo(std::string const& levelPacks, std::string const& levels,
                          std::string const& achievements, std::string const& collectibles,
                          std::string const& challenges) {
    bool changed = deserializeAndMergeLevelPackInfo(levelPacks);
    changed = deserializeAndMergeLevelInfo(levels) || changed;
    changed = deserializeAndMergeAchievementInfo(achievements) || changed;
    changed = deserializeAndMergeCollectibleInfo(collectibles) || changed;
    return deserializeAndMergeChallengeInfo(challenges) || changed;
}

// Brings a level's row up to what the map holds, for a row that has fallen behind. A level that is
// not in the map is left alone.
void PDS::reUpdateLocalLevelInfo(std::string const& levelName) {
    std::map<std::string, LevelInfo>::const_iterator found = mLevelInfo.find(levelName);
    if (found != mLevelInfo.end()) {
        LevelInfo copy = found->second;
        _writeBackLevel(levelName, copy);
    }
}

// ---- write-backs --------------------------------------------------------------------

void PDS::_writeBackLevel(std::string const& name, LevelInfo const& info) {
    // Reads the row as it is now and updates only the columns where the record is ahead. A row
    // with 2 stars and score 900 against a record with 3 stars and score 800 gets its stars
    // written and keeps its score. A level without a row is passed over, not inserted.
    DatabaseIterator it(kKey,
                        columns({li(LI_Stars), li(LI_Unlocked), li(LI_TimesFinished), li(LI_BestScore),
                                 li(LI_CollectibleFound)}),
                        kLevelInfo, eq(li(LI_Name)), SqlValues{name});
    if (!it.next()) {
        return;
    }
    ForwardUpdate update;
    if (it.getLongAtIndex(0) < info.stars) {
        update.set(li(LI_Stars), info.stars);
    }
    if (!it.getBoolAtIndex(1) && info.unlocked) {
        update.set(li(LI_Unlocked), 1);
    }
    if (it.getLongAtIndex(2) < info.timesFinished) {
        update.set(li(LI_TimesFinished), info.timesFinished);
    }
    if (it.getLongAtIndex(3) < info.bestScore) {
        update.set(li(LI_BestScore), info.bestScore);
    }
    // The same rule as in LevelInfo::merge: a real name replaces a different one, and no name
    // leaves the column alone.
    if (namesCollectible(info.collectibleFound) && it.getStringAtIndex(4) != info.collectibleFound) {
        update.set(li(LI_CollectibleFound), info.collectibleFound);
    }
    update.apply(kLevelInfo, li(LI_Name), name);
}

void PDS::_writeBackLevelPack(std::string const& name, LevelPackInfo const& info) {
    writeBackFlags(kLevelPackInfo, lp(LP_PackName), name, {{lp(LP_Unlocked), info.unlocked}});
}

void PDS::_writeBackCollectible(std::string const& name, CollectibleInfo const& info) {
    writeBackFlags(kCollectibleInfo, ci(CI_BaseName), name,
                   {{ci(CI_Unlocked), info.unlocked}, {ci(CI_HasViewed), info.viewed}});
}

void PDS::_writeBackChallenge(unsigned int id, ChallengeInfo const& info) {
    writeBackFlags(kZelkChallengeInfo, ch(CH_ID), id, {{ch(CH_Completed), info.completed}});
}

void PDS::_writeBackAchievement(std::string const& id, AchievementInfo const& info) {
    DatabaseIterator it(kKey, ach(ACH_PercentComplete), kAchievements, eq(ach(ACH_ID)), SqlValues{id});
    // Compared as progress steps, not percentages: a row written from 221 reads back slightly low
    // but still converts to 221, so it is neither written nor reported again.
    if (!it.next() || progressFromPercent(it.getFloatAtIndex(0)) >= info.progress) {
        return;
    }
    float percent = percentFromProgress(info.progress);
    ForwardUpdate update;
    update.set(ach(ACH_PercentComplete), percent);
    update.apply(kAchievements, ach(ACH_ID), id);
    // Reached only when the row was behind the record, with the same percentage that went into the
    // update.
    Vostrel::AchievementManager::getInstancePtr()->reportAchievement(id, percent, false, false);
}

// Empties the maps but leaves the database rows alone, so the next local merge loads them afresh.
// A map added to the class has to be cleared here too.
void PDS::_clearForTests() {
    mLevelInfo.clear();
    mLevelPackInfo.clear();
    mAchievementInfo.clear();
    mCollectibleInfo.clear();
    mChallengeInfo.clear();
}

} // namespace Tumbel
