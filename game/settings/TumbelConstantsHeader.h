// The names of the game database: the columns of its tables, a few fixed row and
// event names, and value lists stored in it.
//
// All SQL of the game is joined from these names and from the literal table names
// ("LevelInfo", "LevelPackInfo", "Settings", "UserData", "LOWInfo",
// "TimebasedEventInfo", "HubInfo", "CollectibleInfo", "CollectionInfo",
// "ZelkChallengeInfo", "SnorleChallengeInfo", "Achievements", "VoiceInfo").
// The arrays are read by index; their order is fixed. They hold identifiers only:
// no value from outside the program is ever joined into a statement.
//
// The template database content/Tumbel/Data/tobbs.sql defines every column named
// here; the content tests prepare a query of each one against the built database.
#pragma once

#include <string>

namespace TumbelConstants {

// Table "LevelInfo": one row per level, in pack and level order by ID.
inline const std::string LevelInfoFieldNames[20] = {
    "ID",                // 0  int; level order within a pack follows it
    "Name",              // 1  text; the level's text key and the key of its progress
    "Filename",          // 2  text; base name of the level's files
    "PackName",          // 3  text; the pack the level belongs to
    "Stars",             // 4  int; stars earned, 0 to 3
    "Unlocked",          // 5  bool
    "TimesPlayed",       // 6  int
    "TimesFinished",     // 7  int
    "ParTime",           // 8  int; seconds
    "BestScore",         // 9  int
    "CollectibleFound",  // 10 text; the found collectible's name, "0" when none
    "PlayTime",          // 11 int; whole seconds
    "TimesRetried",      // 12 int
    "IgnoreInStarCount", // 13 int; 0 when the level counts in star totals
    "Type",              // 14 int; 2 never unlocked by play, 1 only while Available
    "StartDate",         // 15 SQLite date text
    "EndDate",           // 16 SQLite date text
    "Available",         // 17 bool
    "IsBonus",           // 18 bool
    "ForceVO",           // 19 bool
};

// Table "LevelPackInfo": one row per level pack (chapter).
inline const std::string LevelPackInfoFieldNames[20] = {
    "ID",                    // 0  int; pack order; negative for bonus packs
    "Storyline",             // 1  int; a StorylineType
    "PackName",              // 2  text
    "Hidden",                // 3  bool
    "Unlocked",              // 4  bool
    "StarsRequired",         // 5  int
    "TitleText",             // 6  text key
    "SubtitleText",          // 7  text key
    "LockedText",            // 8  text key
    "MainTexture",           // 9  texture name
    "FrameTexture",          // 10 texture name
    "LockedTexture",         // 11 texture name
    "IsLevelPack",           // 12 int; 1 for a pack of playable levels
    "FB_AlbumName",          // 13 text; the pack's publishing name
    "LS_Unlocked",           // 14 bool
    "SimulateUnlock",        // 15 bool
    "Sandbox_Level",         // 16 text; level file of the pack's sandbox
    "LevelSelectXML",        // 17 text; the pack's level-select layout
    "SandboxLevelSelectXML", // 18 text; its sandbox level-select layout
    "iPadOnly",              // 19 bool
};

// Table "Settings": rows of a name and a value. Rows named by the game: "AudioOn",
// "MusicOn", "VoiceOn", "SubtitlesOn", "CloudSync", "AllowFacebookPublishing",
// "RateAppAvailable", "Graphics", "TargetFramerate" and "DatabaseVersion".
inline const std::string SettingsFieldNames[2] = {
    "Name",  // 0 text; the row's key
    "Value", // 1 the row's value (an int for every row the game names)
};

// Table "UserData": player events and stored values. Entry 0 is the table's name.
inline const std::string PlayerDataFieldNames[5] = {
    "UserData",         // 0 the table
    "ID",               // 1 int
    "EventName",        // 2 text; the row's key
    "EventValue",       // 3 int
    "EventStringValue", // 4 text
};

// EventName values of "UserData" rows. Further events are named where they are used.
inline const std::string PlayerDataEventNames[8] = {
    "PoisonWaterLosses",       // 0
    "StarSeedsKilled",         // 1
    "FirstCollectibleSighted", // 2
    "LastHourCount",           // 3
    "GrubelTouched",           // 4
    "CloudSyncPrompted",       // 5
    "PreferredLanguage",       // 6 the chosen language's name in EventStringValue
    "DailyDose",               // 7
};

// Table "LOWInfo": level-of-the-week entries.
inline const std::string LOWInfoFieldNames[10] = {
    "ID",                // 0
    "Storyline",         // 1 int; the level-of-the-week storyline number (0, 1, 3 or 4)
    "PackName",          // 2
    "DisplayOrder",      // 3
    "LevelName",         // 4
    "DownloadDate",      // 5
    "PortalTexture",     // 6
    "PlayButtonTexture", // 7
    "BannerTexture",     // 8
    "levelStoryline",    // 9 int; the StorylineType the level is played under
};

// Conditions on "LOWInfo" by LOWStorylineType: entry i selects the rows of
// level-of-the-week storyline i (the stored numbers skip 2).
inline const std::string LOWInfoStorylineNameSQL[4] = {
    "Storyline=0",
    "Storyline=1",
    "Storyline=3",
    "Storyline=4",
};

// Table "TimebasedEventInfo": dated events, active from StartDate to EndDate inclusive.
inline const std::string TimebasedEventInfoFieldNames[4] = {
    "ID",        // 0
    "EventName", // 1 text key
    "StartDate", // 2 SQLite date text
    "EndDate",   // 3 SQLite date text
};

// EventName values of "TimebasedEventInfo".
inline const std::string TimebasedEventListNames[4] = {
    "Invalid",   // 0
    "Christmas", // 1
    "QorvelDay", // 2
    "Max",       // 3
};

// Table "HubInfo": pages of the first-generation storyline hub.
inline const std::string HubInfoFieldNames[18] = {
    "ID",            // 0
    "Storyline",     // 1
    "TitleTexture",  // 2
    "MainTexture",   // 3
    "FrameTexture",  // 4
    "TextColor",     // 5
    "TextLine1",     // 6
    "TextLine2",     // 7
    "StarCharacter", // 8
    "ItemCharacter", // 9
    "StarSQL1",      // 10
    "StarSQL2",      // 11
    "ItemSQL1",      // 12
    "ItemSQL2",      // 13
    "TextButton",    // 14
    "AlertText",     // 15
    "Unlocked",      // 16
    "DisplayOrder",  // 17
};

// Table "CollectibleInfo": collectible items.
inline const std::string CollectibleInfoFieldNames[7] = {
    "ID",         // 0 int, from 1
    "Unlocked",   // 1 bool
    "HasViewed",  // 2 bool
    "BaseName",   // 3 text; the collectible's name and key
    "GroupTitle", // 4
    "RowID",      // 5
    "HasFrame",   // 6
};

// Table "CollectionInfo": rows of collectible groups.
inline const std::string CollectionInfoFieldNames[4] = {
    "ID",         // 0
    "GroupTitle", // 1
    "RowID",      // 2
    "LevelFile",  // 3
};

// Tables "ZelkChallengeInfo" and "SnorleChallengeInfo": challenges.
inline const std::string ZelkChallengeInfoFieldNames[8] = {
    "ID",                // 0 int
    "Available",         // 1 bool
    "Completed",         // 2 bool
    "LevelName",         // 3 text; the level file played
    "LevelRequirements", // 4 text handed to the gameplay screen
    "TimesPlayed",       // 5
    "TimesCompleted",    // 6
    "Desc",              // 7 text key of the description
};

// Table "Achievements".
inline const std::string AchievementsFieldNames[5] = {
    "Rowid",           // 0
    "HasViewed",       // 1
    "ID",              // 2 text; the achievement's name and key
    "Progress",        // 3
    "PercentComplete", // 4 float, 0 to 100
};

// Table "VoiceInfo": voice lines.
inline const std::string VoiceInfoFieldNames[10] = {
    "ID",             // 0 int
    "Filename",       // 1 text; the voice file
    "Character",      // 2 text; the speaker
    "LineType",       // 3 text; one of VoiceInfo_LocationTypeNames
    "Location",       // 4 text; a level name, or NULL for everywhere
    "Animation",      // 5 text; a talking animation
    "NextLine",       // 6 text; Filename of the reply, NULL or empty for none
    "IsReply",        // 7 int; 1 for a line only spoken as a reply
    "AppearFromPack", // 8 int; first pack index where the line may be spoken
    "NextLineDelay",  // 9 float; seconds before the reply
};

// LineType values of "VoiceInfo", indexed by VoiceInfo_LocationTypes.
inline const std::string VoiceInfo_LocationTypeNames[19] = {
    "LevelIntro",            // 0
    "LevelWin",              // 1
    "LevelFail",             // 2
    "IdleBark",              // 3
    "LevelIntro_Bonus",      // 4
    "LevelWin_Bonus",        // 5
    "LevelFail_Bonus",       // 6
    "IdleBark_Bonus",        // 7
    "LevelEvent",            // 8
    "Zelk_LevelIntro",       // 9
    "Zelk_LevelWin",         // 10
    "Zelk_LevelFail",        // 11
    "Zelk_IdleBark",         // 12
    "Zelk_LevelIntro_Bonus", // 13
    "Zelk_LevelWin_Bonus",   // 14
    "Zelk_LevelFail_Bonus",  // 15
    "Zelk_IdleBark_Bonus",   // 16
    "Zelk_LevelEvent",       // 17
    "Zelk_Interrupted",      // 18
};

// Names of the talking animations of the voice-line speakers.
inline const std::string TalkAnimNames[9] = {
    "TalkPardekLoop", // 0
    "TalkPardekIn",   // 1
    "TalkPardekOut",  // 2
    "TalkJorrIn",     // 3
    "TalkJorrLoop",   // 4
    "TalkJorrOut",    // 5
    "TalkZelkIn",     // 6
    "TalkZelkLoop",   // 7
    "TalkZelkOut",    // 8
};

} // namespace TumbelConstants
