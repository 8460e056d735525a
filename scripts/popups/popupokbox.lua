-- A message with one answer on the standard pop-up card over the dimmed screen:
-- DisplayDialog{ "scripts/popups/popupokbox.lua", text = message } shows the text as given until
-- "OK" (or Enter, or Escape) closes it.
local dialogButton = { "buttons/buttonup", "buttons/buttondown", "buttons/buttonrollover" }

MakeDialog{ name = "popupokbox",
    Bitmap{ name = "dim", x = 0, y = 0, image = "backgrounds/dialogs/backgroundalpha" },
    Bitmap{ name = "card", x = 232, y = 154, image = "backgrounds/popups/popupdefault" },
    Text{ name = "message", x = 272, y = 194, w = 480, h = 280, label = "#" .. ( gDialogTable.text or "" ),
          flags = kHAlignCenter + kVAlignCenter, font = { gFontItalic, 26, gColorPlum } },
    LabelledButton{ name = "ok", x = 412, y = 504, w = 200, h = 60, graphics = dialogButton, text = "ok",
                    close = true, default = true, cancel = true },
}
