-- A level's files could not be read: showPopUp( title, text, "scripts/dialogerror.lua" ) shows the
-- title and the reader's message, as given (a file's path may hold any character), on the standard
-- pop-up card over the dimmed screen until "OK" (or Enter, or Escape) closes it.
local dialogButton = { "buttons/buttonup", "buttons/buttondown", "buttons/buttonrollover" }

MakeDialog{ name = "dialogerror",
    Bitmap{ name = "dim", x = 0, y = 0, image = "backgrounds/dialogs/backgroundalpha" },
    Bitmap{ name = "card", x = 232, y = 154, image = "backgrounds/popups/popupdefault" },
    Text{ name = "title", x = 272, y = 184, w = 480, h = 56, label = "#" .. EscapeMarkup( gDialogTable.title or "" ),
          flags = kHAlignCenter + kVAlignCenter, font = { gFontTitle, 34, gColorPlum } },
    Text{ name = "message", x = 272, y = 244, w = 480, h = 240, label = "#" .. EscapeMarkup( gDialogTable.text or "" ),
          flags = kHAlignCenter + kVAlignCenter, font = { gFontItalic, 24, gColorPlum } },
    LabelledButton{ name = "ok", x = 412, y = 504, w = 200, h = 60, graphics = dialogButton, text = "ok",
                    close = true, default = true, cancel = true },
}
