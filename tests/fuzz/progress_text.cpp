// Feeds arbitrary bytes to the five parse steps of the progress text and checks what they
// promise: nothing read from a text over the size limit, keys within their limit, fields
// within their ranges, and that a map filled from the entries serialises to a text that
// parses back to the same map.
#include "Vostrel/core/Logger.h"
#include "game/settings/PlayerDataSerializer.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

using Tumbel::PlayerDataSerializer;
typedef PlayerDataSerializer PDS;

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

template <class Parsed> void checkLimits(Parsed const& parsed, std::string const& text) {
    if (parsed.refused) {
        check(text.size() > PDS::kMaxProgressTextBytes && parsed.entries.empty());
    }
}

template <class Parsed> void checkKeys(Parsed const& parsed) {
    for (auto const& entry : parsed.entries) {
        check(entry.first.size() <= PDS::kMaxKeyBytes);
        check(entry.first.find_first_of(":;") == std::string::npos);
    }
}

// Fills the map from the entries (a later entry of a key wins), serialises it, parses
// the text back and compares.
template <class Map, class Parsed, class Serialize, class Parse, class Same>
void checkRoundTrip(Map& map, Parsed const& parsed, Serialize serialize, Parse parse, Same same) {
    map.clear();
    for (auto const& entry : parsed.entries) {
        map[entry.first] = entry.second;
    }
    std::string const serialized = serialize();
    if (serialized.size() > PDS::kMaxProgressTextBytes) { // short entries can serialise longer
        map.clear();
        return;
    }
    Parsed again = parse(serialized);
    check(again.skipped == 0 && !again.refused && again.entries.size() == map.size());
    for (auto const& entry : again.entries) {
        auto found = map.find(entry.first);
        check(found != map.end() && same(found->second, entry.second));
    }
    map.clear();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    Vostrel::Logger::setOutputEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::string const text(reinterpret_cast<char const*>(data), size);

    PDS::ParsedLevels levels = PDS::parseLevelInfo(text);
    checkLimits(levels, text);
    checkKeys(levels);
    for (auto const& entry : levels.entries) {
        check(entry.second.stars <= 3);
        check(entry.second.timesFinished <= INT_MAX && entry.second.bestScore <= INT_MAX);
    }
    checkRoundTrip(PDS::mLevelInfo, levels, PDS::serializeLevelInfo, PDS::parseLevelInfo,
                   [](PDS::LevelInfo const& a, PDS::LevelInfo const& b) {
                       return a.stars == b.stars && a.unlocked == b.unlocked &&
                              a.timesFinished == b.timesFinished && a.bestScore == b.bestScore &&
                              a.collectibleFound == b.collectibleFound;
                   });

    PDS::ParsedLevelPacks packs = PDS::parseLevelPackInfo(text);
    checkLimits(packs, text);
    checkKeys(packs);
    checkRoundTrip(
        PDS::mLevelPackInfo, packs, PDS::serializeLevelPackInfo, PDS::parseLevelPackInfo,
        [](PDS::LevelPackInfo const& a, PDS::LevelPackInfo const& b) { return a.unlocked == b.unlocked; });

    PDS::ParsedAchievements achievements = PDS::parseAchievementInfo(text);
    checkLimits(achievements, text);
    checkKeys(achievements);
    checkRoundTrip(PDS::mAchievementInfo, achievements, PDS::serializeAchievementInfo,
                   PDS::parseAchievementInfo,
                   [](PDS::AchievementInfo const& a, PDS::AchievementInfo const& b) {
                       return a.progress == b.progress;
                   });

    PDS::ParsedCollectibles collectibles = PDS::parseCollectibleInfo(text);
    checkLimits(collectibles, text);
    checkKeys(collectibles);
    checkRoundTrip(PDS::mCollectibleInfo, collectibles, PDS::serializeCollectibleInfo,
                   PDS::parseCollectibleInfo,
                   [](PDS::CollectibleInfo const& a, PDS::CollectibleInfo const& b) {
                       return a.unlocked == b.unlocked && a.viewed == b.viewed;
                   });

    // Challenge ids read as int and are kept unsigned: only ids that read back as
    // themselves take part in the round trip.
    PDS::ParsedChallenges challenges = PDS::parseChallengeInfo(text);
    checkLimits(challenges, text);
    PDS::ParsedChallenges readable;
    for (auto const& entry : challenges.entries) {
        if (entry.first <= static_cast<unsigned>(INT_MAX)) {
            readable.entries.push_back(entry);
        }
    }
    checkRoundTrip(
        PDS::mChallengeInfo, readable, PDS::serializeChallengeInfo, PDS::parseChallengeInfo,
        [](PDS::ChallengeInfo const& a, PDS::ChallengeInfo const& b) { return a.completed == b.completed; });
    return 0;
}
