-- Brings a player database of version 3 to version 4: the story packs grow to three packs
-- of ten levels each. The player's progress (stars, scores, plays, unlocks, found items)
-- stays in the rows where it is; only content columns change. Every step can run again
-- without harm (a step interrupted before its version row was written is run twice).

-- The garden needs more stars now that the first pack has ten levels; the new pack runs
-- its own sandbox level under the default calendar layout.
UPDATE LevelPackInfo SET StarsRequired = 15 WHERE PackName = 'LP_GARDEN';
INSERT OR IGNORE INTO LevelPackInfo (ID, Storyline, PackName, Unlocked, StarsRequired,
                                     TitleText, SubtitleText, LockedText,
                                     MainTexture, FrameTexture, LockedTexture,
                                     IsLevelPack, FB_AlbumName, LevelSelectXML,
                                     Sandbox_Level, SandboxLevelSelectXML) VALUES
    (12, 1000, 'LP_SPRINGS', 0, 40,
     'LP_SPRINGS_TITLE', 'LP_SPRINGS_SUBTITLE', 'LP_SPRINGS_LOCKED',
     'LP_SPRINGS_main.png', 'pack_frame.png', 'pack_locked.png',
     1, 'Springs', 'SN_LevelSelect_LP_SPRINGS.xml',
     'springs_sandbox', '');

-- Levels are scanned in ID order, pack by pack: the garden's levels move up to make room
-- for the rest of the first pack. Then the par times of the reworked levels.
UPDATE LevelInfo SET ID = 11 WHERE Name = 'LEVEL_GARDEN_01';
UPDATE LevelInfo SET ID = 12 WHERE Name = 'LEVEL_GARDEN_02';
UPDATE LevelInfo SET ID = 13 WHERE Name = 'LEVEL_GARDEN_03';
UPDATE LevelInfo SET ID = 14 WHERE Name = 'LEVEL_GARDEN_04';
UPDATE LevelInfo SET ParTime = 30 WHERE Name = 'LEVEL_LEMONS_01';
UPDATE LevelInfo SET ParTime = 35 WHERE Name = 'LEVEL_LEMONS_02';
UPDATE LevelInfo SET ParTime = 25 WHERE Name = 'LEVEL_LEMONS_03';
UPDATE LevelInfo SET ParTime = 30 WHERE Name = 'LEVEL_LEMONS_04';
UPDATE LevelInfo SET ParTime = 45 WHERE Name = 'LEVEL_GARDEN_01';
UPDATE LevelInfo SET ParTime = 45 WHERE Name = 'LEVEL_GARDEN_02';
UPDATE LevelInfo SET ParTime = 55 WHERE Name = 'LEVEL_GARDEN_03';
UPDATE LevelInfo SET ParTime = 35 WHERE Name = 'LEVEL_GARDEN_04';
INSERT OR IGNORE INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime) VALUES
    (5, 'LEVEL_LEMONS_05', 'lemons_05', 'LP_LEMONS', 0, 20),
    (6, 'LEVEL_LEMONS_06', 'lemons_06', 'LP_LEMONS', 0, 25),
    (7, 'LEVEL_LEMONS_07', 'lemons_07', 'LP_LEMONS', 0, 35),
    (8, 'LEVEL_LEMONS_08', 'lemons_08', 'LP_LEMONS', 0, 50),
    (9, 'LEVEL_LEMONS_09', 'lemons_09', 'LP_LEMONS', 0, 40),
    (10, 'LEVEL_LEMONS_10', 'lemons_10', 'LP_LEMONS', 0, 25),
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

-- A player who finished what was the last level of a pack may go on to the next one.
UPDATE LevelInfo SET Unlocked = 1
    WHERE Name = 'LEVEL_LEMONS_05'
      AND EXISTS (SELECT 1 FROM LevelInfo WHERE Name = 'LEVEL_LEMONS_04' AND TimesFinished > 0);
UPDATE LevelInfo SET Unlocked = 1
    WHERE Name = 'LEVEL_GARDEN_05'
      AND EXISTS (SELECT 1 FROM LevelInfo WHERE Name = 'LEVEL_GARDEN_04' AND TimesFinished > 0);

-- Finishing the new pack and earning all its stars.
INSERT OR IGNORE INTO Achievements (Rowid, ID, PreEarnedDescription, EarnedDescription, Image, Points,
                                    SortingGroup, FacebookDescription) VALUES
    (28, 'ACH_LP_SPRINGS', 'ACH_LP_SPRINGS_HOWTO', 'ACH_LP_SPRINGS_EARNED', 'ACH_LP_SPRINGS.png', 10,
     28, 'ACH_LP_SPRINGS_EARNED'),
    (29, 'ACH_TRISTAR_LP_SPRINGS', 'ACH_TRISTAR_LP_SPRINGS_HOWTO', 'ACH_TRISTAR_LP_SPRINGS_EARNED',
     'ACH_TRISTAR_LP_SPRINGS.png', 20, 29, 'ACH_TRISTAR_LP_SPRINGS_EARNED');

-- The items buried in the new levels, each pack's items in the first row of its group.
UPDATE CollectibleInfo SET RowID = 0 WHERE BaseName IN ('col_lemon', 'col_lime');
INSERT OR IGNORE INTO CollectibleInfo (ID, Unlocked, HasViewed, BaseName, GroupTitle, RowID) VALUES
    (3, 0, 0, 'col_coconut', 'LP_LEMONS', 0),
    (4, 0, 0, 'col_shell', 'LP_LEMONS', 0),
    (5, 0, 0, 'col_pear', 'LP_GARDEN', 0),
    (6, 0, 0, 'col_cherry', 'LP_GARDEN', 0),
    (7, 0, 0, 'col_snowflake', 'LP_SPRINGS', 0),
    (8, 0, 0, 'col_pinecone', 'LP_SPRINGS', 0),
    (9, 0, 0, 'col_kettle', 'LP_SPRINGS', 0);
INSERT OR IGNORE INTO CollectionInfo (ID, GroupTitle, RowID, LevelFile) VALUES
    (1, 'LP_LEMONS', 0, 'lemons_hidden'),
    (2, 'LP_GARDEN', 0, 'garden_hidden'),
    (3, 'LP_SPRINGS', 0, 'springs_hidden');

UPDATE Settings SET Value = 4 WHERE Name = 'DatabaseVersion';
