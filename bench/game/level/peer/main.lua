-- A level's frames written for the peer engine, like for like: it loads the pictures a level of the
-- game holds (the catalogue's rows without a group and those of the level's venue: pictures and
-- the animations' sheets, with their sounds; and the main menu's pictures, which the game keeps),
-- then draws frame after frame as fast as it can, as the game draws the level: the venue's
-- full-screen layers, 200 sprites cut from the animations' frames and the small pictures between
-- them, moving and turning their frames, the front layers and the display over them, all at
-- 1024x768 scaled to fit the screen. It times each frame from the start of one to the start of the
-- next, leaving out the first 30, and ends by printing the probe's line of the game's level
-- benchmark: "frames <n> median <ms> p99 <ms> peak <resident kB>".
--
--   love bench/game/level/peer <the game's assets folder> [frames] [level]   (300 frames, level 3)

local kWidth, kHeight = 1024, 768
local kSprites = 200
-- Pictures larger than this (the pop-ups' cards, the full-screen layers) are loaded, not drawn.
local kLargestSprite = 256
local kWarmUpFrames = 30
local kLevelsPerVenue = 12

local assets
local held = {} -- every picture and sound loaded, kept to the end as the level keeps them
local byName = {}
local cells = {} -- what a sprite can show: { image, quads }

local function fileData(path)
    local file = assert(io.open(path, "rb"), path)
    local bytes = file:read("*a")
    file:close()
    return love.filesystem.newFileData(bytes, path)
end

local function picture(name)
    local image = love.graphics.newImage(fileData(assets .. "/" .. name .. ".png"))
    held[#held + 1] = image
    byName[name] = image
    return image
end

-- An animation: its sheet (the picture its XML names, beside the XML) and its frames as quads.
local function animation(xmlName)
    local file = assert(io.open(assets .. "/" .. xmlName, "rb"), xmlName)
    local xml = file:read("*a")
    file:close()
    local folder = xmlName:match("^(.*)/") or "."
    local sheetName = xml:match('<img%s+name="([^"]+)"')
    if not sheetName then
        return
    end
    local sheet = love.graphics.newImage(fileData(assets .. "/" .. folder .. "/" .. sheetName))
    held[#held + 1] = sheet
    local quads = {}
    local sw, sh = sheet:getDimensions()
    for x, y, w, h in xml:gmatch('<frame%s+x="(%d+)"%s+y="(%d+)"%s+w="(%d+)"%s+h="(%d+)"') do
        quads[#quads + 1] = love.graphics.newQuad(tonumber(x), tonumber(y), tonumber(w), tonumber(h), sw, sh)
    end
    if #quads > 0 then
        cells[#cells + 1] = { image = sheet, quads = quads }
    end
end

local function loadRows(venue)
    for line in io.lines(assets .. "/assets.csv") do
        if not line:match("^%*") then
            local fields = {}
            for field in (line .. ","):gmatch("([^,]*),") do
                fields[#fields + 1] = field
            end
            local name, kind, group = fields[1], fields[2], fields[4]
            if kind and (group == nil or group == "" or group == venue) then
                if kind == "image" then
                    local image = picture(name)
                    if image:getWidth() <= kLargestSprite and image:getHeight() <= kLargestSprite then
                        cells[#cells + 1] = { image = image }
                    end
                elseif kind == "animation" then
                    animation(name)
                elseif kind == "sound" then
                    held[#held + 1] = love.audio.newSource(fileData(assets .. "/" .. name .. ".ogg"), "static")
                elseif kind == "music" then
                    held[#held + 1] = love.audio.newSource(fileData(assets .. "/" .. name .. ".ogg"), "stream")
                end
            end
        end
    end
end

local frames, venue
local back, front = {}, {}
local sprites = {}

-- The same 32-bit linear congruential generator as the quads' benchmark, exact in doubles.
local seed = 20261214
local function random(n)
    seed = (seed * 1664525 + 1013904223) % 4294967296
    return seed % n
end

function love.load(args)
    assets = assert(args[1], "usage: love bench/game/level/peer <assets folder> [frames] [level]")
    frames = tonumber(args[2] or "300")
    local level = tonumber(args[3] or "3")
    venue = "venue" .. math.floor((level - 1) / kLevelsPerVenue + 1)
    for _, name in ipairs({ "backgrounds/mainmenu/background", "backgrounds/mainmenu/logo", "buttons/menubuttonup",
                            "buttons/menubuttondown", "buttons/menubuttonrollover", "buttons/soundonup" }) do
        picture(name)
    end
    loadRows(venue)
    local floor = "elements/venues/" .. venue .. "/"
    for _, name in ipairs({ "lowerfloor", "upperfloor", "desk", "curtains", "columnsside" }) do
        back[#back + 1] = byName[floor .. name]
    end
    for _, name in ipairs({ "handrail", "handrail2" }) do
        front[#front + 1] = byName[floor .. name]
    end
    front[#front + 1] = byName["elements/hud/gameplayui"]
    for i = 1, kSprites do
        local cell = cells[(i - 1) % #cells + 1]
        sprites[i] = { cell = cell, frame = random(cell.quads and #cell.quads or 1) + 1, x = random(kWidth - 100),
                       y = 150 + random(kHeight - 300), dx = random(5) - 2 }
    end
    love.audio.play(love.audio.newSource(fileData(assets .. "/audio/music/otherscreens.ogg"), "stream"))
end

local function update()
    for _, sprite in ipairs(sprites) do
        sprite.x = (sprite.x + sprite.dx) % (kWidth - 100)
        if sprite.cell.quads then
            sprite.frame = sprite.frame % #sprite.cell.quads + 1
        end
    end
end

local function draw()
    local width, height = love.graphics.getDimensions()
    local scale = math.min(width / kWidth, height / kHeight)
    love.graphics.translate((width - kWidth * scale) / 2, (height - kHeight * scale) / 2)
    love.graphics.scale(scale)
    for _, layer in ipairs(back) do
        love.graphics.draw(layer, 0, 0)
    end
    for _, sprite in ipairs(sprites) do
        if sprite.cell.quads then
            love.graphics.draw(sprite.cell.image, sprite.cell.quads[sprite.frame], sprite.x, sprite.y)
        else
            love.graphics.draw(sprite.cell.image, sprite.x, sprite.y)
        end
    end
    for _, layer in ipairs(front) do
        love.graphics.draw(layer, 0, 0)
    end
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

local function percentile(values, share)
    table.sort(values)
    return values[math.min(#values, math.floor(share * #values) + 1)]
end

-- The engine's default loop, without sleeping, timing each frame.
function love.run()
    love.load(love.arg.parseGameArguments(arg), arg)
    local times = {}
    local count = 0
    local last
    return function()
        local start = love.timer.getTime()
        if last and count > kWarmUpFrames then
            times[#times + 1] = (start - last) * 1000
        end
        last = start
        count = count + 1
        if count > frames + kWarmUpFrames then
            io.write(string.format("frames %d median %.3f p99 %.3f peak %d\n", #times, percentile(times, 0.5),
                                   percentile(times, 0.99), peakResidentKilobytes()))
            io.flush()
            return 0
        end
        love.event.pump()
        for name, a, b, c, d, e, f in love.event.poll() do
            if name == "quit" then
                return a or 0
            end
            love.handlers[name](a, b, c, d, e, f)
        end
        love.timer.step()
        update()
        if love.graphics.isActive() then
            love.graphics.origin()
            love.graphics.clear(0, 0, 0, 1)
            draw()
            love.graphics.present()
        end
    end
end
