#pragma once

namespace TS50 {

// The cursor the game wants shown, applied after each input event.
enum {
    kCursorNormal = 0,
    kCursorOver = 1,
    kCursorDrag = 2,
    kCursorDragOver = 3,
    kCursorPress = 4,
    kCursorNotAllowed = 5,
};

extern int gCursorKind;

} // namespace TS50
