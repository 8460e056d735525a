#pragma once

#include <lua.hpp>

namespace TS50 {

// Limits for fuzzed scripts. Nothing stops a Lua loop from outside, so a state a harness lets run
// gets an instruction and a memory budget, counted by a hook in the interpreter (set "nojit"
// before the first script state is made: compiled code calls no hooks). Once the budget is spent,
// every further step raises an error, so that no pcall can catch its way back into a loop. The
// string functions that work in C get bounds on what one call may cost: string.rep on its result,
// the pattern functions on subject length to the power of the pattern's repetitions.
class FuzzLuaLimits {
public:
    // Puts the limits on the state.
    static void Apply(lua_State* L);
    // A fresh budget, for the next input.
    static void Reset();
};

} // namespace TS50
