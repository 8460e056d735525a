/*
 * Translates key numbers in two stateless steps: a Windows virtual-key number becomes an engine
 * code, and an engine code becomes a display name. For example, 116 becomes -96, which is named
 * "F5".
 */
#include "core/system/TKeyCode.h"

namespace TS50 {

str GetKeyName(int keyCode) {
    switch (keyCode) {
    case kKeyEnter:
        return str("Enter");
    case kKeyEscape:
        return str("Escape");
    case kKeyTab:
        return str("Tab");
    case kKeyBackspace:
        return str("Backspace");
    case kKeyUp:
        return str("Up");
    case kKeyDown:
        return str("Down");
    case kKeyLeft:
        return str("Left");
    case kKeyRight:
        return str("Right");
    case kKeyPaste:
        return str("Paste");
    case kKeyPageUp:
        return str("PageUp");
    case kKeyPageDown:
        return str("PageDown");
    case kKeyShift:
        return str("ShiftKey");
    case kKeyControl:
        return str("ControlKey");
    case kKeyAlt:
        return str("AltKey");
    case kKeyDelete:
        return str("Delete");
    default:
        break;
    }
    if (keyCode >= kKeyF1 && keyCode <= kKeyF12) {
        str name("F");
        // The offset from kKeyF1 is counted from one: -89 - -100 + 1 gives "F12".
        name += str(std::to_string(keyCode - kKeyF1 + 1).c_str());
        return name;
    }
    return str(static_cast<unsigned>(keyCode));
}

// Number pad digits share the codes of the main digits: 97 becomes '1' (49), where the bare number
// would read as the letter 'a'.
int VirtualKeyToKeyCode(int vk) {
    // Windows virtual-key numbers of the keys that change.
    if (vk >= 96 && vk <= 105) return '0' + (vk - 96); // number pad digits
    if (vk >= 112 && vk <= 123) return kKeyF1 + (vk - 112);
    if (vk >= 124 && vk <= 135) return 0; // F13-F24
    // Special keys leave the character range because their numbers collide with characters: the
    // right arrow is 39, the same as the apostrophe returned for 222 below.
    switch (vk) {
    case 16:
        return kKeyShift;
    case 17:
        return kKeyControl;
    case 18:
        return kKeyAlt;
    case 33:
        return kKeyPageUp;
    case 34:
        return kKeyPageDown;
    case 37:
        return kKeyLeft;
    case 38:
        return kKeyUp;
    case 39:
        return kKeyRight;
    case 40:
        return kKeyDown;
    case 45:
        return kKeyPaste;
    case 46:
        return kKeyDelete;
    case 106:
        return '*';
    case 107:
        return '+';
    case 108:
        return 10;
    case 109:
        return '-';
    case 110:
        return '.';
    case 111:
        return '/';
    case 186:
        return ';';
    // The same code as number pad 107, so callers cannot tell the two keys apart; minus, period
    // and slash are shared likewise.
    case 187:
        return '+';
    case 188:
        return ',';
    case 189:
        return '-';
    case 190:
        return '.';
    case 191:
        return '/';
    case 192:
        return '`';
    case 219:
        return '[';
    case 220:
        return '\\';
    case 221:
        return ']';
    case 222:
        return '\'';
    default:
        // Letters, main digits, Enter, Escape, Tab, Backspace and Space already equal their engine
        // codes.
        return vk;
    }
}

} // namespace TS50
