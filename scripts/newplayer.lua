-- Asks a new player's name. "OK" is there only while the field holds text; it refuses a name of
-- blanks, one in use and a fifth player, saying why, and otherwise makes the player, who becomes
-- the current one, and goes back to where it was asked. Without any player there is no way back
-- but to give a name.
local dialogButton = { "buttons/buttonup", "buttons/buttondown", "buttons/buttonrollover" }

local function Trimmed( text )
    return ( string.gsub( text, "^%s*(.-)%s*$", "%1" ) )
end

local function Refuse( label )
    SetLabel( "problem", GetString( label ) )
end

local function MakePlayer()
    local name = Trimmed( GetLabel( "playername" ) )
    if name == "" then return Refuse( "name_empty" ) end
    if IsNameInUse( name ) then return Refuse( "name_in_use" ) end
    if GetNumUsers() >= gMaxPlayers then return Refuse( "players_full" ) end
    CreateNewUser( name )
    if SetPlayerChoices then
        -- Asked from the player choice: back there, which then shows the new player.
        CloseWindow( "ok" )
    else
        -- Asked from the main menu: a fresh one greets the new player.
        doTransition( "goMainMenu" )
    end
end

-- Without a player to go back to there is no "Cancel", and "OK" stands alone in the middle.
local canCancel = GetNumUsers() > 0

MakeDialog{ name = "newplayer",
    Bitmap{ name = "dim", x = 0, y = 0, image = "backgrounds/dialogs/backgroundalpha" },
    Bitmap{ name = "panel", x = 192, y = 134, image = "backgrounds/dialogs/dialogpanel" },
    Text{ name = "title", x = 232, y = 150, w = 560, h = 56, label = "newplayer_title",
          flags = kHAlignCenter + kVAlignCenter, font = { gFontTitle, 34, gColorCream } },
    Text{ name = "prompt", x = 232, y = 250, w = 560, h = 40, label = "newplayer_prompt",
          flags = kHAlignCenter + kVAlignCenter, font = { gFontItalic, 30, gColorPlum } },
    Bitmap{ name = "field", x = 322, y = 310, image = "backgrounds/dialogs/textfield" },
    TextEdit{ name = "playername", x = 340, y = 316, w = 344, h = 36, length = 16, enablewindow = "ok",
              font = { gFontBody, 28, gColorPlum } },
    Text{ name = "problem", x = 232, y = 372, w = 560, h = 60, label = "",
          flags = kHAlignCenter + kVAlignCenter, font = { gFontItalic, 24, Color( 179, 35, 74 ) } },
    LabelledButton{ name = "ok", x = canCancel and 292 or 412, y = 480, w = 200, h = 60, graphics = dialogButton, text = "ok",
                    default = true, command = MakePlayer },
    LabelledButton{ name = "cancel", x = 532, y = 480, w = 200, h = 60, graphics = dialogButton,
                    text = "cancel", close = true, cancel = true },
}

SetWindowVisible( "ok", false )
SetWindowVisible( "cancel", canCancel )
SetFocus( "playername" )
