#pragma once

#include <SDL.h>

namespace TS50 {

// SDL keys in Windows terms: the virtual-key number a key would have there, and whether its
// messages would carry the extended-key bit.
class TSdlKeyMap {
public:
    // 0 for keys Windows has no virtual key for.
    static int ToVirtualKey(const SDL_Keysym& key);
    static bool IsExtendedKey(const SDL_Keysym& key);
    // The character Windows sends with a key press that text input does not report: Enter 13,
    // Backspace 8, Tab 9, Escape 27 and Ctrl+letter 1-26. 0 when there is none.
    static unsigned ControlCharacter(const SDL_Keysym& key, Uint16 modifiers);
};

} // namespace TS50
