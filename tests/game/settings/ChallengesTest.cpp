// Challenge look-ups by ID and by level file name.
#include "SettingsTestSupport.h"

using Tumbel::GameSettings;
using namespace SettingsTest;

namespace {

// Checks what the challenge queries of GameSettings return, and what they write through their
// reference arguments, for IDs and levels with one row, several rows or none. The rows come from
// the GameDatabaseTest fixture. Look-ups by level also change the shared currentLevelChallengeID,
// so the order of calls matters in the availability test.
class ChallengesTest : public GameDatabaseTest {};

TEST_F(ChallengesTest, DescriptionAndInfoById) {
    bool available = false;
    EXPECT_EQ(GameSettings::getChallengeDescription(1, available), "Beat it in 20 s");
    EXPECT_TRUE(available);
    EXPECT_EQ(GameSettings::getChallengeDescription(2, available), "No cuts");
    EXPECT_FALSE(available);
    EXPECT_EQ(GameSettings::getChallengeDescription(99, available), "ERR");
    // The flag was false before this call, so an unknown ID sets it to true and doesn't just leave
    // it alone.
    EXPECT_TRUE(available);

    // The filler text shows whether a call wrote to the strings; for the unknown ID 99 it has to
    // survive.
    std::string level = "keep";
    std::string requirements = "keep";
    available = true;
    GameSettings::getChallengeInfo(2, available, level, requirements);
    EXPECT_FALSE(available);
    EXPECT_EQ(level, "o'neil");
    EXPECT_EQ(requirements, "NoCuts=1;Quote='");

    level = requirements = "keep";
    GameSettings::getChallengeInfo(99, available, level, requirements);
    EXPECT_EQ(level, "keep");
    EXPECT_EQ(requirements, "keep");
}

TEST_F(ChallengesTest, RequirementsAndAvailabilityByIdOrLevel) {
    // By level, the row with the lowest ID wins (ID 1 over ID 5 for lemons_2).
    EXPECT_EQ(GameSettings::getChallengeRequirements(-1, "lemons_2"), "Time=20");
    EXPECT_EQ(GameSettings::getChallengeRequirements(-1, "o'neil"), "NoCuts=1;Quote='");
    // ID 5 is hidden behind ID 1 when asked for by level, so only its own ID reaches it.
    EXPECT_EQ(GameSettings::getChallengeRequirements(5, ""), "REQ_LATER_ROW");
    EXPECT_EQ(GameSettings::getChallengeRequirements(-1, ""), "");
    EXPECT_EQ(GameSettings::getChallengeRequirements(-1, "lemons_1"), "");

    // Looking up by level sets the current challenge, even for one not available.
    EXPECT_FALSE(GameSettings::getChallengeAvailability(-1, "o'neil"));
    EXPECT_EQ(GameSettings::currentLevelChallengeID, 2);
    EXPECT_TRUE(GameSettings::getChallengeAvailability(-1, "lemons_2"));
    EXPECT_EQ(GameSettings::currentLevelChallengeID, 1);

    // By ID, or without a row, it stays as it is.
    EXPECT_TRUE(GameSettings::getChallengeAvailability(5, "o'neil"));
    EXPECT_FALSE(GameSettings::getChallengeAvailability(2, ""));
    EXPECT_FALSE(GameSettings::getChallengeAvailability(-1, "lemons_1"));
    EXPECT_FALSE(GameSettings::getChallengeAvailability(-1, ""));
    EXPECT_EQ(GameSettings::currentLevelChallengeID, 1);
}

TEST_F(ChallengesTest, OlderChallengeListAndItsSwitch) {
    bool available = true;
    bool shown = true;
    EXPECT_EQ(GameSettings::getChallengeForLevel("lemons_3", available, shown), 4);
    EXPECT_TRUE(available);
    EXPECT_TRUE(shown);

    EXPECT_EQ(GameSettings::getChallengeForLevel("o'neil", available, shown), 8);
    EXPECT_FALSE(available);
    EXPECT_FALSE(shown);

    // The switch takes effect on the very next call, and it changes only whether the challenge is
    // shown, not whether it is available.
    exec("INSERT INTO Settings (Name, Value) VALUES ('PresentUnavailableChallenges', 1)");
    EXPECT_EQ(GameSettings::getChallengeForLevel("o'neil", available, shown), 8);
    EXPECT_FALSE(available);
    EXPECT_TRUE(shown);

    // With no row both flags are written as false, even with the switch on.
    EXPECT_EQ(GameSettings::getChallengeForLevel("lemons_1", available, shown), -1);
    EXPECT_FALSE(available);
    EXPECT_FALSE(shown);
}

} // namespace
