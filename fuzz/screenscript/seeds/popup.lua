-- A question with two answers on the standard pop-up card over the dimmed screen:
-- DisplayDialog{ "scripts/popups/popupyesnobox.lua", text = question } answers "yes" or "no",
-- the names of the buttons that close it (Escape answers "no").
local dialogButton = { "buttons/buttonup", "buttons/buttondown", "buttons/buttonrollover" }

MakeDialog{ name = "popupyesnobox",
    Bitmap{ name = "dim", x = 0, y = 0, image = "backgrounds/dialogs/backgroundalpha" },
    Bitmap{ name = "card", x = 232, y = 154, image = "backgrounds/popups/popupdefault" },
    Text{ name = "question", x = 282, y = 214, w = 460, h = 220, label = "#" .. ( gDialogTable.text or "" ),
          flags = kHAlignCenter + kVAlignCenter, font = { gFontItalic, 34, gColorPlum } },
    LabelledButton{ name = "yes", x = 294, y = 504, w = 200, h = 60, graphics = dialogButton, text = "yes",
                    close = true, default = true },
    LabelledButton{ name = "no", x = 530, y = 504, w = 200, h = 60, graphics = dialogButton, text = "no",
                    close = true, cancel = true },
}
