list = { AsAtlas{ name = "broken", "images/icons/a.png", AsAtlas{ true } }, "audio/" }
