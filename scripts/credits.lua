-- The credits: "credits.txt" scrolling upwards without end in the panel of their own backdrop,
-- one pass a minute after a short pause, headings in gold; "Back" goes back to a fresh main menu.
local dialogButton = { "buttons/buttonup", "buttons/buttondown", "buttons/buttonrollover" }

MakeDialog{ name = "credits",
    Bitmap{ name = "backdrop", x = 0, y = 0, image = "backgrounds/credits/background" },
    Text{ name = "title", x = 332, y = 56, w = 360, h = 52, label = "credits",
          flags = kHAlignCenter + kVAlignCenter, font = { gFontTitle, 34, gColorCream } },
    CreditsWindow{ name = "creditsroll", x = 192, y = 150, w = 640, h = 480, file = "credits.txt",
                   time = 60000, intropause = 1500, columnwidth = 300, columngap = 20,
                   font = gFontBody, fontsize = 24, fontcolor = gColorCream, headercolor = gColorGold },
    Bitmap{ name = "frame", x = 172, y = 120, image = "backgrounds/credits/panelframe" },
    LabelledButton{ name = "back", x = 412, y = 676, w = 200, h = 60, graphics = dialogButton,
                    text = "back", default = true, cancel = true,
                    command = function() doTransition( "goMainMenu" ) end },
}
