-- The game's start-up written for the peer engine, like for like: it loads the game's general
-- library as a plain program of the engine loads its media, all at once before its first frame
-- (the catalogue's rows without a group: pictures, the animations' sheets, the sound effects
-- decoded and the music streamed; then the menu's own pictures, the cursor and the two faces of
-- its words; the game itself reads most of those rows only when they are first needed), draws the menu's first frame as the game
-- does (at 1024x768, scaled to fit the screen and centred) and, once that frame has been
-- presented, prints "menu <peak resident set in kB>" (the line of the game's start-up probe) and
-- ends.
--
--   love bench/game/shell/peer <the game's assets folder>
--
-- The assets are the build's (build/release/bin/assets): nothing is copied here. Everything is
-- read through io.open, since the engine's own file system only sees the script's folder.

local kWidth, kHeight = 1024, 768
local kItalicFace = "/usr/share/fonts/opentype/ebgaramond/EBGaramond08-Italic.otf"
local kTitleFace = "/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Bold.otf"

local assets
local held = {} -- everything loaded, kept until the end as the game keeps its library
local menu = {}

local function fileData(path)
    local file = assert(io.open(path, "rb"), path)
    local bytes = file:read("*a")
    file:close()
    return love.filesystem.newFileData(bytes, path)
end

local function picture(name)
    local image = love.graphics.newImage(fileData(assets .. "/" .. name .. ".png"))
    held[#held + 1] = image
    return image
end

-- An animation's sheet: the picture its XML names, beside the XML.
local function sheet(xmlName)
    local file = assert(io.open(assets .. "/" .. xmlName, "rb"), xmlName)
    local xml = file:read("*a")
    file:close()
    local folder = xmlName:match("^(.*)/") or "."
    local image = xml:match('<img%s+name="([^"]+)"')
    if image then
        held[#held + 1] = love.graphics.newImage(fileData(assets .. "/" .. folder .. "/" .. image))
    end
end

local function sound(name, kind)
    local source = love.audio.newSource(fileData(assets .. "/" .. name .. ".ogg"), kind)
    held[#held + 1] = source
    return source
end

-- The catalogue's rows without a group, which the game's library reads by the first level.
local function loadLibrary()
    for line in io.lines(assets .. "/assets.csv") do
        if not line:match("^%*") then
            local fields = {}
            for field in (line .. ","):gmatch("([^,]*),") do
                fields[#fields + 1] = field
            end
            local name, kind, group = fields[1], fields[2], fields[4]
            if kind and (group == nil or group == "") then
                if kind == "image" then
                    picture(name)
                elseif kind == "animation" then
                    sheet(name)
                elseif kind == "sound" then
                    sound(name, "static")
                elseif kind == "music" then
                    sound(name, "stream")
                end
            end
        end
    end
end

function love.load(args)
    assets = assert(args[1], "usage: love bench/game/shell/peer <assets folder>")
    loadLibrary()
    menu.background = picture("backgrounds/mainmenu/background")
    menu.logo = picture("backgrounds/mainmenu/logo")
    menu.button = picture("buttons/menubuttonup")
    picture("buttons/menubuttondown")
    picture("buttons/menubuttonrollover")
    menu.sound = picture("buttons/soundonup")
    for _, name in ipairs({ "soundondown", "soundonrollover", "soundoffup", "soundoffdown", "soundoffrollover" }) do
        picture("buttons/" .. name)
    end
    local cursor = love.image.newImageData(fileData(assets .. "/cursors/cursorcustom.png"))
    love.mouse.setCursor(love.mouse.newCursor(cursor, 0, 0))
    menu.italic = love.graphics.newFont(fileData(kItalicFace), 34)
    menu.title = love.graphics.newFont(fileData(kTitleFace), 30)
    -- The glitter over the logo: sparkles that swell, turn, drift upwards and fade.
    local glitter = love.graphics.newParticleSystem(picture("animations/fluidfx/mainscreen/sparkle"), 64)
    glitter:setParticleLifetime(0.7, 1.4)
    glitter:setEmissionArea("uniform", 220, 85)
    glitter:setLinearAcceleration(-4, -14, 4, -2)
    glitter:setSizes(0, 0.85, 0)
    glitter:setSpin(-1.2, 1.2)
    glitter:setColors(1, 0.95, 0.8, 1, 1, 0.85, 0.5, 0)
    glitter:emit(32)
    glitter:update(0.3)
    menu.glitter = glitter
    menu.music = sound("audio/music/maintitle_music", "stream")
    menu.music:setLooping(true)
    menu.music:play()
end

local kCream = { 251 / 255, 243 / 255, 225 / 255 }
local kOutline = { 58 / 255, 16 / 255, 51 / 255 }
local kPlum = { 48 / 255, 2 / 255, 28 / 255 }
local kLabels = { "Open the Shop", "Change Player", "Options", "Credits", "Quit" }

local function centred(text, font, x, y, w, h)
    love.graphics.setFont(font)
    love.graphics.printf(text, x, y + (h - font:getHeight()) / 2, w, "center")
end

function love.draw()
    local width, height = love.graphics.getDimensions()
    local scale = math.min(width / kWidth, height / kHeight)
    love.graphics.translate((width - kWidth * scale) / 2, (height - kHeight * scale) / 2)
    love.graphics.scale(scale)
    love.graphics.setColor(1, 1, 1, 1)
    love.graphics.draw(menu.background, 0, 0)
    love.graphics.draw(menu.logo, 272, 86)
    love.graphics.setBlendMode("add")
    love.graphics.draw(menu.glitter, 492, 171)
    love.graphics.setBlendMode("alpha")
    local greeting = "Welcome back, Ada."
    love.graphics.setColor(kOutline)
    for _, d in ipairs({ { 0, -2 }, { 0, 2 }, { -2, 0 }, { 2, 0 } }) do
        centred(greeting, menu.italic, 212 + d[1], 296 + d[2], 600, 50)
    end
    love.graphics.setColor(kCream)
    centred(greeting, menu.italic, 212, 296, 600, 50)
    for i, label in ipairs(kLabels) do
        local y = 366 + (i - 1) * 74
        love.graphics.setColor(1, 1, 1, 1)
        love.graphics.draw(menu.button, 362, y)
        love.graphics.setColor(kPlum)
        centred(label, menu.title, 362, y, 300, 68)
    end
    love.graphics.setColor(1, 1, 1, 1)
    love.graphics.draw(menu.sound, 940, 684)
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

-- The engine's default loop, ending after the first frame presented.
function love.run()
    love.load(love.arg.parseGameArguments(arg), arg)
    love.timer.step()
    return function()
        love.event.pump()
        for name, a, b, c, d, e, f in love.event.poll() do
            if name == "quit" then
                return a or 0
            end
            love.handlers[name](a, b, c, d, e, f)
        end
        love.timer.step()
        if love.graphics.isActive() then
            love.graphics.origin()
            love.graphics.clear(0, 0, 0, 1)
            love.draw()
            love.graphics.present()
            io.write(string.format("menu %d\n", peakResidentKilobytes()))
            io.flush()
            return 0
        end
        love.timer.sleep(0.001)
    end
end
