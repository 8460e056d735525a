#pragma once

#include "core/base/str.h"

namespace TS50 {

// Engine key codes. A key keeps its Windows virtual-key number (letters are upper-case
// letters, digits are digits, Enter 13, Escape 27, Tab 9, Backspace 8, Space 32) except for
// these special keys, which get negative codes.
enum TKeyCode : int {
    kKeyUp = -128,
    kKeyDown = -127,
    kKeyLeft = -126,
    kKeyRight = -125,
    kKeyPaste = -124, // the Insert key
    kKeyPageUp = -123,
    kKeyPageDown = -122,
    kKeyShift = -121,
    kKeyControl = -120,
    kKeyAlt = -119,
    kKeyF1 = -100, // F1..F12 are -100..-89
    kKeyF12 = -89,
    kKeyDelete = -1,
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyEnter = 13,
    kKeyEscape = 27,
    kKeySpace = 32,
};

// The display name of a key code: "Enter", "Up", "F5", ... or the one character with that code.
str GetKeyName(int keyCode);

// The engine key code of a Windows virtual-key number (0 for keys the engine ignores, such as
// F13-F24).
int VirtualKeyToKeyCode(int virtualKey);

} // namespace TS50
