-- The template game database "/Tumbel/Data/tobbs.db".
--
-- The build runs this script into a fresh file (tools/dbbuild). On first start the
-- game copies the result into the user folder; from then on the game only updates
-- rows, it never inserts any. So every row the game reads or updates must be here.
--
-- Conventions:
--  * Info tables have ID as their INTEGER PRIMARY KEY, so a plain scan returns rows
--    in ID order, which is the order of packs and of levels within a pack.
--  * No secondary indexes: they could change the order in which rows come back.
--  * Counters and flags are NOT NULL with a default, so that adding to them never
--    meets a NULL (NULL + 1 stays NULL).
--  * Text keys (level names, pack titles, achievement texts, challenge descriptions)
--    must have an English text in "/Tumbel/Script/TQ.txt"; the content tests check it.

------------------------------------------------------------------------------------
-- Settings: one row per setting, looked up by Name.
CREATE TABLE Settings (
    Name  TEXT    NOT NULL,
    Value INTEGER NOT NULL DEFAULT 0
);

INSERT INTO Settings (Name, Value) VALUES
    ('DatabaseVersion', 6),          -- format version of this database
    ('AudioOn', 1),                  -- sound effects switch
    ('MusicOn', 1),                  -- music switch
    ('VoiceOn', 1),                  -- voice lines switch
    ('SubtitlesOn', 1),              -- subtitles switch
    ('CloudSync', 0),                -- progress synchronised with cloud storage
    ('AllowFacebookPublishing', 0),  -- results may be published to the social network
    ('RateAppAvailable', 0),         -- a store page to rate the game exists (none on the TV)
    ('Graphics', 4),                 -- graphics quality: 4 high, 2 medium, 1 low
    ('TargetFramerate', 0);          -- 1 when the full frame rate is targeted

------------------------------------------------------------------------------------
-- UserData: player events and single stored values, looked up by EventName.
CREATE TABLE UserData (
    ID               INTEGER PRIMARY KEY,
    EventName        TEXT    NOT NULL,
    EventValue       INTEGER NOT NULL DEFAULT 0,
    EventStringValue TEXT    NOT NULL DEFAULT ''
);

INSERT INTO UserData (ID, EventName, EventValue, EventStringValue) VALUES
    (1,  'PoisonWaterLosses', 0, ''),
    (2,  'StarSeedsKilled', 0, ''),              -- counts dead stars over the player's history
    (3,  'FirstCollectibleSighted', 0, ''),
    (4,  'LastHourCount', 0, ''),
    (5,  'GrubelTouched', 0, ''),
    (6,  'CloudSyncPrompted', 0, ''),
    (7,  'PreferredLanguage', -1, ''),           -- -1: no language chosen yet
    (8,  'DailyDose', 0, ''),                    -- consecutive days; text: last day seen
    (9,  'SpeedDemon_PreviousLevelPack', -1, ''),-- -1: no run recorded yet
    (10, 'SpeedDemon_TimeStamp', 0, ''),         -- text: seconds since 1970 when the run began
    (11, 'SpeedDemon_LevelsCompleted', 0, ''),   -- text: level indexes, each followed by ","
    (12, 'PromotionSuffix', 0, ''),              -- text: suffix for promotional assets
    (13, 'ThemeSuffix', 0, ''),                  -- text: suffix for themed assets
    (14, 'RateMePromptEligible', 1, ''),
    (15, 'RateMePromptNumToPrompt', 10, ''),     -- finished plays before the next rating prompt
    (16, 'DateOfNextTELDCheck', 0, ''),
    (17, 'Player_Seen_Bramp', 0, '');

------------------------------------------------------------------------------------
-- Level packs (chapters). Negative IDs are bonus packs. The story packs take IDs 10 and up:
-- the episode select names a pack's widgets by its ID (title card ID + 692, play button
-- ID + 992), and IDs below 10 would be the ids of that layout's templates. Sandbox_Level is
-- the level running under the pack's calendar; SandboxLevelSelectXML a calendar layout of
-- its own ('' for the default "SN_LevelSelect_Sandbox.xml").
CREATE TABLE LevelPackInfo (
    ID                    INTEGER PRIMARY KEY,
    Storyline             INTEGER NOT NULL,            -- 1000, 1001 or 1002
    PackName              TEXT    NOT NULL,
    Hidden                INTEGER NOT NULL DEFAULT 0,
    Unlocked              INTEGER NOT NULL DEFAULT 0,
    StarsRequired         INTEGER NOT NULL DEFAULT 0,
    TitleText             TEXT    NOT NULL DEFAULT '', -- text key
    SubtitleText          TEXT    NOT NULL DEFAULT '', -- text key
    LockedText            TEXT    NOT NULL DEFAULT '', -- text key
    MainTexture           TEXT    NOT NULL DEFAULT '',
    FrameTexture          TEXT    NOT NULL DEFAULT '',
    LockedTexture         TEXT    NOT NULL DEFAULT '',
    IsLevelPack           INTEGER NOT NULL DEFAULT 1,
    FB_AlbumName          TEXT    NOT NULL DEFAULT '',
    LS_Unlocked           INTEGER NOT NULL DEFAULT 0,
    SimulateUnlock        INTEGER NOT NULL DEFAULT 0,
    Sandbox_Level         TEXT    NOT NULL DEFAULT '', -- level file of the pack's sandbox, '' for none
    LevelSelectXML        TEXT    NOT NULL DEFAULT '',
    SandboxLevelSelectXML TEXT    NOT NULL DEFAULT '',
    iPadOnly              INTEGER NOT NULL DEFAULT 0
);

INSERT INTO LevelPackInfo (ID, Storyline, PackName, Unlocked, StarsRequired,
                           TitleText, SubtitleText, LockedText,
                           MainTexture, FrameTexture, LockedTexture,
                           IsLevelPack, FB_AlbumName, LevelSelectXML,
                           Sandbox_Level, SandboxLevelSelectXML) VALUES
    (10, 1000, 'LP_LEMONS', 1, 0,
     'LP_LEMONS_TITLE', 'LP_LEMONS_SUBTITLE', 'LP_LEMONS_LOCKED',
     'LP_LEMONS_main.png', 'pack_frame.png', 'pack_locked.png',
     1, 'Lemons', 'SN_LevelSelect_LP_LEMONS.xml',
     'lemons_sandbox', ''),
    (11, 1000, 'LP_GARDEN', 0, 15,
     'LP_GARDEN_TITLE', 'LP_GARDEN_SUBTITLE', 'LP_GARDEN_LOCKED',
     'LP_GARDEN_main.png', 'pack_frame.png', 'pack_locked.png',
     1, 'Garden', 'SN_LevelSelect_LP_GARDEN.xml',
     'garden_sandbox', 'SN_LevelSelect_Sandbox_LP_GARDEN.xml'),
    (12, 1000, 'LP_SPRINGS', 0, 40,
     'LP_SPRINGS_TITLE', 'LP_SPRINGS_SUBTITLE', 'LP_SPRINGS_LOCKED',
     'LP_SPRINGS_main.png', 'pack_frame.png', 'pack_locked.png',
     1, 'Springs', 'SN_LevelSelect_LP_SPRINGS.xml',
     'springs_sandbox', '');

-- Bonus packs (negative IDs, no page of their own): the hidden levels that complete rows
-- of the collection open, in the order of their CollectionInfo rows, and the levels that
-- the bonus character's completed challenge panels open, one per panel in ID order.
INSERT INTO LevelPackInfo (ID, Storyline, PackName, Unlocked, TitleText, IsLevelPack, FB_AlbumName) VALUES
    (-2, 1000, 'LP_HIDDEN', 1, 'LP_HIDDEN', 0, 'Hidden'),
    (-1, 1002, 'LP_BONUS_ZELK', 1, 'LP_BONUS_ZELK', 0, 'Challenges');

------------------------------------------------------------------------------------
-- Levels. Name is the level's text key and the key of its progress; Filename is the
-- base name of "/Tumbel/Levels/<Filename>.png" and ".xml", made from content/levels/
-- <Filename>.level. ParTime is in seconds of the player's clock (game time runs 1.5 times
-- as fast); the solve test wins every level's recorded solution within it.
CREATE TABLE LevelInfo (
    ID                INTEGER PRIMARY KEY,
    Name              TEXT    NOT NULL,               -- text key
    Filename          TEXT    NOT NULL,
    PackName          TEXT    NOT NULL,
    Stars             INTEGER NOT NULL DEFAULT 0,     -- 0 to 3
    Unlocked          INTEGER NOT NULL DEFAULT 0,
    TimesPlayed       INTEGER NOT NULL DEFAULT 0,
    TimesFinished     INTEGER NOT NULL DEFAULT 0,
    ParTime           INTEGER NOT NULL DEFAULT 0,     -- seconds
    BestScore         INTEGER NOT NULL DEFAULT 0,
    CollectibleFound  TEXT    NOT NULL DEFAULT '0',   -- '0' when none found
    PlayTime          INTEGER NOT NULL DEFAULT 0,     -- whole seconds played in total
    TimesRetried      INTEGER NOT NULL DEFAULT 0,
    IgnoreInStarCount INTEGER NOT NULL DEFAULT 0,
    Type              INTEGER NOT NULL DEFAULT 0,     -- 0 ordinary, 1 while Available, 2 never by play
    StartDate         TEXT,                           -- SQLite date text, NULL when undated
    EndDate           TEXT,
    Available         INTEGER NOT NULL DEFAULT 1,
    IsBonus           INTEGER NOT NULL DEFAULT 0,
    ForceVO           INTEGER NOT NULL DEFAULT 0
);

INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime) VALUES
    (1, 'LEVEL_LEMONS_01', 'lemons_01', 'LP_LEMONS', 1, 30),
    (2, 'LEVEL_LEMONS_02', 'lemons_02', 'LP_LEMONS', 0, 35),
    (3, 'LEVEL_LEMONS_03', 'lemons_03', 'LP_LEMONS', 0, 25),
    (4, 'LEVEL_LEMONS_04', 'lemons_04', 'LP_LEMONS', 0, 30),
    (5, 'LEVEL_LEMONS_05', 'lemons_05', 'LP_LEMONS', 0, 20),
    (6, 'LEVEL_LEMONS_06', 'lemons_06', 'LP_LEMONS', 0, 25),
    (7, 'LEVEL_LEMONS_07', 'lemons_07', 'LP_LEMONS', 0, 35),
    (8, 'LEVEL_LEMONS_08', 'lemons_08', 'LP_LEMONS', 0, 50),
    (9, 'LEVEL_LEMONS_09', 'lemons_09', 'LP_LEMONS', 0, 40),
    (10, 'LEVEL_LEMONS_10', 'lemons_10', 'LP_LEMONS', 0, 25),
    (11, 'LEVEL_GARDEN_01', 'garden_01', 'LP_GARDEN', 1, 45),
    (12, 'LEVEL_GARDEN_02', 'garden_02', 'LP_GARDEN', 0, 45),
    (13, 'LEVEL_GARDEN_03', 'garden_03', 'LP_GARDEN', 0, 55),
    (14, 'LEVEL_GARDEN_04', 'garden_04', 'LP_GARDEN', 0, 35),
    (15, 'LEVEL_GARDEN_05', 'garden_05', 'LP_GARDEN', 0, 35),
    (16, 'LEVEL_GARDEN_06', 'garden_06', 'LP_GARDEN', 0, 25),
    (17, 'LEVEL_GARDEN_07', 'garden_07', 'LP_GARDEN', 0, 45),
    (18, 'LEVEL_GARDEN_08', 'garden_08', 'LP_GARDEN', 0, 35),
    (19, 'LEVEL_GARDEN_09', 'garden_09', 'LP_GARDEN', 0, 40),
    (20, 'LEVEL_GARDEN_10', 'garden_10', 'LP_GARDEN', 0, 35),
    (21, 'LEVEL_SPRINGS_01', 'springs_01', 'LP_SPRINGS', 1, 30),
    (22, 'LEVEL_SPRINGS_02', 'springs_02', 'LP_SPRINGS', 0, 30),
    (23, 'LEVEL_SPRINGS_03', 'springs_03', 'LP_SPRINGS', 0, 30),
    (24, 'LEVEL_SPRINGS_04', 'springs_04', 'LP_SPRINGS', 0, 35),
    (25, 'LEVEL_SPRINGS_05', 'springs_05', 'LP_SPRINGS', 0, 35),
    (26, 'LEVEL_SPRINGS_06', 'springs_06', 'LP_SPRINGS', 0, 40),
    (27, 'LEVEL_SPRINGS_07', 'springs_07', 'LP_SPRINGS', 0, 45),
    (28, 'LEVEL_SPRINGS_08', 'springs_08', 'LP_SPRINGS', 0, 45),
    (29, 'LEVEL_SPRINGS_09', 'springs_09', 'LP_SPRINGS', 0, 30),
    (30, 'LEVEL_SPRINGS_10', 'springs_10', 'LP_SPRINGS', 0, 35);

-- Bonus levels (IsBonus 1): the hidden levels of the collection rows, unlocked by the
-- gallery once their row is complete, and the bonus character's levels, unlocked by the
-- challenge list once a panel is complete.
INSERT INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, IsBonus) VALUES
    (31, 'LEVEL_LEMONS_HIDDEN', 'lemons_hidden', 'LP_HIDDEN', 0, 30, 1),
    (32, 'LEVEL_GARDEN_HIDDEN', 'garden_hidden', 'LP_HIDDEN', 0, 30, 1),
    (33, 'LEVEL_SPRINGS_HIDDEN', 'springs_hidden', 'LP_HIDDEN', 0, 30, 1),
    (34, 'LEVEL_ZELK_BONUS_01', 'zelk_bonus_01', 'LP_BONUS_ZELK', 0, 30, 1),
    (35, 'LEVEL_ZELK_BONUS_02', 'zelk_bonus_02', 'LP_BONUS_ZELK', 0, 30, 1);

------------------------------------------------------------------------------------
-- Achievements. ID is the achievement's name and text key; its texts are the keys
-- ID, ID + "_HOWTO" and ID + "_EARNED". Progress counts events towards the
-- achievement; PercentComplete is 0 to 100. Rowid orders the shelves of the
-- achievements screen, SortingGroup the achievement list.
CREATE TABLE Achievements (
    Rowid                INTEGER PRIMARY KEY,
    HasViewed            INTEGER NOT NULL DEFAULT 0,
    ID                   TEXT    NOT NULL,
    Progress             INTEGER NOT NULL DEFAULT 0,
    PercentComplete      REAL    NOT NULL DEFAULT 0,
    Hidden               INTEGER NOT NULL DEFAULT 0,
    PreEarnedDescription TEXT    NOT NULL,            -- text key
    EarnedDescription    TEXT    NOT NULL,            -- text key
    Image                TEXT    NOT NULL,            -- under the achievements image folder
    Points               INTEGER NOT NULL DEFAULT 10,
    SortingGroup         INTEGER NOT NULL,
    FacebookDescription  TEXT    NOT NULL             -- text key
);

CREATE TEMP TABLE NewAchievements (Rowid INTEGER PRIMARY KEY, ID TEXT NOT NULL, Points INTEGER NOT NULL);
INSERT INTO NewAchievements (Rowid, ID, Points) VALUES
    (1,  'ACH_LP_LEMONS', 10),
    (2,  'ACH_TRISTAR_LP_LEMONS', 20),
    (3,  'ACH_LP_GARDEN', 10),
    (4,  'ACH_TRISTAR_LP_GARDEN', 20),
    (5,  'ACH_CONFIDENCE', 10),
    (6,  'ACH_EFFICIENT_CUT', 10),
    (7,  'ACH_QUICK_FINISH', 20),
    (8,  'ACH_WATER_WISE', 10),
    (9,  'ACH_CLEANLINESS', 10),
    (10, 'ACH_NOT_A_QUITTER', 10),
    (11, 'ACH_SPEED_DEMON', 20),
    (12, 'ACH_HOWD_THAT_GET_THERE', 10),
    (13, 'ACH_TREASURE_HUNTER', 20),
    (14, 'ACH_BONUS_TIME', 20),
    (15, 'ACH_ACID_RAIN', 10),
    (16, 'ACH_ACID_WASH', 20),
    (17, 'ACH_WATER_U_DOING', 20),
    (18, 'ACH_NOT_A_DROP', 10),
    (19, 'ACH_STARTLED', 20),
    (20, 'ACH_MUSHROOM_SOUP', 20),
    (21, 'ACH_CIRCUIT_BREAKER', 20),
    (22, 'ACH_GREEN_THUMBS', 20),
    (23, 'ACH_DEFORESTATION', 20),
    (24, 'ACH_SANDBOX', 10),
    (25, 'ACH_DAILY_DOSE', 10),
    (26, 'ACH_NOTIFIED', 10),
    (27, 'ACH_MINING_LASER', 10),
    (28, 'ACH_LP_SPRINGS', 10),
    (29, 'ACH_TRISTAR_LP_SPRINGS', 20);

INSERT INTO Achievements (Rowid, ID, PreEarnedDescription, EarnedDescription, Image, Points,
                          SortingGroup, FacebookDescription)
    SELECT Rowid, ID, ID || '_HOWTO', ID || '_EARNED', ID || '.png', Points, Rowid, ID || '_EARNED'
    FROM NewAchievements ORDER BY Rowid;
DROP TABLE NewAchievements;

------------------------------------------------------------------------------------
-- Tables whose content comes with later content. They exist with all their columns
-- so that every query of the game prepares; an empty table reads as "nothing there".

-- Level of the week. Storyline is the level-of-the-week storyline number (0, 1, 3, 4);
-- levelStoryline the storyline the level is played under.
CREATE TABLE LOWInfo (
    ID                INTEGER PRIMARY KEY,
    Storyline         INTEGER NOT NULL DEFAULT 0,
    PackName          TEXT    NOT NULL DEFAULT '',
    DisplayOrder      INTEGER NOT NULL DEFAULT 0,
    LevelName         TEXT    NOT NULL DEFAULT '',
    DownloadDate      TEXT    NOT NULL DEFAULT '',
    PortalTexture     TEXT    NOT NULL DEFAULT '',
    PlayButtonTexture TEXT    NOT NULL DEFAULT '',
    BannerTexture     TEXT    NOT NULL DEFAULT '',
    levelStoryline    INTEGER NOT NULL DEFAULT 1000
);

-- Dated events such as "Christmas": active from StartDate to EndDate, both included.
CREATE TABLE TimebasedEventInfo (
    ID        INTEGER PRIMARY KEY,
    EventName TEXT NOT NULL,
    StartDate TEXT NOT NULL,
    EndDate   TEXT NOT NULL
);

-- Pages of the first-generation storyline hub.
CREATE TABLE HubInfo (
    ID            INTEGER PRIMARY KEY,
    Storyline     INTEGER NOT NULL DEFAULT 1000,
    TitleTexture  TEXT    NOT NULL DEFAULT '',
    MainTexture   TEXT    NOT NULL DEFAULT '',
    FrameTexture  TEXT    NOT NULL DEFAULT '',
    TextColor     TEXT    NOT NULL DEFAULT '',
    TextLine1     TEXT    NOT NULL DEFAULT '',
    TextLine2     TEXT    NOT NULL DEFAULT '',
    StarCharacter TEXT    NOT NULL DEFAULT '',
    ItemCharacter TEXT    NOT NULL DEFAULT '',
    StarSQL1      TEXT    NOT NULL DEFAULT '',
    StarSQL2      TEXT    NOT NULL DEFAULT '',
    ItemSQL1      TEXT    NOT NULL DEFAULT '',
    ItemSQL2      TEXT    NOT NULL DEFAULT '',
    TextButton    TEXT    NOT NULL DEFAULT '',
    AlertText     TEXT    NOT NULL DEFAULT '',
    Unlocked      INTEGER NOT NULL DEFAULT 0,
    DisplayOrder  INTEGER NOT NULL DEFAULT 0
);

-- Main menu pages, in DisplayOrder: one row per storyline page. TitleTexture names a
-- texture "/Tumbel/Textures/<TitleTexture>"; a "<name>_<language code>.<ext>" beside it
-- replaces it in that language. Only storylines with level packs get a page.
INSERT INTO HubInfo (ID, Storyline, TitleTexture, Unlocked, DisplayOrder) VALUES
    (1, 1000, 'Title_Tumbel.png', 1, 0);
-- The same row as a tile of the first-generation storyline hub: its picture and frame
-- (world_select_atlas), the text colour, two lines ("%d" is the storyline's level count),
-- the star symbol and an item symbol whose counts are the found and all collectibles,
-- and the play button's text. StarSQL/ItemSQL are single read-only statements (anything
-- else is refused when the hub runs them). Only rows that are also live menu pages ship:
-- an offer (gift, demo) or a storyline without packs would add an empty live page.
UPDATE HubInfo SET MainTexture = 'LP_LEMONS_main.png', FrameTexture = 'world_select_pack_frame.png',
    TextColor = '255 244 214', TextLine1 = 'HUB_TUMBEL_LINE1', TextLine2 = 'HUB_TUMBEL_LINE2',
    StarCharacter = '☆', ItemCharacter = '☘',
    ItemSQL1 = 'SELECT COUNT(*) FROM CollectibleInfo WHERE Unlocked = 1',
    ItemSQL2 = 'SELECT COUNT(*) FROM CollectibleInfo', TextButton = 'HUB_PLAY'
WHERE ID = 1;

-- Collectible items; BaseName is the item's name and key. IDs start at 1.
CREATE TABLE CollectibleInfo (
    ID         INTEGER PRIMARY KEY,
    Unlocked   INTEGER NOT NULL DEFAULT 0,
    HasViewed  INTEGER NOT NULL DEFAULT 0,
    BaseName   TEXT    NOT NULL,
    GroupTitle TEXT    NOT NULL DEFAULT '',
    RowID      INTEGER NOT NULL DEFAULT 0,
    HasFrame   INTEGER NOT NULL DEFAULT 0
);

-- ---- collectibles of the story packs ----
-- BaseName is the level file's "CollectibleID" and the name of the item's icon image;
-- each pack's items fill the first row of its group.
INSERT INTO CollectibleInfo (ID, Unlocked, HasViewed, BaseName, GroupTitle, RowID) VALUES
    (1, 0, 0, 'col_lemon', 'LP_LEMONS', 0),      -- lemons_01
    (2, 0, 0, 'col_lime', 'LP_GARDEN', 0),       -- garden_01
    (3, 0, 0, 'col_coconut', 'LP_LEMONS', 0),    -- lemons_06
    (4, 0, 0, 'col_shell', 'LP_LEMONS', 0),      -- lemons_08
    (5, 0, 0, 'col_pear', 'LP_GARDEN', 0),       -- garden_04
    (6, 0, 0, 'col_cherry', 'LP_GARDEN', 0),     -- garden_07
    (7, 0, 0, 'col_snowflake', 'LP_SPRINGS', 0), -- springs_02
    (8, 0, 0, 'col_pinecone', 'LP_SPRINGS', 0),  -- springs_06
    (9, 0, 0, 'col_kettle', 'LP_SPRINGS', 0);    -- springs_09
-- ---- end of collectibles of the story packs ----

-- Items of the menus' hidden levels, in the second row of the first group; their
-- dialogues lead on to a hidden level of their own.
INSERT INTO CollectibleInfo (ID, Unlocked, HasViewed, BaseName, GroupTitle, RowID, HasFrame) VALUES
    (10, 0, 0, 'col_croissant', 'LP_LEMONS', 1, 1),      -- hot_dog
    (11, 0, 0, 'col_tumbel_shorts', 'LP_LEMONS', 1, 1);  -- coo_coo

-- Rows of collectible groups; a completed row opens LevelFile.
CREATE TABLE CollectionInfo (
    ID         INTEGER PRIMARY KEY,
    GroupTitle TEXT    NOT NULL DEFAULT '',
    RowID      INTEGER NOT NULL DEFAULT 0,
    LevelFile  TEXT    NOT NULL DEFAULT ''
);

-- One group per story pack, shown in the collection in ID order; its first row of
-- items opens the pack's hidden level (the levels of the hidden bonus pack).
INSERT INTO CollectionInfo (ID, GroupTitle, RowID, LevelFile) VALUES
    (1, 'LP_LEMONS', 0, 'lemons_hidden'),
    (2, 'LP_GARDEN', 0, 'garden_hidden'),
    (3, 'LP_SPRINGS', 0, 'springs_hidden');

-- Challenges of the bonus character's storyline.
CREATE TABLE ZelkChallengeInfo (
    ID                INTEGER PRIMARY KEY,
    Available         INTEGER NOT NULL DEFAULT 0,
    Completed         INTEGER NOT NULL DEFAULT 0,
    LevelName         TEXT    NOT NULL DEFAULT '',
    LevelRequirements TEXT    NOT NULL DEFAULT '',
    TimesPlayed       INTEGER NOT NULL DEFAULT 0,
    TimesCompleted    INTEGER NOT NULL DEFAULT 0,
    Desc              TEXT    NOT NULL DEFAULT ''  -- text key
);

-- Two panels of three challenges on levels of the story packs.
INSERT INTO ZelkChallengeInfo (ID, Available, LevelName, LevelRequirements, Desc) VALUES
    (1, 1, 'lemons_01', '', 'ZELK_CHALLENGE_DESC_1'),
    (2, 1, 'lemons_02', '', 'ZELK_CHALLENGE_DESC_2'),
    (3, 1, 'lemons_03', '', 'ZELK_CHALLENGE_DESC_3'),
    (4, 1, 'garden_01', '', 'ZELK_CHALLENGE_DESC_4'),
    (5, 1, 'garden_02', '', 'ZELK_CHALLENGE_DESC_5'),
    (6, 1, 'springs_01', '', 'ZELK_CHALLENGE_DESC_6');

-- Older challenge list with the same columns.
CREATE TABLE SnorleChallengeInfo (
    ID                INTEGER PRIMARY KEY,
    Available         INTEGER NOT NULL DEFAULT 0,
    Completed         INTEGER NOT NULL DEFAULT 0,
    LevelName         TEXT    NOT NULL DEFAULT '',
    LevelRequirements TEXT    NOT NULL DEFAULT '',
    TimesPlayed       INTEGER NOT NULL DEFAULT 0,
    TimesCompleted    INTEGER NOT NULL DEFAULT 0,
    Desc              TEXT    NOT NULL DEFAULT ''
);

-- Voice lines. Location is a level name, or NULL for a line valid everywhere;
-- NextLine the Filename of the reply spoken after this line.
CREATE TABLE VoiceInfo (
    ID             INTEGER PRIMARY KEY,
    Filename       TEXT    NOT NULL,
    Character      TEXT    NOT NULL DEFAULT '',
    LineType       TEXT    NOT NULL DEFAULT '',
    Location       TEXT,
    Animation      TEXT    NOT NULL DEFAULT '',
    NextLine       TEXT,
    IsReply        INTEGER NOT NULL DEFAULT 0,
    AppearFromPack INTEGER NOT NULL DEFAULT 0,
    NextLineDelay  REAL    NOT NULL DEFAULT 0
);

-- Voice lines; the sound of each is "/Tumbel/Audio/VO/<Filename>.raw", made from
-- content/voice/<Filename>.txt, and its subtitle is the row <Filename> of
-- "/Tumbel/Script/VO.txt". LineType is a voice location name; AppearFromPack the first
-- pack position (0 for the first pack) in which an event may choose the line.
INSERT INTO VoiceInfo (ID, Filename, Character, LineType, Location, Animation,
                       NextLine, IsReply, AppearFromPack, NextLineDelay) VALUES
    (1, 'VO_INTRO_GENERIC_01', 'Pardek', 'LevelIntro', NULL, 'TalkPardekLoop', NULL, 0, 0, 0),
    (2, 'VO_INTRO_LEMONS_01', 'Pardek', 'LevelIntro', 'LEVEL_LEMONS_01', 'TalkPardekLoop', NULL, 0, 0, 0),
    (3, 'VO_WIN_GENERIC_01', 'Pardek', 'LevelWin', NULL, 'TalkPardekLoop', 'VO_WIN_REPLY_01', 0, 0, 0.3),
    (4, 'VO_WIN_REPLY_01', 'Jorr', 'LevelWin', NULL, 'TalkJorrLoop', NULL, 1, 0, 0),
    (5, 'VO_WIN_GENERIC_02', 'Jorr', 'LevelWin', NULL, 'TalkJorrLoop', NULL, 0, 1, 0),
    (6, 'VO_FAIL_GENERIC_01', 'Jorr', 'LevelFail', NULL, 'TalkJorrLoop', NULL, 0, 0, 0),
    (7, 'VO_IDLE_GENERIC_01', 'Jorr', 'IdleBark', NULL, 'TalkJorrLoop', NULL, 0, 0, 0),
    -- Spoken by the home character in the intro puppet show (its actor's greeting); the
    -- location names no level, so no level event ever chooses it.
    (8, 'VO_PS_INTRO_01', 'Pardek', 'LevelEvent', 'PUPPET_SHOW_INTRO_01', 'TalkPardekLoop', NULL, 0, 0, 0);
