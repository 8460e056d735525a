-- Asks whether to close the shop for today: Escape, the window's close button and the main menu's
-- "Quit" all come here. "Yes" ends the program; "No" lets the game go on. Asked again while the
-- question is open, it does nothing.
if gQuitVerifyOpen then return end
gQuitVerifyOpen = true
local answer = DisplayDialog{ "scripts/popups/popupyesnobox.lua", text = GetString( "quit_confirm" ) }
gQuitVerifyOpen = false
if answer == "yes" then
    PostMessage( CreateNamedMessage( kQuitNow, "" ) )
else
    PauseAnimations( false )
end
