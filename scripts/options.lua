-- The options dialog over the shop's dimmed backdrop: the two volume sliders (each sets its
-- volume while it moves), full screen and mute as check boxes, and "Done", which keeps the volumes
-- for the current player and goes back to a fresh main menu.
local dialogButton = { "buttons/buttonup", "buttons/buttondown", "buttons/buttonrollover" }
local checkBox = { "buttons/checkboxoff", "buttons/checkboxon", "buttons/checkboxoffrollover",
                   "buttons/checkboxonrollover" }

local function Caption( name, y, label )
    return Text{ name = name, x = 262, y = y, w = 220, h = 40, label = label,
                 flags = kHAlignLeft + kVAlignCenter, font = { gFontBody, 28, gColorPlum } }
end

local function VolumeSlider( name, y )
    return CustomSlider{ name = name, x = 492, y = y + 2, w = 270, h = 36, hslider = true,
                         railtop = "buttons/slider/railtop", railmid = "buttons/slider/railmid",
                         railbot = "buttons/slider/railbot", railtopback = "buttons/slider/railtopback",
                         railmidback = "buttons/slider/railmidback", railbotback = "buttons/slider/railbotback",
                         sliderimage = "buttons/slider/knob", sliderrollimage = "buttons/slider/knobrollover" }
end

local function CheckBox( name, y, command )
    return Button{ name = name, x = 492, y = y, w = 40, h = 40, type = kToggle, graphics = checkBox,
                   sound = gButtonClickSound, command = command }
end

-- A switch the display refuses leaves the box as the display is.
local function SwitchFullScreen()
    if not ToggleFullScreen() then
        SetButtonToggleState( "fullscreen", not GetButtonToggleState( "fullscreen" ) )
    end
end

local function Done()
    SaveVolumes()
    doTransition( "goMainMenu" )
end

MakeDialog{ name = "options",
    Bitmap{ name = "backdrop", x = 0, y = 0, image = "backgrounds/mainmenu/background" },
    Bitmap{ name = "dim", x = 0, y = 0, image = "backgrounds/dialogs/backgroundalpha" },
    Bitmap{ name = "panel", x = 192, y = 134, image = "backgrounds/dialogs/dialogpanel" },
    Text{ name = "title", x = 232, y = 150, w = 560, h = 56, label = "options",
          flags = kHAlignCenter + kVAlignCenter, font = { gFontTitle, 34, gColorCream } },
    OptionsWindow{ name = "optionsmenu", x = 0, y = 0, w = 1024, h = 768,
        Caption( "sfxcaption", 250, "sfxvolume" ),
        VolumeSlider( "sfxlevelslider", 250 ),
        Caption( "musiccaption", 318, "musicvolume" ),
        VolumeSlider( "musiclevelslider", 318 ),
        Caption( "fullscreencaption", 386, "fullscreen" ),
        CheckBox( "fullscreen", 386, SwitchFullScreen ),
        Caption( "mutecaption", 446, "mutesound" ),
        CheckBox( "mutebox", 446, function() ToggleSoundMute() end ),
    },
    LabelledButton{ name = "done", x = 412, y = 540, w = 200, h = 60, graphics = dialogButton,
                    text = "done", default = true, cancel = true, command = Done },
}
