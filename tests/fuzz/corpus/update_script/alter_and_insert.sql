-- A later step: a new column, a new table, rows for both.
ALTER TABLE LevelInfo ADD COLUMN BestScore INTEGER NOT NULL DEFAULT 0;
CREATE TABLE IF NOT EXISTS VoiceInfo (ID INTEGER PRIMARY KEY, Filename TEXT NOT NULL);
INSERT OR IGNORE INTO VoiceInfo (ID, Filename) VALUES (1, 'VO_INTRO_GENERIC_01');
INSERT OR IGNORE INTO CollectibleInfo (ID, Unlocked, BaseName) VALUES (1, 0, 'col_lemon');
UPDATE Settings SET Value = 2 WHERE Name = 'DatabaseVersion';
