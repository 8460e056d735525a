-- The like-for-like peer of the game's start-up: a borderless window the size of the desktop, which
-- shows what the game's full screen (the players' default) shows without asking a window manager
-- (a virtual X server has none); vsync off as under the start-up benchmark, every module on.
function love.conf(t)
    t.identity = "menu-bench"
    t.window.title = "Lustrin"
    t.window.width = 0 -- the desktop's size
    t.window.height = 0
    t.window.borderless = true
    t.window.vsync = 0
    t.window.msaa = 0
end
