/*
 * Registers five member functions of one game-state object as Lua globals, passing the script that
 * object's address, so a call from Lua acts on the live state itself.
 */
#include "core/script/GameStateLua.h"

#include "core/script/TScript.h"
#include "core/system/TGameState.h"

namespace TS50 {

void BindGameStateFunctions(TScript& script, TGameState& state) {
    script.RegisterFunction("GetState", &state, &TGameState::GetState);
    script.RegisterFunction("_SetState", &state, &TGameState::SetState);
    script.RegisterFunction("QueryMuteGame", &state, &TGameState::QueryMuteGame);
    script.RegisterFunction("QueryRestartMode", &state, &TGameState::QueryRestartMode);
    script.RegisterFunction("QueryJumpToMenu", &state, &TGameState::QueryJumpToMenu);
}

} // namespace TS50
