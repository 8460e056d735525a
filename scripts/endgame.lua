-- The closing card after the last town: the card with its words is one picture; its one button,
-- below the card, goes back to the menu.
local dialogButton = { "buttons/buttonup", "buttons/buttondown", "buttons/buttonrollover" }

MakeDialog{ name = "endgame",
    Bitmap{ name = "backdrop", x = 0, y = 0, image = "backgrounds/endgame/background" },
    LabelledButton{ name = "mainmenu", x = 412, y = 650, w = 200, h = 60, graphics = dialogButton,
                    text = "tomainmenu", default = true, cancel = true,
                    command = function() doTransition( "goMainMenu" ) end },
}
