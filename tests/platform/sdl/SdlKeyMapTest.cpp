/*
 * Table-driven tests of how SDL keys become Windows-style key values. The first takes each keysym
 * to a virtual key, passes that result on to get an engine code, and checks the extended flag. The
 * second checks which control character, if any, a key yields under given modifiers. Both name the
 * scancode when a row fails.
 */
#include "core/system/TKeyCode.h"
#include "platform/sdl/TSdlKeyMap.h"

#include <gtest/gtest.h>

using namespace TS50;

namespace {
// Without a sym, the key comes from SDL's current layout; rows that must not depend on it pass
// their own.
SDL_Keysym Key(SDL_Scancode scancode, SDL_Keycode sym = SDLK_UNKNOWN) {
    SDL_Keysym key{};
    key.scancode = scancode;
    key.sym = sym == SDLK_UNKNOWN ? SDL_GetKeyFromScancode(scancode) : sym;
    return key;
}
} // namespace

TEST(SdlKeyMap, VirtualKeysAndEngineCodes) {
    struct Case {
        SDL_Keysym key;
        int virtualKey;
        int engineCode;
        bool extended;
    };
    // Keys with different virtual keys can share an engine code: keypad 7 gives 103 and the digit
    // row's 7 gives 55, yet both end as '7'. F13 has a virtual key but engine code 0.
    const Case cases[] = {
        {Key(SDL_SCANCODE_A, SDLK_a), 'A', 'A', false},
        {Key(SDL_SCANCODE_Q, SDLK_a), 'A', 'A', false}, // the layout decides letters
        {Key(SDL_SCANCODE_7, SDLK_7), '7', '7', false},
        {Key(SDL_SCANCODE_KP_7, SDLK_KP_7), 103, '7', false},
        {Key(SDL_SCANCODE_KP_0, SDLK_KP_0), 96, '0', false},
        {Key(SDL_SCANCODE_KP_PLUS), 107, '+', false},
        {Key(SDL_SCANCODE_EQUALS, SDLK_EQUALS), 187, '+', false},
        {Key(SDL_SCANCODE_KP_DIVIDE), 111, '/', true},
        {Key(SDL_SCANCODE_F1), 112, kKeyF1, false},
        {Key(SDL_SCANCODE_F12), 123, kKeyF12, false},
        {Key(SDL_SCANCODE_F13), 124, 0, false},
        {Key(SDL_SCANCODE_LEFT), 37, kKeyLeft, true},
        {Key(SDL_SCANCODE_UP), 38, kKeyUp, true},
        {Key(SDL_SCANCODE_PAGEDOWN), 34, kKeyPageDown, true},
        {Key(SDL_SCANCODE_INSERT), 45, kKeyPaste, true},
        {Key(SDL_SCANCODE_DELETE), 46, kKeyDelete, true},
        {Key(SDL_SCANCODE_RSHIFT), 16, kKeyShift, false},
        {Key(SDL_SCANCODE_RCTRL), 17, kKeyControl, true},
        {Key(SDL_SCANCODE_LALT), 18, kKeyAlt, false},
        {Key(SDL_SCANCODE_RETURN), 13, kKeyEnter, false},
        {Key(SDL_SCANCODE_KP_ENTER), 13, kKeyEnter, true},
        {Key(SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE), 192, '`', false},
        {Key(SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE), 222, '\'', false},
        {Key(SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON), 186, ';', false},
    };
    for (const Case& c : cases) {
        const int virtualKey = TSdlKeyMap::ToVirtualKey(c.key);
        EXPECT_EQ(virtualKey, c.virtualKey) << SDL_GetScancodeName(c.key.scancode);
        // Takes the virtual key just computed, not the expected one, so one wrong mapping can fail
        // both checks.
        EXPECT_EQ(VirtualKeyToKeyCode(virtualKey), c.engineCode) << SDL_GetScancodeName(c.key.scancode);
        EXPECT_EQ(TSdlKeyMap::IsExtendedKey(c.key), c.extended) << SDL_GetScancodeName(c.key.scancode);
    }
}

TEST(SdlKeyMap, CharactersWindowsSendsWithKeys) {
    struct Case {
        SDL_Scancode scancode;
        Uint16 modifiers;
        unsigned character;
    };
    // Ctrl with a letter gives its place in the alphabet, A as 1 and Z as 26, with or without
    // Shift. Zero stands for no character.
    const Case cases[] = {
        {SDL_SCANCODE_RETURN, 0, 13},
        {SDL_SCANCODE_KP_ENTER, 0, 13},
        {SDL_SCANCODE_RETURN, KMOD_LCTRL, 10},
        {SDL_SCANCODE_BACKSPACE, 0, 8},
        {SDL_SCANCODE_BACKSPACE, KMOD_RCTRL, 127},
        {SDL_SCANCODE_TAB, 0, 9},
        {SDL_SCANCODE_TAB, KMOD_LSHIFT, 9},
        {SDL_SCANCODE_ESCAPE, 0, 27},
        {SDL_SCANCODE_A, KMOD_LCTRL, 1},
        {SDL_SCANCODE_Z, KMOD_LCTRL | KMOD_LSHIFT, 26},
        {SDL_SCANCODE_A, 0, 0},
        {SDL_SCANCODE_A, KMOD_LALT, 0},
        {SDL_SCANCODE_RETURN, KMOD_LALT, 0},
        {SDL_SCANCODE_F1, KMOD_LCTRL, 0},
    };
    // The modifiers travel only as the second argument; the keysym's own mod field stays zero.
    for (const Case& c : cases)
        EXPECT_EQ(TSdlKeyMap::ControlCharacter(Key(c.scancode), c.modifiers), c.character)
            << SDL_GetScancodeName(c.scancode) << " " << c.modifiers;
}
