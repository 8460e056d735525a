/*
 * Bounds a Lua script in two ways: a count hook charges interpreter steps and checks the heap, and
 * Lua wrappers refuse costly string calls before they start. Apply installs both on a state. The
 * step count is one global that such states share until Reset clears it.
 */
#include "fuzz/support/FuzzLuaLimits.h"

#include <cstring>

namespace TS50 {

namespace {

constexpr long kInstructionBudget = 500000;
constexpr int kHookEvery = 16;
constexpr int kMemoryBudgetKb = 64 * 1024;

long gSpent = 0;

void CountSteps(lua_State* L, lua_Debug*) {
    // Each call stands for 16 instructions: 31,250 calls reach 500,000 exactly, and the next one
    // raises the error.
    gSpent += kHookEvery;
    if (gSpent > kInstructionBudget) luaL_error(L, "fuzz budget: instructions spent");
    if (lua_gc(L, LUA_GCCOUNT, 0) > kMemoryBudgetKb) luaL_error(L, "fuzz budget: memory spent");
}

// Wraps the string functions whose cost in C the hook cannot see.
const char* const kBoundedStrings = R"lua(
do
  local rep, find, match, gmatch, gsub = string.rep, string.find, string.match, string.gmatch, string.gsub
  local function repetitions(pattern)
    local n = 0
    for i = 1, #pattern do
      local c = pattern:byte(i)
      if c == 42 or c == 43 or c == 45 or c == 63 then n = n + 1 end -- * + - ?
    end
    return n
  end
  local function bounded(subject, pattern, plain)
    if plain or type(subject) ~= 'string' or type(pattern) ~= 'string' then return end
    local work = 1
    for _ = 0, repetitions(pattern) do
      work = work * (#subject + 1)
      if work > 1e8 then error('fuzz budget: pattern too costly', 3) end
    end
  end
  string.rep = function(s, n, ...)
    if type(s) == 'string' and type(n) == 'number' and #s * n > 1e6 then error('fuzz budget: rep too long', 2) end
    return rep(s, n, ...)
  end
  string.find = function(s, p, init, plain) bounded(s, p, plain) return find(s, p, init, plain) end
  string.match = function(s, p, ...) bounded(s, p) return match(s, p, ...) end
  string.gmatch = function(s, p) bounded(s, p) return gmatch(s, p) end
  string.gsub = function(s, p, ...) bounded(s, p) return gsub(s, p, ...) end
end
)lua";

} // namespace

// The string library must be open already, since the chunk indexes it. Its pattern bound
// multiplies by subject length + 1 once more than there are repetitions: 999 characters and two
// repetitions give 1000^3, over 1e8, and are refused.
void FuzzLuaLimits::Apply(lua_State* L) {
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, kBoundedStrings, std::strlen(kBoundedStrings), "fuzz limits") != 0 ||
        lua_pcall(L, 0, 0, 0) != 0)
        __builtin_trap();
    lua_settop(L, top);
    lua_sethook(L, &CountSteps, LUA_MASKCOUNT, kHookEvery);
}

void FuzzLuaLimits::Reset() {
    gSpent = 0;
}

} // namespace TS50
