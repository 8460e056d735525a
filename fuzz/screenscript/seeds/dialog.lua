-- A dialog of every built-in window class.
PushModal( "dialog" )
MakeDialog{ name = "dialog", x = kCenter, y = kCenter, w = 400, h = 300,
    Window{ name = "panel", x = 10, y = 20, w = 100, h = 50,
        Window{ name = "inner", x = kCenter, y = kMax - 10, w = 20, h = 10 },
    },
    Text{ name = "title", x = 0, y = 0, w = 400, h = 40, label = "#Hello", flags = kHAlignCenter + kVAlignCenter },
    Bitmap{ name = "picture", x = 20, y = 60, image = "images/missing" },
    Button{ name = "ok", x = 20, y = 200, w = 100, h = 40, close = true, default = true,
        command = function() gPressed = true end },
    TextEdit{ name = "field", x = 140, y = 200, w = 200, h = 30, length = 12 },
    Slider{ name = "volume", x = 20, y = 250, w = 300, h = 20 },
}
SetLabel( "title", "Goodbye" )
