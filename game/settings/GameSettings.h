// The game's global state and the rules over the game database.
//
// GameSettings holds which storyline, level pack and level the player is in, how the
// current level is played, navigation flags that screens leave for each other, the
// audio switches, folders, asset-name suffixes, frame timing and the two render
// textures. Its static functions read and write the game database: stars and
// unlocking, scores, level names and pack titles, challenges, the level of the week
// and the settings rows.
//
// Every statement binds its values; table and column names come from
// TumbelConstants. Walks that turn a position into a level or a pack go in ID order.
// All of it is used on the main thread only.
#pragma once

#include "Vostrel/core/Language.h"
#include "Vostrel/core/PropertyList.h"
#include "Vostrel/core/SharedPtr.h"
#include "game/settings/TumbelConstants.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Vostrel {
class Texture;
class Vector2;
class Widget_Label;
class Widget_PushButton;
}

namespace Tumbel {

class GameSettings {
public:
    GameSettings() = delete;

    // ---- Current storyline, level pack and level -------------------------------------
    // A StorylineType: 1000, 1001 or 1002 (the main menu also stores level-of-the-week
    // storyline numbers from 0 here).
    static int currentStoryline;
    // Zero-based position of the current pack among its storyline's level packs, in ID
    // order; -1 for none or a secret level.
    static int currentLevelPackIndex;
    static std::string currentLevelPackName;
    static std::string currentLevelPackFacebookName;
    static int currentLevelPackViewIndex;
    static std::string selectedLevelPackName;
    // Zero-based position of the current level within its pack, in ID order; -1 for a
    // level-of-the-week level.
    static int currentLevelIndex;
    static std::string currentLevelName;
    static std::vector<std::string> mLevelList;
    static std::string mCurrentBonusFileName;
    static Vostrel::SharedPtr<Vostrel::Texture> currentLevelBackgroundTexture;
    static std::map<TumbelConstants::MusicGroups, int> currentLevelMusic;
    static int currentTrackPlayCount;
    static std::string lastCollectedObjName;
    static int currentLevelChallengeID;
    static int lastChallengeAttempt;

    // ---- How the current level is played ---------------------------------------------
    static bool currentLevelIsBonus;
    static bool currentLevelIsSecret;
    static bool currentLevelIsChallenge;
    static bool currentLevelIsLOTW;
    static bool currentLevelIsSandbox;
    static bool mPlaySandbox;
    static bool mIsSandbox;
    static bool mAtPreoff;
    static std::string mLevelAfterPreoff;
    static int mHiddenLevelPreviousScreen;
    static int currentScreenIndex;

    // ---- Navigation and display flags ------------------------------------------------
    static bool challenge2game;
    static bool game2challenge;
    static bool game2collectible;
    static bool changeStoryline;
    static bool tobbsLevel2Challenge;
    static bool didExplode;
    static bool shouldShowBrampHint;
    static bool mShowLOTWNotification;
    static bool mTerminatingApp;
    static bool isTakingScreenShot;
    static bool showDebugInfoOverlay;
    static bool showFingerTexture;
    static bool mChristmasTheme;
    static bool isWardel;
    static bool isK27;
    static bool checkForTELDVO;

    // ---- Audio switches ----------------------------------------------------------------
    static bool musicOn;
    static bool soundOn;
    static bool voiceOn;
    static bool subtitlesOn;

    // ---- Language ----------------------------------------------------------------------
    static int systemLanguage;
    static const int mLanguageCount = 11;
    // The supported languages in cycling order (Korean follows Russian).
    static const int mLanguageList[mLanguageCount];

    // ---- Level of the week --------------------------------------------------------------
    // The entry of level-of-the-week storyline 0: its level name and level file name.
    static std::string mLOTWQuibLevelName;
    static std::string mLOTWQuibFileName;
    // ID of the pack a level-of-the-week level was started from (-1 before any), kept
    // apart from currentLevelPackIndex, which holds the pack's position.
    static int mLOTWPackID;

    // ---- Folders and asset-name suffixes ------------------------------------------------
    static std::string ContentBasePath;
    static std::string UserStoreBasePath;
    static std::string promotionSuffix;
    static std::string themeSuffix;
    static std::string seedSuffix;

    // ---- Frame timing and device ---------------------------------------------------------
    static float frameTime;
    static float weightRatio;
    static int TargetFramerate;
    // Threads of the fluid step: 1 on the TV (one core to spare), 0 (every core) on a
    // desktop; TUMBEL_FLUID_THREADS in the environment sets it at start-up.
    static int FluidThreads;
    static int CurrentDeviceOrientation;
    static bool AllowDeviceRotation;

    // ---- Render textures ---------------------------------------------------------------
    static Vostrel::SharedPtr<Vostrel::Texture> rockRTT;
    static bool RockRTTCreate;
    static Vostrel::SharedPtr<Vostrel::Texture> resultsRTT;
    static bool ResultsRTTCreate;

    // ---- State operations ----------------------------------------------------------------
    // The name, or the name followed by "_" and the suffix when the suffix is set.
    static std::string appendPromotion(std::string name);
    static std::string appendTheme(std::string name);
    static std::string appendSeedSuffix(std::string name);
    // Start-up and shut-down hooks; the state needs nothing loaded or saved as a whole.
    static void loadSettings();
    static void saveSettings();

    // ---- Analytics ---------------------------------------------------------------------------
    // Where the game's analytics events go: the game object installs its
    // sendAnalyticsEvent here. Without a sink an event is dropped.
    typedef std::function<void(char const* name, Vostrel::PropertyList const& properties)> AnalyticsSink;
    static AnalyticsSink mAnalyticsSink;
    static void sendAnalyticsEvent(char const* name, Vostrel::PropertyList const& properties);

    // ---- Stars, unlocking and scores ---------------------------------------------------
    // Counted levels are those with IgnoreInStarCount 0; each has three stars to earn.
    static int getStarCountForChapter(std::string const& packName);
    static int getLevelCountForChapter(std::string const& packName);
    static int getTotalStarCountForChapter(std::string const& packName);
    // Earned and obtainable totals of a storyline run over the same packs: its level
    // packs with an ID of 0 or more, except 9999 and, on this device class, 13. A
    // storyline without such packs has none.
    static int getStarCount(TumbelConstants::StorylineType storyline);
    // With includeNegativeIds the storyline's bonus packs (negative IDs) count as well.
    static int getTotalLevelCount(TumbelConstants::StorylineType storyline, bool includeNegativeIds);
    static int getTotalStarCount(TumbelConstants::StorylineType storyline);
    static int getBonusLevelStarCount();
    static int getTotalBonusLevelCount();

    // The level after the current one is the current pack's level at position
    // currentLevelIndex + 1. At the last level of a pack it "exists" without a row:
    // nothing is unlocked, the unlock answers true and the next file name is empty.
    // Unlocks the next level; false for bonus and challenge levels, for a next level
    // that play may not unlock, and when the update failed or changed no row.
    static bool unlockNextLevel();
    static bool nextLevelUnlockable();
    // Sets fileName to the next level's file name (no folder, no extension) when the
    // player may go on to it; leaves it unchanged otherwise.
    static void getNextLevelPath(std::string& fileName);
    static bool onLastLevelInPack();
    // The first locked level pack of the current storyline (ID 0 or more) whose stars
    // required are reached with extraStars more; rowIndex is its pack position.
    static bool canUnlockNextLevelPack(int& rowIndex, int extraStars);
    // Unlocks every locked level pack of the current storyline whose stars required are
    // reached; rowIndex is the position of the last one. True when a pack was unlocked.
    static bool unlockNextLevelPack(int& rowIndex);
    // {time bonus, star score, overflow-drop score, total}.
    static std::vector<int> calculateScores(int playTime, int parTime, int stars, int overflowDrops);

    // ---- Level names and pack titles ---------------------------------------------------
    // The short display form of a level: "<character> <pack>-<level>", the bonus word
    // and level number for a bonus level, "XL <level>" while the current pack is
    // "LP_XL"; "" when either index is -1. withWord puts the word "level" first.
    static std::string levelShorthand(int packIndex, int levelIndex, int storyline, bool bonus,
                                      bool withWord);
    // The same for a level file name, its positions found in the database; "ERR" when
    // the level or its pack is unknown.
    static std::string levelShorthand(std::string const& levelFileName, bool withWord);
    // The same for the current level.
    static std::string levelShorthand(bool withWord);
    static std::string levelPackNameForAnalytics(int groupIndex, int packIndex, int storyline, bool bonus);
    static std::string levelPackNameForAnalytics();
    // "<title>: <subtitle>" of a pack; "" for an unknown pack.
    static std::string getChapterTitle(std::string const& packName);
    // The title of the n-th pack with an ID of 0 or more, in ID order; "BAD INDEX!" when
    // there is none.
    static std::string getChapterTitle(int n);
    static std::string getChapterTitleShort(std::string const& packName);

    // ---- Challenges --------------------------------------------------------------------
    // "ERR" (and available true) for an unknown challenge.
    static std::string getChallengeDescription(int challengeID, bool& available);
    // Outputs left unchanged for an unknown challenge.
    static void getChallengeInfo(int challengeID, bool& available, std::string& levelName,
                                 std::string& requirements);
    // challengeID -1 looks the challenge up by level file name; with several rows the
    // one with the lowest ID counts.
    static std::string getChallengeRequirements(int challengeID, std::string levelName);
    // Looking up by level (-1) also makes the row's ID currentLevelChallengeID.
    static bool getChallengeAvailability(int challengeID, std::string levelName);
    // Reads the older challenge table; shown is true for an available challenge, else
    // as the Settings row "PresentUnavailableChallenges" says. -1 when none.
    static int getChallengeForLevel(std::string const& levelName, bool& available, bool& shown);

    // ---- Level of the week ---------------------------------------------------------------
    // Only level-of-the-week storyline 0 is served; other numbers change nothing.
    static void updateLOTWParameters(TumbelConstants::LOWStorylineType storyline);
    // Makes the entry the current level and opens the gameplay screen under the fade.
    static void goPlayLOTWLevel(TumbelConstants::LOWStorylineType storyline);
    // The gameplay screen's parameters and the transition's parameters of a
    // level-of-the-week start.
    static Vostrel::PropertyList _lotwGameProperties();
    static Vostrel::PropertyList _lotwTransitionProperties();

    // ---- Settings rows and player events -------------------------------------------------
    // Each runs one statement and never inserts a row: a getter of a missing row answers
    // its default, a setter of a missing row changes nothing and answers false.
    static bool getCloudSyncSetting();
    static bool setCloudSyncSetting(bool on);
    // -1 when the row is missing.
    static int getAllowFacebookPublishing();
    static bool setAllowFacebookPublishing(int value);
    static bool hasPromptedForCloudSync();
    static bool setPromptedForCloudSync(bool on);
    // Stores the current language's name in the "PreferredLanguage" event.
    static bool setLanguageInDB();

    // ---- Languages and game fonts --------------------------------------------------------
    // True for the eleven languages of mLanguageList.
    static bool languageIsSupported(Vostrel::Language& language);
    // Makes the next language of mLanguageList current (a Spanish entry becomes
    // SPANISH_NTSC), broadcasts MID_ReloadLocalization and stores it. The fonts are the
    // caller's to reload.
    static void nextLanguage();
    // Registers "normal", "outlined" and "outlined-huge-numbers" for the current language
    // with their picture glyphs, unless "normal" already has the language's face. Fonts
    // are re-registered, never removed, so widgets that hold a replaced font still draw.
    static void reloadGameFonts();
    // Wraps the label's text into its box (minus paddings) in the font "normal".
    static void wrapTextInLabel(Vostrel::Widget_Label* label);

    // ---- Fluid textures and sound ----------------------------------------------------------
    // texture1/texture2 of every fluid description: "water_cloud.webp"; texture3:
    // "water_alpha.webp".
    static void loadFluidTextures();
    // Reloads both fluid textures' image data into the same texture objects.
    static void reloadFluidTextures();
    // Reads the sound list again and re-applies the Settings sound switches; a list that
    // cannot be read changes nothing.
    static void reinitializeSoundManager();

    // Level start (packs, levels, speed-run rows, analytics, the gameplay screen).
    // Looks a level file up: outputs are left as they are when the file or its pack is not
    // in the database.
    static void packAndLevelInfoFromLevelFilename(std::string const& fileName, std::string& packName,
                                                  int& packIndex, std::string& packPublishingName,
                                                  std::string& levelName, int& levelIndex, int& storyline,
                                                  bool& bonus, bool& secret, bool& unlocked);
    static void goPlayLevel(std::string const& fileName, bool force, int challengeID, bool showIntro);
    static void goPlayPack(std::string const& packName, int packIndex, bool& wentToLevelSelect);
    // Broadcasts MID_LevelStarted with the current level and pack.
    static void levelStarted();
    // The collectible's picture index (its ID - 1), or -1 when the name is not listed.
    static int getCollectibleTextureIndex(std::string const& baseName);

    // Widget copies for rows built from one layout template. The copy is named newId and
    // moved by step x index; a non-empty texture name loads "/Tumbel/Textures/<name>" (into
    // slot 0 of a label, as the normal and hilight faces of a button) and a non-empty text
    // replaces the template's, through the string table when localise is set. Null (logged)
    // for a null template and when a required text or texture name is empty. The caller
    // owns the copy and adds it to its widget manager.
    static Vostrel::Widget_Label* copyAndFormatLabel(Vostrel::Widget_Label* templ, int newId, int index,
                                                     Vostrel::Vector2 const& step, std::string const& text,
                                                     std::string const& textureName, bool needText,
                                                     bool needTexture, bool localise);
    static Vostrel::Widget_PushButton*
    copyAndFormatButton(Vostrel::Widget_PushButton* templ, int newId, int index, Vostrel::Vector2 const& step,
                        std::string const& text, std::string const& textureName,
                        std::string const& hilightTextureName, bool needText, bool localise);

    // The screens layer installs these when its screen factory is made; an empty hook logs
    // and does nothing.
    struct Hooks {
        std::function<void(Vostrel::PropertyList const&)> goGame;
        std::function<void(Vostrel::PropertyList const&)> goChapterSelect;
        std::function<void(int packIndex, std::string const& nextLevel)> goPreoff;
        std::function<void(bool popFirst)> goLevelSelect;
        // Installed by the notification panels: reloads their fonts after reloadGameFonts.
        std::function<void()> reloadFont;
    };
    static Hooks& hooks();
};

} // namespace Tumbel
