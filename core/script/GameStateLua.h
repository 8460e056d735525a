#pragma once

namespace TS50 {

class TGameState;
class TScript;

// Binds the game-state table's Lua functions ("GetState", "_SetState", "QueryMuteGame",
// "QueryRestartMode", "QueryJumpToMenu") as globals of the script's state.
void BindGameStateFunctions(TScript& script, TGameState& state);

} // namespace TS50
