-- The game's main script. It sets up what every screen's description shares, shows the main menu on
-- the root screen, says so once when the saved players could not be read (or only in part) or nothing can be saved, asks for a player's name
-- when there is no player yet, and then takes messages until the program ends. The function it returns runs as the window script's main coroutine.

-- The look every screen shares: the fonts and the palette (plum, gold and cream).
gFontTitle = "fonts/fontserif.mvec"
gFontBody = "fonts/fontbody.mvec"
gFontItalic = "fonts/fontdesignosauritalic.mvec"
gColorCream = Color( 251, 243, 225 )
gColorGold = Color( 232, 196, 110 )
gColorPlum = Color( 48, 2, 28 )
gColorOutline = Color( 58, 16, 51 )
gButtonClickSound = "audio/sfx/buttonclick"

-- A button with its picture for each state and its label, centred on it, from the string table.
function LabelledButton( t )
    local label = Text{ name = "label", x = 0, y = 0, w = t.w, h = t.h, label = t.text,
                        flags = kHAlignCenter + kVAlignCenter,
                        font = { t.font or gFontTitle, t.size or 28, t.color or gColorPlum } }
    t.sound = t.sound or gButtonClickSound
    t.text, t.font, t.size, t.color = nil, nil, nil, nil
    table.insert( t, label )
    return Button( t )
end

-- The flow opens a modal screen with DoModal. When that window closes, the flow goes back to the
-- screen below, with its music; a screen left by a plain transition was handed back already. A
-- player choice that is on top again shows the players as they are now. A transition named in
-- gTransitionAfterModal is taken once then: the loading screen leads into the game.
local openModal = DoModal
function DoModal( script )
    local result = openModal( script )
    closeModal()
    if SetPlayerChoices then SetPlayerChoices() end
    local following = gTransitionAfterModal
    gTransitionAfterModal = nil
    if following then
        doTransition( following )
    end
    return result
end

-- A level opens as the venue map's door opens it: the loading screen brings its venue's pictures in
-- and then leads into the game. The developer's keys that open a level come this way too.
function playLevel( level )
    level = level - level % 1
    gCurrentLevel = level
    gCurrentVenue = ( level - 1 - ( level - 1 ) % 12 ) / 12 + 1
    gNavigatingMetamap = 0
    gLoadAssets = 1
    gTransitionAfterModal = "goGame"
    doTransition( "goLoading" )
end

-- The game asks for its pop-ups by their script: the title and the text reach the pop-up's
-- description as gDialogTable.title and gDialogTable.text.
function showPopUp( title, text, script )
    return DisplayDialog{ script, title = title, text = text }
end

-- A transition only queues the command that opens its screen: a message wakes this script to run
-- it now rather than at the next input.
local takeTransition = doTransition
function doTransition( name )
    takeTransition( name )
    PostMessage( CreateNamedMessage( kGeneric, "" ) )
end

-- Says once that the saved players could not be read, or only in part, and where the damaged file
-- was kept, or that nothing of this session can be saved: the settings choose the words.
-- (The settings' functions are gone while the game shuts down.)
local function tellPrefsNotice()
    local notice = TakePrefsNotice and TakePrefsNotice() or ""
    if notice ~= "" then
        DisplayDialog{ "scripts/popups/popupokbox.lua", text = notice }
    end
end

return function()
    SwapToModal( "scripts/mainmenu.lua" )
    tellPrefsNotice()
    if GetNumUsers() == 0 then
        doTransition( "goNewPlayer" )
    end
    while true do
        WaitForMessage()
        -- A file found damaged while the game runs is told of when this loop next wakes.
        tellPrefsNotice()
    end
end
