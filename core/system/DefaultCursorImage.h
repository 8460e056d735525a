#pragma once

namespace TS50 {

// The cursor image used until the game sets its own; registered at start-up as the memory
// file "__systemcursor__.png".
extern const unsigned char kDefaultCursorPng[];
extern const unsigned kDefaultCursorPngSize;

} // namespace TS50
