#pragma once

#include <string>

// What the X display shows, read from its root window into a PNG file: the picture a player sees,
// wherever the window manager (or the lack of one) put the game's window. False when there is no
// X display or the file cannot be written.
bool GrabScreen(const std::string& path);
