-- The closing card after the last town: the shop's dimmed backdrop, a card with the season's end
-- and a way back to the menu.
local dialogButton = { "buttons/buttonup", "buttons/buttondown", "buttons/buttonrollover" }

MakeDialog{ name = "endgame",
    Bitmap{ name = "backdrop", x = 0, y = 0, image = "backgrounds/mainmenu/background" },
    Bitmap{ name = "dim", x = 0, y = 0, image = "backgrounds/dialogs/backgroundalpha" },
    Bitmap{ name = "panel", x = 192, y = 134, image = "backgrounds/dialogs/dialogpanel" },
    Text{ name = "title", x = 232, y = 150, w = 560, h = 56, label = "endgame_title",
          flags = kHAlignCenter + kVAlignCenter, font = { gFontTitle, 34, gColorCream } },
    Text{ name = "text", x = 262, y = 260, w = 500, h = 220, label = "endgame_text",
          flags = kHAlignCenter + kVAlignCenter, font = { gFontItalic, 30, gColorPlum } },
    LabelledButton{ name = "mainmenu", x = 412, y = 540, w = 200, h = 60, graphics = dialogButton,
                    text = "tomainmenu", default = true, cancel = true,
                    command = function() doTransition( "goMainMenu" ) end },
}
