-- Brings a player database of version 1 to version 2: the rows the template gained
-- since (the first main menu page, the first voice lines and the first levels'
-- collectibles). Rows the player's
-- database already has are left as they are.
INSERT OR IGNORE INTO HubInfo (ID, Storyline, TitleTexture, Unlocked, DisplayOrder) VALUES
    (1, 1000, 'Title_Tumbel.png', 1, 0);
INSERT OR IGNORE INTO VoiceInfo (ID, Filename, Character, LineType, Location, Animation,
                                 NextLine, IsReply, AppearFromPack, NextLineDelay) VALUES
    (1, 'VO_INTRO_GENERIC_01', 'Pardek', 'LevelIntro', NULL, 'TalkPardekLoop', NULL, 0, 0, 0),
    (2, 'VO_INTRO_LEMONS_01', 'Pardek', 'LevelIntro', 'LEVEL_LEMONS_01', 'TalkPardekLoop', NULL, 0, 0, 0),
    (3, 'VO_WIN_GENERIC_01', 'Pardek', 'LevelWin', NULL, 'TalkPardekLoop', 'VO_WIN_REPLY_01', 0, 0, 0.3),
    (4, 'VO_WIN_REPLY_01', 'Jorr', 'LevelWin', NULL, 'TalkJorrLoop', NULL, 1, 0, 0),
    (5, 'VO_WIN_GENERIC_02', 'Jorr', 'LevelWin', NULL, 'TalkJorrLoop', NULL, 0, 1, 0),
    (6, 'VO_FAIL_GENERIC_01', 'Jorr', 'LevelFail', NULL, 'TalkJorrLoop', NULL, 0, 0, 0),
    (7, 'VO_IDLE_GENERIC_01', 'Jorr', 'IdleBark', NULL, 'TalkJorrLoop', NULL, 0, 0, 0),
    (8, 'VO_PS_INTRO_01', 'Pardek', 'LevelEvent', 'PUPPET_SHOW_INTRO_01', 'TalkPardekLoop', NULL, 0, 0, 0);
INSERT OR IGNORE INTO CollectibleInfo (ID, Unlocked, HasViewed, BaseName, GroupTitle, RowID) VALUES
    (1, 0, 0, 'col_lemon', 'LP_LEMONS', 1),
    (2, 0, 0, 'col_lime', 'LP_GARDEN', 1);
UPDATE Settings SET Value = 2 WHERE Name = 'DatabaseVersion';
