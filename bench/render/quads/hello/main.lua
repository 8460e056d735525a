-- The peer engine's hello world for bench_game_shell_startup: it draws "Hello World!" and, once
-- the first frame has been presented, prints "menu <peak resident set in kB>" (the line the game's
-- start-up probe prints) and ends. The loop is the engine's default one with that line added.
function love.draw()
    love.graphics.print("Hello World!", 400, 300)
end

local function peakResidentKilobytes()
    local status = io.open("/proc/self/status", "r")
    if not status then
        return -1
    end
    for line in status:lines() do
        local kilobytes = line:match("^VmHWM:%s*(%d+)")
        if kilobytes then
            status:close()
            return tonumber(kilobytes)
        end
    end
    status:close()
    return -1
end

function love.run()
    if love.load then
        love.load(love.arg.parseGameArguments(arg), arg)
    end
    if love.timer then
        love.timer.step()
    end
    local dt = 0
    return function()
        if love.event then
            love.event.pump()
            for name, a, b, c, d, e, f in love.event.poll() do
                if name == "quit" then
                    if not love.quit or not love.quit() then
                        return a or 0
                    end
                end
                love.handlers[name](a, b, c, d, e, f)
            end
        end
        if love.timer then
            dt = love.timer.step()
        end
        if love.update then
            love.update(dt)
        end
        if love.graphics and love.graphics.isActive() then
            love.graphics.origin()
            love.graphics.clear(love.graphics.getBackgroundColor())
            if love.draw then
                love.draw()
            end
            love.graphics.present()
            io.write(string.format("menu %d\n", peakResidentKilobytes()))
            io.flush()
            return 0
        end
        if love.timer then
            love.timer.sleep(0.001)
        end
    end
end
