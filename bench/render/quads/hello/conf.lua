-- The peer engine's hello world as it starts by default (every module, an 800x600 window), with
-- vsync off as the game runs under the start-up benchmark.
function love.conf(t)
    t.identity = "hello-bench"
    t.window.title = "Hello World"
    t.window.vsync = 0
end
