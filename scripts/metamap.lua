-- The venue map: the plan of a venue with a door for each of its twelve levels (named by the level's
-- number), the venue's name in the cartouche, a way back to the menu and, once the player has
-- reached more than one venue, arrows to the others. A door of an open level plays it: the loading
-- screen brings the venue's pictures in and the level opens. The window (DialogMetaMap) turns the
-- doors of locked levels off and keeps the last open level in gCurrentLevel.
local kLevelsPerVenue = 12
local kVenues = 5
-- Where the doors stand on every venue's plan, centred on their steps.
local kDoors = { { 150, 250 }, { 290, 200 }, { 430, 250 }, { 570, 200 }, { 710, 250 }, { 860, 220 },
                 { 880, 470 }, { 740, 530 }, { 600, 470 }, { 460, 530 }, { 320, 470 }, { 170, 530 } }
local openDoor = { "buttons/metamap/buttonmetamapup", "buttons/metamap/buttonmetamapdown",
                   "buttons/metamap/buttonmetamaprollover" }
local lockedDoor = { "buttons/metamap/buttonmetamaplocked", "buttons/metamap/buttonmetamaplocked",
                     "buttons/metamap/buttonmetamaplocked" }
local arrow = { "buttons/buttonarrowup", "buttons/buttonarrowdown", "buttons/buttonarrowover" }
local dialogButton = { "buttons/buttonup", "buttons/buttondown", "buttons/buttonrollover" }

-- Straight from the town after a venue's last level, the map shows the venue just reached (the win
-- moved gCurrentVenue on), not the venue of the last level played.
if gNextVenueMetamap == 1 then gNavigatingMetamap = 1 end
local venue = getLastPlayVenue()
venue = venue - venue % 1
if venue < 1 or venue > kVenues then venue = 1 end

local function PlayLevel( level )
    playLevel( level )
end

-- Another venue's map, in place of this one.
local function SelectVenue( other )
    gCurrentVenue = other
    gNavigatingMetamap = 1
    doTransition( "goMetaMap" )
end
selectVenue = SelectVenue

local function Door( index )
    local level = ( venue - 1 ) * kLevelsPerVenue + index
    local open = getNumberOfStars( level ) >= 0
    return Button{ name = tostring( level ), x = kDoors[index][1] - 45, y = kDoors[index][2] - 51, w = 90, h = 102,
                   graphics = open and openDoor or lockedDoor, sound = gButtonClickSound,
                   command = function() PlayLevel( level ) end,
                   Text{ name = "number", x = 25, y = 30, w = 40, h = 32, label = tostring( level ),
                         flags = kHAlignCenter + kVAlignCenter, font = { gFontTitle, 24, gColorPlum } } }
end

local map = { name = "metamap", x = 0, y = 0, w = 1024, h = 768,
    Bitmap{ name = "backdrop", x = 0, y = 0, image = "backgrounds/metamap/venue" .. venue .. "map" },
    Text{ name = "venuename", x = 362, y = 14, w = 300, h = 56, label = "venuename" .. venue,
          flags = kHAlignCenter + kVAlignCenter, font = { gFontTitle, 30, gColorPlum } },
    LabelledButton{ name = "back", x = 24, y = 690, w = 200, h = 60, graphics = dialogButton,
                    text = "back", cancel = true, command = function() doTransition( "goMainMenu" ) end },
}
for index = 1, kLevelsPerVenue do
    table.insert( map, Door( index ) )
end
if venue > 1 and isVenueStarted( venue - 1 ) then
    table.insert( map, Button{ name = "previousvenue", x = 300, y = 14, w = 44, h = 56, graphics = arrow,
                               hflip = true, sound = gButtonClickSound,
                               command = function() SelectVenue( venue - 1 ) end } )
end
if venue < kVenues and isVenueStarted( venue + 1 ) then
    table.insert( map, Button{ name = "nextvenue", x = 680, y = 14, w = 44, h = 56, graphics = arrow,
                               sound = gButtonClickSound, command = function() SelectVenue( venue + 1 ) end } )
end

MakeDialog{ DialogMetaMap( map ) }

-- The map shows a venue just reached once; the next visit shows the whole venue again.
gNextVenueMetamap = 0
gFromMetastructure = 0
