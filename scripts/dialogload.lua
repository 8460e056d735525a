-- The loading screen: the shop's backdrop, the shopkeeper and a line of text while the wanted
-- group of "assets.csv" loads. The loading window closes "dialogload" itself when it is done.
MakeDialog{ name = "dialogload",
    Bitmap{ name = "backdrop", x = 0, y = 0, image = "backgrounds/mainmenu/background" },
    Bitmap{ name = "dim", x = 0, y = 0, image = "backgrounds/dialogs/backgroundalpha" },
    DialogLoad{ name = "loader", x = 0, y = 0, w = 1024, h = 768,
        Text{ name = "loading", x = 312, y = 560, w = 400, h = 50, label = "loading",
              flags = kHAlignCenter + kVAlignCenter, font = { gFontItalic, 36, gColorCream } },
    },
}
