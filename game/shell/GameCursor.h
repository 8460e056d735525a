#pragma once

#include "game/framework/CursorKind.h"

namespace TS50 {

// The game's mouse cursor. Game code asks for a cursor by writing the wanted kind into
// gCursorKind; UpdateCursor, run after every input event the game handles, applies it when it
// changed: the kind's image goes to the custom cursor window, or, when the current player chose
// the system's cursor, nothing is drawn by the game. Main thread only.

constexpr int kCursorSlotCount = 20;

// Loads the slots for the current player's choice and asks for the ordinary cursor.
void InitCursors();
// The six images of the game's own cursor (from the asset library: "cursors/cursorcustom" and the
// rest), and a new cursor sprite.
void LoadCustomCursors();
// Empty slots and a new cursor sprite; the system's cursor shows again and the custom cursor
// window draws nothing.
void UseSystemCursors();
void ClearCursorSlots();
// Drops the cursor sprite and empties the slots (game shutdown).
void ReleaseCursors();
// Applies gCursorKind when it differs from the kind applied last and the game's window is in the
// foreground; otherwise a later call tries again.
void UpdateCursor();
void SetCursorHotSpot(int kind, int x, int y);
// Shows or hides the game's own cursor window; the system's cursor takes its place while it is
// hidden, and always shows for a player who chose it.
void ShowGameCursor(bool shown);
// The kind applied last; -1 before the first.
int GetAppliedCursorKind();

} // namespace TS50
