-- The quads of bench_render_quads drawn by the peer engine: alpha-blended, linearly filtered 32x32
-- quads at the same positions, from one image or from sixteen taking turns (a draw per quad), timed
-- the same way (median milliseconds per frame, with the 25th and 75th percentiles).
-- Usage: love bench/render/quads/peer [frames per case, 100 unless given] [quad counts...] [--case 1|16]
local WIDTH, HEIGHT, SIZE, IMAGES, SEED = 800, 600, 32, 16, 20261214

-- The benchmark's generator: a 32-bit linear congruential generator, exact in doubles.
local function generator(seed)
    local state = seed
    return function()
        state = (state * 1664525 + 1013904223) % 4294967296
        return state / 4294967296
    end
end

local function positions(count)
    local nextNumber = generator(SEED)
    local xs, ys = {}, {}
    for i = 1, count do
        xs[i] = nextNumber() * (WIDTH - SIZE)
        ys[i] = nextNumber() * (HEIGHT - SIZE)
    end
    return xs, ys
end

-- The benchmark's half-transparent pictures: texel (x, y) of picture t is the colour
-- 0x80000000 + t * 0x0F0F0F + x * 0x040000 + y * 4, as A, R, G, B bytes.
local function images()
    local list = {}
    for t = 0, IMAGES - 1 do
        local data = love.image.newImageData(SIZE, SIZE)
        data:mapPixel(function(x, y)
            local v = 0x80000000 + t * 0x0F0F0F + x * 0x040000 + y * 4
            local a = math.floor(v / 16777216) % 256
            local r = math.floor(v / 65536) % 256
            local g = math.floor(v / 256) % 256
            local b = v % 256
            return r / 255, g / 255, b / 255, a / 255
        end)
        local image = love.graphics.newImage(data)
        image:setFilter("linear", "linear")
        list[#list + 1] = image
    end
    return list
end

-- One frame: its milliseconds and its draw calls.
local function frame(xs, ys, pictures)
    local start = love.timer.getTime()
    love.graphics.origin()
    love.graphics.clear(32 / 255, 32 / 255, 32 / 255, 1)
    local n = #pictures
    for i = 1, #xs do
        love.graphics.draw(pictures[(i - 1) % n + 1], xs[i], ys[i])
    end
    local draws = love.graphics.getStats().drawcalls
    love.graphics.present()
    return (love.timer.getTime() - start) * 1000, draws
end

local function summarise(times)
    table.sort(times)
    local n = #times
    local median = n % 2 == 1 and times[(n + 1) / 2] or (times[n / 2] + times[n / 2 + 1]) / 2
    return median, times[math.floor(n / 4) + 1], times[math.floor(3 * n / 4) + 1]
end

function love.run()
    local args = love.arg.parseGameArguments(arg)
    local frames, counts, only = nil, {}, nil
    local i = 1
    while i <= #args do
        if args[i] == "--case" then
            only = args[i + 1]
            i = i + 1
        elseif not frames then
            frames = math.max(1, tonumber(args[i]) or 100)
        else
            counts[#counts + 1] = tonumber(args[i])
        end
        i = i + 1
    end
    frames = frames or 100
    if #counts == 0 then
        counts = {1000, 10000, 50000}
    end
    love.graphics.setBlendMode("alpha", "alphamultiply")
    local sixteen = images()
    local one = {sixteen[1]}
    local labels = {"1", "16"}
    local major, minor, revision = love.getVersion()
    local name, version = love.graphics.getRendererInfo()
    io.write(string.format("peer: LOVE %d.%d.%d, %s %s; %d frames per case\n", major, minor, revision, name, version,
        frames))
    io.write(string.format("%-8s %-9s %10s %21s %12s\n", "quads", "case", "ms/frame", "(25%..75%)",
        "draws/frame"))
    for _, quads in ipairs(counts) do
        local xs, ys = positions(quads)
        local times = {{}, {}}
        local draws = {0, 0}
        -- The two kinds of frame take turns; the first round warms up.
        for round = 0, frames do
            love.event.pump()
            for c, pictures in ipairs({one, sixteen}) do
                if not only or only == labels[c] then
                    local ms, drawn = frame(xs, ys, pictures)
                    if round > 0 then
                        times[c][#times[c] + 1] = ms
                        draws[c] = drawn
                    end
                end
            end
        end
        for c, label in ipairs(labels) do
            if #times[c] == 0 then
                goto skipped
            end
            local median, low, high = summarise(times[c])
            io.write(string.format("%-8d %-9s %10.3f %21s %12d\n", quads, label, median,
                string.format("(%.3f..%.3f)", low, high), draws[c]))
            ::skipped::
        end
        io.flush()
    end
    return function()
        return 0
    end
end
