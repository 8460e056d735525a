-- The level screen: one game window over the whole screen, which builds the level of gCurrentLevel
-- and plays it.
MakeDialog{
    GameWindow{ name = "game", x = 0, y = 0, w = 1024, h = 768 },
}
