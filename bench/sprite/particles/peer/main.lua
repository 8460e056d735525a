-- The effect of bench_sprite_particle_frames drawn by the peer engine's particle system: sparks
-- emitted at a steady rate on a circle of radius 6, thrown up at 150 to 230 pixels a second within
-- about 42 degrees of straight up, pulled down by gravity (240), sized 0.6 to 1.2, coloured along
-- the same three colours to transparent, expired after 1.2 s; an 8x8 soft white dot, alpha blended.
-- Particles are emitted by the rate counter of the engine's particle library (it keeps the
-- milliseconds that floor away, so it makes a few percent more than the rate says), so that both
-- keep the same number alive. A frame is a 12 ms update, clear, draw and present, timed the same
-- way (median milliseconds per frame with the 25th and 75th percentiles, and the medians of the
-- update and of the drawing).
-- Usage: love bench/sprite/particles/peer [frames, 100 unless given] [particle counts...]
local WIDTH, HEIGHT, SPRITE, STEP, LIFE = 800, 600, 8, 0.012, 1.2

local function sprite()
    local data = love.image.newImageData(SPRITE, SPRITE)
    data:mapPixel(function(x, y)
        local dx, dy = 2 * x - 7, 2 * y - 7
        local alpha = math.max(0, 255 - (dx * dx + dy * dy) * 4)
        return 1, 1, 1, alpha / 255
    end)
    return love.graphics.newImage(data)
end

-- The engine library's NewParticleGenerator: called with a rate per second and the milliseconds
-- that passed, it answers how many particles are due.
local function generator()
    local accumulator = 0
    return function(rate, ms)
        accumulator = accumulator + ms
        local n = math.floor(accumulator / 1000 * rate)
        accumulator = accumulator - math.floor(n * 1000 / rate)
        return n
    end
end

local function system(image, target)
    local capacity = target + math.floor(target / 10) + 64
    local ps = love.graphics.newParticleSystem(image, capacity)
    ps:setEmissionRate(0)
    -- Half a step more: a particle here then lives as many updates as there (100).
    ps:setParticleLifetime(LIFE + STEP / 2, LIFE + STEP / 2)
    ps:setEmissionArea("borderellipse", 6, 6)
    ps:setDirection(-math.pi / 2)
    ps:setSpread(2 * math.atan(70 / 185))
    ps:setSpeed(150, 230)
    ps:setLinearAcceleration(0, 240, 0, 240)
    ps:setSizes(0.6, 1.2)
    ps:setSizeVariation(1)
    ps:setColors(1, 0.95, 0.4, 1, 1, 0.5, 0.1, 0.8, 0.7, 0.1, 0.1, 0)
    ps:start()
    return ps
end

local function summarise(times)
    table.sort(times)
    local n = #times
    local median = n % 2 == 1 and times[(n + 1) / 2] or (times[n / 2] + times[n / 2 + 1]) / 2
    return median, times[math.floor(n / 4) + 1], times[math.floor(3 * n / 4) + 1]
end

function love.run()
    local args = love.arg.parseGameArguments(arg)
    local frames, counts = nil, {}
    for i = 1, #args do
        if not frames then
            frames = math.max(1, tonumber(args[i]) or 100)
        else
            counts[#counts + 1] = tonumber(args[i])
        end
    end
    frames = frames or 100
    if #counts == 0 then
        counts = {1000, 10000, 100000}
    end
    love.graphics.setBlendMode("alpha", "alphamultiply")
    local image = sprite()
    local major, minor, revision = love.getVersion()
    local name, version = love.graphics.getRendererInfo()
    io.write(string.format("peer: LOVE %d.%d.%d, %s %s; %d frames per count\n", major, minor, revision, name,
        version, frames))
    io.write(string.format("%-9s %8s %10s %21s %10s %10s\n", "particles", "live", "ms/frame", "(25%..75%)",
        "update", "draw"))
    for _, target in ipairs(counts) do
        local ps = system(image, target)
        local due = generator()
        local function update()
            ps:emit(due(target / LIFE, STEP * 1000))
            ps:update(STEP)
        end
        for _ = 1, 150 do
            update()
        end
        local total, updates, draws, live = {}, {}, {}, 0
        for frame = 0, frames do
            love.event.pump()
            local start = love.timer.getTime()
            update()
            local updated = love.timer.getTime()
            love.graphics.origin()
            love.graphics.clear(16 / 255, 16 / 255, 24 / 255, 1)
            love.graphics.draw(ps, WIDTH / 2, HEIGHT - 100)
            love.graphics.present()
            local finish = love.timer.getTime()
            if frame > 0 then
                total[#total + 1] = (finish - start) * 1000
                updates[#updates + 1] = (updated - start) * 1000
                draws[#draws + 1] = (finish - updated) * 1000
                live = live + ps:getCount()
            end
        end
        local median, low, high = summarise(total)
        io.write(string.format("%-9d %8d %10.3f %21s %10.3f %10.3f\n", target, math.floor(live / frames), median,
            string.format("(%.3f..%.3f)", low, high), (summarise(updates)), (summarise(draws))))
        io.flush()
        ps:release()
    end
    return function()
        return 0
    end
end
