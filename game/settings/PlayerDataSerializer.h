// The player's progress (levels, level packs, achievements, collectibles, challenges) as
// an in-memory copy, a compact text, and merges that only ever move progress forward:
// a flag goes from unset to set, a count or a score only grows.
//
// Progress text: each map serialises to "key:value;key:value;..." in key order.
//   levels        "<stars>,<U|u>,<times finished>,<best score>,<collectible>"
//   level packs   "U" or "u"
//   achievements  progress 0..255 (0 to 100 %)
//   collectibles  "U"/"u" unlocked, then "V"/"v" viewed
//   challenges    "C" or "c" (the key is the challenge id)
//
// A progress text may come from outside the program, so reading one is a parser of
// untrusted text: texts over kMaxProgressTextBytes are refused whole, entries that do
// not split as above or whose key is over kMaxKeyBytes are skipped, numbers are
// limited to what their fields can hold. Every key and value reaches the database as a
// bound value. Main thread only; the maps are not locked.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Tumbel {

class PlayerDataSerializer {
public:
    static constexpr size_t kMaxProgressTextBytes = 1024 * 1024;
    static constexpr size_t kMaxKeyBytes = 256;

    struct LevelInfo {
        uint8_t stars = 0; // 0 to 3
        bool unlocked = false;
        uint32_t timesFinished = 0;
        uint32_t bestScore = 0;
        std::string collectibleFound; // "0" or empty: none

        LevelInfo() {}
        LevelInfo(uint8_t stars, bool unlocked, uint32_t timesFinished, uint32_t bestScore,
                  std::string collectibleFound);
        // Larger stars, times finished and best score; unlocked once set; the collectible
        // replaced by an incoming one that differs and is neither "0" nor empty. True when
        // a field changed.
        bool merge(uint8_t stars, bool unlocked, uint32_t timesFinished, uint32_t bestScore,
                   std::string const& collectibleFound);
        bool merge(LevelInfo const& other);
    };

    struct LevelPackInfo {
        bool unlocked = false;
        bool merge(bool unlocked);
    };

    struct CollectibleInfo {
        bool unlocked = false;
        bool viewed = false;
        bool merge(bool unlocked, bool viewed);
    };

    struct AchievementInfo {
        uint8_t progress = 0; // 0 to 255 for 0 to 100 %
    };

    struct ChallengeInfo {
        bool completed = false;
    };

    // What one parse step read from a progress text, in text order.
    template <class Key, class Value> struct Parsed {
        std::vector<std::pair<Key, Value>> entries;
        int skipped = 0;      // entries that did not split as specified or had an over-long key
        bool refused = false; // the text was over kMaxProgressTextBytes: nothing was read
    };
    typedef Parsed<std::string, LevelInfo> ParsedLevels;
    typedef Parsed<std::string, LevelPackInfo> ParsedLevelPacks;
    typedef Parsed<std::string, AchievementInfo> ParsedAchievements;
    typedef Parsed<std::string, CollectibleInfo> ParsedCollectibles;
    typedef Parsed<unsigned int, ChallengeInfo> ParsedChallenges;

    static std::map<std::string, LevelInfo> mLevelInfo;
    static std::map<std::string, LevelPackInfo> mLevelPackInfo;
    static std::map<std::string, AchievementInfo> mAchievementInfo;
    static std::map<std::string, CollectibleInfo> mCollectibleInfo;
    static std::map<unsigned int, ChallengeInfo> mChallengeInfo;

    PlayerDataSerializer() {}
    ~PlayerDataSerializer() {}

    static std::string serializeLevelInfo();
    static std::string serializeLevelPackInfo();
    static std::string serializeAchievementInfo();
    static std::string serializeCollectibleInfo();
    static std::string serializeChallengeInfo();

    // Local merges: every row of the table into its map. True when something changed.
    static bool initAndMergeLocalLevelInfo();
    static bool initAndMergeLocalLevelPackInfo();
    static bool initAndMergeLocalAchievementInfo();
    static bool initAndMergeLocalCollectibleInfo();
    static bool initAndMergeLocalChallengeInfo();
    // The five, in the order packs, levels, achievements, collectibles, challenges.
    static bool initAndMergeLocalInfo();

    // Text merges: a progress text into the map and the database. True when something
    // changed in the map.
    static bool deserializeAndMergeLevelInfo(std::string const& text);
    static bool deserializeAndMergeLevelPackInfo(std::string const& text);
    static bool deserializeAndMergeAchievementInfo(std::string const& text);
    static bool deserializeAndMergeCollectibleInfo(std::string const& text);
    static bool deserializeAndMergeChallengeInfo(std::string const& text);
    // The five text merges in this order; all always run.
    static bool mergeRemoteInfo(std::string const& levelPacks, std::string const& levels,
                                std::string const& achievements, std::string const& collectibles,
                                std::string const& challenges);

    // Writes the remembered record of one level to its row (forward only); nothing
    // without a record.
    static void reUpdateLocalLevelInfo(std::string const& levelName);

    // Parse steps: text to entries, nothing else touched.
    static ParsedLevels parseLevelInfo(std::string const& text);
    static ParsedLevelPacks parseLevelPackInfo(std::string const& text);
    static ParsedAchievements parseAchievementInfo(std::string const& text);
    static ParsedCollectibles parseCollectibleInfo(std::string const& text);
    static ParsedChallenges parseChallengeInfo(std::string const& text);

    // Progress 0..255 from a stored percentage (limited to 0..100, NaN as 0), and back.
    static uint8_t progressFromPercent(double percent);
    static float percentFromProgress(uint8_t progress);

    // Empties the five maps (tests only: the program never clears them).
    static void _clearForTests();

private:
    // Forward-only write-backs of one record to its row; nothing without a row.
    static void _writeBackLevel(std::string const& name, LevelInfo const& info);
    static void _writeBackLevelPack(std::string const& name, LevelPackInfo const& info);
    static void _writeBackCollectible(std::string const& name, CollectibleInfo const& info);
    static void _writeBackAchievement(std::string const& id, AchievementInfo const& info);
    static void _writeBackChallenge(unsigned int id, ChallengeInfo const& info);
};

} // namespace Tumbel
