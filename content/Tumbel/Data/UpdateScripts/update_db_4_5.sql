-- Brings a player database of version 4 to version 5: the collection's hidden levels and
-- the bonus character's challenges come with their levels, and the menus' hidden levels
-- bring two items. The player's progress stays where it is; every step can run again
-- without harm (a step interrupted before its version row was written is run twice).

INSERT OR IGNORE INTO LevelPackInfo (ID, Storyline, PackName, Unlocked, TitleText, IsLevelPack, FB_AlbumName)
VALUES
    (-2, 1000, 'LP_HIDDEN', 1, 'LP_HIDDEN', 0, 'Hidden'),
    (-1, 1002, 'LP_BONUS_ZELK', 1, 'LP_BONUS_ZELK', 0, 'Challenges');

INSERT OR IGNORE INTO LevelInfo (ID, Name, Filename, PackName, Unlocked, ParTime, IsBonus) VALUES
    (31, 'LEVEL_LEMONS_HIDDEN', 'lemons_hidden', 'LP_HIDDEN', 0, 30, 1),
    (32, 'LEVEL_GARDEN_HIDDEN', 'garden_hidden', 'LP_HIDDEN', 0, 30, 1),
    (33, 'LEVEL_SPRINGS_HIDDEN', 'springs_hidden', 'LP_HIDDEN', 0, 30, 1),
    (34, 'LEVEL_ZELK_BONUS_01', 'zelk_bonus_01', 'LP_BONUS_ZELK', 0, 30, 1),
    (35, 'LEVEL_ZELK_BONUS_02', 'zelk_bonus_02', 'LP_BONUS_ZELK', 0, 30, 1);

INSERT OR IGNORE INTO CollectibleInfo (ID, Unlocked, HasViewed, BaseName, GroupTitle, RowID, HasFrame) VALUES
    (10, 0, 0, 'col_croissant', 'LP_LEMONS', 1, 1),
    (11, 0, 0, 'col_tumbel_shorts', 'LP_LEMONS', 1, 1);

INSERT OR IGNORE INTO ZelkChallengeInfo (ID, Available, LevelName, LevelRequirements, Desc) VALUES
    (1, 1, 'lemons_01', '', 'ZELK_CHALLENGE_DESC_1'),
    (2, 1, 'lemons_02', '', 'ZELK_CHALLENGE_DESC_2'),
    (3, 1, 'lemons_03', '', 'ZELK_CHALLENGE_DESC_3'),
    (4, 1, 'garden_01', '', 'ZELK_CHALLENGE_DESC_4'),
    (5, 1, 'garden_02', '', 'ZELK_CHALLENGE_DESC_5'),
    (6, 1, 'springs_01', '', 'ZELK_CHALLENGE_DESC_6');

UPDATE Settings SET Value = 5 WHERE Name = 'DatabaseVersion';
