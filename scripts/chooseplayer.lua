-- The player choice: one row per player, the current one selected. "Select" makes the selected
-- player current, "New Player" asks a new name, "Delete" removes the selected player (after
-- asking; without players left a new one is asked for) and "Cancel" goes back to the menu with
-- the current player as it is.
local dialogButton = { "buttons/buttonup", "buttons/buttondown", "buttons/buttonrollover" }
local slotButton = { "buttons/playerslotup", "buttons/playerslotdown", "buttons/playerslotrollover",
                     "buttons/playerslotselected" }

-- Called by the player panel with the current player's index, the number of players and their
-- names (the first four).
function UpdatePlayerChoices( current, count, names )
    for slot = 0, 3 do
        local button = "button" .. slot
        local name = names[slot + 1]
        SetWindowVisible( button, name ~= nil )
        SetLabel( button, EscapeMarkup( name or "" ) )
        SetButtonToggleState( button, slot == current )
    end
    SetWindowVisible( "new", count < gMaxPlayers )
    SetWindowVisible( "delete", count > 0 )
    SetWindowVisible( "select", count > 0 )
end

local function Slot( slot )
    return LabelledButton{ name = "button" .. slot, x = 0, y = slot * 62, w = 380, h = 54, type = kRadio,
                           graphics = slotButton, text = "", font = gFontBody, size = 28 }
end

-- A fresh main menu greets the player chosen.
local function SelectPlayer()
    SetCurrentUser( GetCurrentSelectedUser() )
    doTransition( "goMainMenu" )
end

-- Players made or removed here change the greeting: a fresh main menu shows it.
local function BackToTheMenu()
    doTransition( "goMainMenu" )
end

local function DeletePlayer()
    local name = GetSelectedPlayerName()
    local answer = DisplayDialog{ "scripts/popups/popupyesnobox.lua",
                                  text = GetString( "deleteplayer_confirm", EscapeMarkup( name ) ) }
    if answer ~= "yes" then return end
    DeleteUser( GetCurrentSelectedUser() )
    SetPlayerChoices()
    -- The shop needs someone to mind it: without players a new one is asked for at once.
    if GetNumUsers() == 0 then
        doTransition( "goNewPlayer" )
    end
end

MakeDialog{ name = "chooseplayer",
    Bitmap{ name = "dim", x = 0, y = 0, image = "backgrounds/dialogs/backgroundalpha" },
    Bitmap{ name = "panel", x = 192, y = 134, image = "backgrounds/dialogs/dialogpanel" },
    Text{ name = "title", x = 232, y = 150, w = 560, h = 56, label = "chooseplayer_title",
          flags = kHAlignCenter + kVAlignCenter, font = { gFontTitle, 30, gColorCream } },
    ChoosePlayerWindow{ name = "players", x = 322, y = 226, w = 380, h = 240,
        BeginGroup(), Slot( 0 ), Slot( 1 ), Slot( 2 ), Slot( 3 ),
    },
    LabelledButton{ name = "new", x = 212, y = 478, w = 190, h = 60, graphics = dialogButton,
                    text = "newplayer", size = 24, command = function() doTransition( "goNewPlayer" ) end },
    LabelledButton{ name = "delete", x = 417, y = 478, w = 190, h = 60, graphics = dialogButton,
                    text = "deleteplayer", size = 24, command = DeletePlayer },
    LabelledButton{ name = "select", x = 622, y = 478, w = 190, h = 60, graphics = dialogButton,
                    text = "selectplayer", size = 24, default = true, command = SelectPlayer },
    LabelledButton{ name = "cancel", x = 417, y = 548, w = 190, h = 44, graphics = dialogButton,
                    text = "cancel", size = 22, cancel = true, command = BackToTheMenu },
}

-- The buttons below the panel exist now.
SetPlayerChoices()
