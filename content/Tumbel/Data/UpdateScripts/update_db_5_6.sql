-- Brings a player database of version 5 to version 6: the first main menu page also
-- becomes the storyline hub's first tile (its picture, frame, colour, lines, symbols,
-- collectible counts and play text). The player's progress and the page's news note stay
-- as they are; the step can run again without harm.

UPDATE HubInfo SET MainTexture = 'LP_LEMONS_main.png', FrameTexture = 'world_select_pack_frame.png',
    TextColor = '255 244 214', TextLine1 = 'HUB_TUMBEL_LINE1', TextLine2 = 'HUB_TUMBEL_LINE2',
    StarCharacter = '☆', ItemCharacter = '☘',
    ItemSQL1 = 'SELECT COUNT(*) FROM CollectibleInfo WHERE Unlocked = 1',
    ItemSQL2 = 'SELECT COUNT(*) FROM CollectibleInfo', TextButton = 'HUB_PLAY'
WHERE ID = 1;

UPDATE Settings SET Value = 6 WHERE Name = 'DatabaseVersion';
