-- The main menu on the root screen: the shop's backdrop with the game's name under the glitter, the
-- greeting of the current player (outlined by four copies of it), the menu's buttons and the pair
-- of sound buttons.
local menuButton = { "buttons/menubuttonup", "buttons/menubuttondown", "buttons/menubuttonrollover" }

local function Greeting( name, dx, dy, color )
    return Text{ name = name, x = 212 + dx, y = 296 + dy, w = 600, h = 50, label = "",
                 flags = kHAlignCenter + kVAlignCenter, font = { gFontItalic, 34, color } }
end

local function MenuButton( name, y, command )
    return LabelledButton{ name = name, x = 362, y = y, w = 300, h = 68, graphics = menuButton,
                           text = name, size = 30, command = command }
end

MakeDialog{
    MainMenu{ name = "mainmenu", x = 0, y = 0, w = 1024, h = 768,
        Bitmap{ name = "background", x = 0, y = 0, image = "backgrounds/mainmenu/background" },
        Bitmap{ name = "logo", x = 272, y = 86, image = "backgrounds/mainmenu/logo" },
        Greeting( "welcomeup", 0, -2, gColorOutline ),
        Greeting( "welcomedown", 0, 2, gColorOutline ),
        Greeting( "welcomeleft", -2, 0, gColorOutline ),
        Greeting( "welcomeright", 2, 0, gColorOutline ),
        Greeting( "welcome", 0, 0, gColorCream ),
        MenuButton( "play", 366, function()
            gCurrentVenue = 1
            gNavigatingMetamap = 0
            doTransition( "goMetaMap" )
        end ),
        MenuButton( "changeplayer", 440, function() doTransition( "goChoosePlayer" ) end ),
        MenuButton( "options", 514, function() doTransition( "goOptions" ) end ),
        MenuButton( "credits", 588, function() doTransition( "goCredits" ) end ),
        MenuButton( "quit", 662, function() ReadFile( "scripts/popups/popupquitverify.lua" ) end ),
        SoundButton{ name = "btnSoundOn", typeButton = "on", x = 940, y = 684, w = 64, h = 64,
                     graphics = { "buttons/soundonup", "buttons/soundondown", "buttons/soundonrollover" } },
        SoundButton{ name = "btnSoundOff", typeButton = "off", x = 940, y = 684, w = 64, h = 64,
                     graphics = { "buttons/soundoffup", "buttons/soundoffdown", "buttons/soundoffrollover" } },
    },
}
