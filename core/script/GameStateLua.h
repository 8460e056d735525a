#pragma once

namespace TS50 {

class TGameState;
class TScript;

// Binds the game-state table's Lua functions ("GetState", "_SetState", "QueryMuteGame",
// "QueryRestartMode", "QueryJumpToMenu") as globals of the script's state.
void BindGameStateFunctions(TScript& script, TGameState& state);

// Makes the table bind its functions into the script when it is created. The script must
// outlive the table, or the binder must be replaced first.
void InstallGameStateBinder(TScript& script);

} // namespace TS50
