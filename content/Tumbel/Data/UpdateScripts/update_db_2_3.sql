-- Brings a player database of version 2 to version 3: the story packs move to IDs 10 and
-- up (the episode select names a pack's widgets by its ID, and IDs below 10 are the ids of
-- that layout's templates) and gain their sandbox levels and calendar layouts. The
-- player's progress lives in LevelInfo, keyed by level and pack name, and is not touched.
-- Every step can run again without harm.
UPDATE LevelPackInfo SET ID = 10, Sandbox_Level = 'lemons_sandbox', SandboxLevelSelectXML = ''
    WHERE PackName = 'LP_LEMONS';
UPDATE LevelPackInfo SET ID = 11, Sandbox_Level = 'garden_sandbox',
                         SandboxLevelSelectXML = 'SN_LevelSelect_Sandbox_LP_GARDEN.xml'
    WHERE PackName = 'LP_GARDEN';
UPDATE Settings SET Value = 3 WHERE Name = 'DatabaseVersion';
