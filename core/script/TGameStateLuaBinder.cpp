/*
 * Passes each state it is given on to BindGameStateFunctions, with the script it holds.
 */
#include "core/script/TGameStateLuaBinder.h"

#include "core/script/GameStateLua.h"

namespace TS50 {

void TGameStateLuaBinder::Bind(TGameState& state) {
    BindGameStateFunctions(m_script, state);
}

} // namespace TS50
