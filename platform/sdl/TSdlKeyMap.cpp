/*
 * Translates SDL keys into the numbers and characters that Windows key messages carry.
 * ToVirtualKey tries the character the layout gives, then runs of scancodes, then a table of
 * single keys. IsExtendedKey supplies the flag that separates keys sharing one number, and
 * ControlCharacter the codes for Return, Backspace, Tab, Escape and Ctrl with a letter. The
 * methods work on their arguments alone and keep no state, so they can be called in any order.
 */
#include "platform/sdl/TSdlKeyMap.h"

namespace TS50 {

namespace {
// Windows virtual-key numbers used below.
enum : int {
    // Letters and digits need no entry here: their key numbers equal the ASCII codes of 'A' to 'Z'
    // and '0' to '9', which ToVirtualKey returns directly.
    kVkBack = 8,
    kVkTab = 9,
    kVkClear = 12,
    kVkReturn = 13,
    kVkShift = 16,
    kVkControl = 17,
    kVkMenu = 18,
    kVkPause = 19,
    kVkCapital = 20,
    kVkEscape = 27,
    kVkSpace = 32,
    kVkPrior = 33,
    kVkNext = 34,
    kVkEnd = 35,
    kVkHome = 36,
    kVkLeft = 37,
    kVkUp = 38,
    kVkRight = 39,
    kVkDown = 40,
    kVkSnapshot = 44,
    kVkInsert = 45,
    kVkDelete = 46,
    kVkLWin = 91,
    kVkRWin = 92,
    kVkApps = 93,
    kVkNumpad0 = 96,
    kVkMultiply = 106,
    kVkAdd = 107,
    kVkSeparator = 108,
    kVkSubtract = 109,
    kVkDecimal = 110,
    kVkDivide = 111,
    // Starts an unbroken run that ToVirtualKey reaches by addition: F12 is 112 + 11 = 123 and F24
    // is 112 + 12 + 11 = 135.
    kVkF1 = 112,
    kVkNumLock = 144,
    kVkScroll = 145,
    kVkOem1 = 186,
    kVkOemPlus = 187,
    kVkOemComma = 188,
    kVkOemMinus = 189,
    kVkOemPeriod = 190,
    kVkOem2 = 191,
    kVkOem3 = 192,
    kVkOem4 = 219,
    kVkOem5 = 220,
    kVkOem6 = 221,
    kVkOem7 = 222,
    kVkOem102 = 226,
};
} // namespace

int TSdlKeyMap::ToVirtualKey(const SDL_Keysym& key) {
    const SDL_Scancode code = key.scancode;
    // Letters and digits follow the keyboard layout, as on Windows; the rest go by position.
    if (key.sym >= 'a' && key.sym <= 'z') return 'A' + (key.sym - 'a');
    // The exclusion relies on SDL numbering the keypad digits 1 to 9 and then 0 in one run. A
    // keypad 5 that reports the character '5' therefore still becomes 96 + 1 + 4 = 101 below, not
    // 53.
    if (key.sym >= '0' && key.sym <= '9' && !(code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_0))
        return key.sym;
    // Reached when the layout gives the key no Latin letter, as on a Cyrillic layout; the key's
    // position on a US keyboard then decides.
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) return 'A' + (code - SDL_SCANCODE_A);
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) return '1' + (code - SDL_SCANCODE_1);
    // Zero needs its own test because SDL places its scancode after 9, not before 1.
    if (code == SDL_SCANCODE_0) return '0';
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) return kVkF1 + (code - SDL_SCANCODE_F1);
    if (code >= SDL_SCANCODE_F13 && code <= SDL_SCANCODE_F24) return kVkF1 + 12 + (code - SDL_SCANCODE_F13);
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9)
        return kVkNumpad0 + 1 + (code - SDL_SCANCODE_KP_1);
    switch (code) {
    case SDL_SCANCODE_KP_0:
        return kVkNumpad0;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_RETURN2:
        return kVkReturn;
    case SDL_SCANCODE_ESCAPE:
        return kVkEscape;
    case SDL_SCANCODE_BACKSPACE:
        return kVkBack;
    case SDL_SCANCODE_TAB:
        return kVkTab;
    case SDL_SCANCODE_SPACE:
        return kVkSpace;
    case SDL_SCANCODE_MINUS:
        return kVkOemMinus;
    case SDL_SCANCODE_EQUALS:
        return kVkOemPlus;
    case SDL_SCANCODE_LEFTBRACKET:
        return kVkOem4;
    case SDL_SCANCODE_RIGHTBRACKET:
        return kVkOem6;
    case SDL_SCANCODE_BACKSLASH:
        return kVkOem5;
    case SDL_SCANCODE_NONUSHASH:
        // This key takes the place of backslash on ISO keyboards, so both give the same number.
        return kVkOem5;
    case SDL_SCANCODE_SEMICOLON:
        return kVkOem1;
    case SDL_SCANCODE_APOSTROPHE:
        return kVkOem7;
    case SDL_SCANCODE_GRAVE:
        return kVkOem3;
    case SDL_SCANCODE_COMMA:
        return kVkOemComma;
    case SDL_SCANCODE_PERIOD:
        return kVkOemPeriod;
    case SDL_SCANCODE_SLASH:
        return kVkOem2;
    case SDL_SCANCODE_NONUSBACKSLASH:
        return kVkOem102;
    case SDL_SCANCODE_CAPSLOCK:
        return kVkCapital;
    case SDL_SCANCODE_PRINTSCREEN:
        return kVkSnapshot;
    case SDL_SCANCODE_SCROLLLOCK:
        return kVkScroll;
    case SDL_SCANCODE_PAUSE:
        return kVkPause;
    case SDL_SCANCODE_INSERT:
        return kVkInsert;
    case SDL_SCANCODE_HOME:
        return kVkHome;
    case SDL_SCANCODE_PAGEUP:
        return kVkPrior;
    case SDL_SCANCODE_DELETE:
        return kVkDelete;
    case SDL_SCANCODE_END:
        return kVkEnd;
    case SDL_SCANCODE_PAGEDOWN:
        return kVkNext;
    case SDL_SCANCODE_RIGHT:
        return kVkRight;
    case SDL_SCANCODE_LEFT:
        return kVkLeft;
    case SDL_SCANCODE_DOWN:
        return kVkDown;
    case SDL_SCANCODE_UP:
        return kVkUp;
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return kVkNumLock;
    case SDL_SCANCODE_KP_DIVIDE:
        return kVkDivide;
    case SDL_SCANCODE_KP_MULTIPLY:
        return kVkMultiply;
    case SDL_SCANCODE_KP_MINUS:
        return kVkSubtract;
    case SDL_SCANCODE_KP_PLUS:
        return kVkAdd;
    case SDL_SCANCODE_KP_PERIOD:
        return kVkDecimal;
    case SDL_SCANCODE_KP_COMMA:
        return kVkSeparator;
    case SDL_SCANCODE_KP_CLEAR:
    case SDL_SCANCODE_CLEAR:
        return kVkClear;
    case SDL_SCANCODE_APPLICATION:
        return kVkApps;
    // Left and right share one number here; IsExtendedKey tells them apart for Ctrl and Alt, but
    // not for Shift.
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
        return kVkControl;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
        return kVkShift;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
        return kVkMenu;
    case SDL_SCANCODE_LGUI:
        return kVkLWin;
    case SDL_SCANCODE_RGUI:
        return kVkRWin;
    default:
        // Zero stands for a key without a virtual-key number; no constant above uses it.
        return 0;
    }
}

// Matches the extended-key flag of Windows key messages. Return and keypad Enter both map to 13,
// for example, and only the keypad one answers true.
bool TSdlKeyMap::IsExtendedKey(const SDL_Keysym& key) {
    switch (key.scancode) {
    case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_HOME:
    case SDL_SCANCODE_END:
    case SDL_SCANCODE_PAGEUP:
    case SDL_SCANCODE_PAGEDOWN:
    case SDL_SCANCODE_LEFT:
    case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_UP:
    case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_KP_DIVIDE:
    case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_PRINTSCREEN:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_APPLICATION:
        return true;
    default:
        return false;
    }
}

unsigned TSdlKeyMap::ControlCharacter(const SDL_Keysym& key, Uint16 modifiers) {
    // Tested first, so Ctrl+Alt combinations give 0 as well.
    if (modifiers & KMOD_ALT) return 0; // Alt makes system characters, which the engine ignores
    const bool control = modifiers & KMOD_CTRL;
    switch (key.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return control ? 10 : 13;
    case SDL_SCANCODE_BACKSPACE:
        return control ? 127 : 8;
    case SDL_SCANCODE_TAB:
        // Ctrl+Tab makes no character, while Escape below gives 27 with or without Ctrl.
        return control ? 0 : 9;
    case SDL_SCANCODE_ESCAPE:
        return 27;
    default:
        break;
    }
    // Ctrl+A gives 1, Ctrl+C gives 3 and Ctrl+Z gives 26. Ctrl+M gives 13, the same as Return, so
    // the character alone does not tell which key was pressed.
    if (control && key.scancode >= SDL_SCANCODE_A && key.scancode <= SDL_SCANCODE_Z)
        return 1 + (key.scancode - SDL_SCANCODE_A);
    return 0;
}

} // namespace TS50
