-- A text window whose font is not a table: reading it raises a script error part way.
MakeDialog{ name = "fontnotatable",
    Text{ name = "question", x = 10, y = 10, w = 200, h = 40, label = "#x", font = true },
}
