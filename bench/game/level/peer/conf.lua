-- The like-for-like peer of a level's frames: a borderless window the size of the desktop (what the
-- game's full screen shows, without asking a window manager), vsync off as the level's benchmark
-- runs, every module on.
function love.conf(t)
    t.identity = "level-bench"
    t.window.title = "Lustrin"
    t.window.width = 0 -- the desktop's size
    t.window.height = 0
    t.window.borderless = true
    t.window.vsync = 0
    t.window.msaa = 0
end
