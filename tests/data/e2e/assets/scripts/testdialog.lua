-- The test dialog: text in the built-in face and in a serif face, a picture, an edit field, a
-- toggle button that takes the focus away from the field, and a button that closes the dialog.
local white = Color( 255, 255, 255 )
local pale = Color( 200, 220, 230 )

MakeDialog{
    Bitmap{ name = "panel", x = 180, y = 140, image = "images/panel.png" },
    Text{ name = "title", x = 200, y = 154, w = 400, h = 34, label = "Lustrin workshop",
          font = { "__DEFAULT", 26, white } },
    Text{ name = "motto", x = 200, y = 196, w = 310, h = 60,
          label = "Every stone deserves a careful setting.",
          font = { "fonts/serif.mvec", 20, Color( 240, 210, 130 ) } },
    Bitmap{ name = "gem", x = 524, y = 194, image = "images/gem.png" },
    Text{ name = "prompt", x = 200, y = 270, w = 400, h = 22, label = "Name your piece:",
          font = { "__DEFAULT", 16, pale } },
    TextEdit{ name = "piece", x = 200, y = 294, w = 400, h = 30, length = 24,
              font = { "__DEFAULT", 22, white } },
    Button{ name = "polish", x = 200, y = 372, w = 120, h = 36, type = kToggle,
            graphics = { "images/button-normal.png", "images/button-on.png", "images/button-hover.png",
                         "images/button-on.png" },
            command = function() SetFocus( "" ) end },
    Text{ name = "polishlabel", x = 200, y = 416, w = 120, h = 22, label = "Polish",
          font = { "__DEFAULT", 16, pale } },
    Button{ name = "done", x = 480, y = 372, w = 120, h = 36, close = true,
            graphics = { "images/button-normal.png", "images/button-pressed.png",
                         "images/button-hover.png" } },
    Text{ name = "donelabel", x = 480, y = 416, w = 120, h = 22, label = "Done",
          font = { "__DEFAULT", 16, pale } },
}
