#pragma once

namespace TS50 {

// A number global of the window script, truncated toward zero and held inside int as bound
// functions take numbers; 0 without a script (or a global that is not a number).
int ScriptGlobalInt(const char* name);

// The level being played and its venue: the globals "gCurrentLevel" and "gCurrentVenue", which the
// venue map, the level screen and the screen flow set.
int CurrentLevel();
int CurrentVenue();

} // namespace TS50
