#pragma once

#include <lua.hpp>

namespace TS50 {

class TLuaParticleSystem;
class TParticleProgram;

// Turns the Lua values of a statement into steps of the pending program, in postfix order: a node
// (a table with a "cmd" name and its "params", or a table with a member or node among its elements,
// which reads as "fVec" over them) first compiles its parameters through the script's
// CompileParameters, then adds its own function; a table of 1 to 4 numbers, or a number, is a
// constant; a member is a read of that member.
//
// A statement that cannot be compiled (an unknown function name, more than 255 arguments, a Lua
// error on the way) adds nothing: whatever its parts had added is taken back.
class TParticleCompiler {
public:
    // How deep values may nest in one statement (each level costs native stack).
    static constexpr int kMaxNesting = 64;

    TParticleCompiler(TLuaParticleSystem& system, TParticleProgram& pending)
        : m_system(system), m_pending(pending) {}

    // The Lua function CompileParam: compiles its first argument; answers the declared size as
    // one result, or no result.
    int CompileFromLua(lua_State* L);

private:
    static int CompileProtected(lua_State* L);
    // The declared size, or -1 for no value. Failures raise a Lua error (the outermost call's
    // protected call catches it).
    int Compile(lua_State* L, int index);
    int CompileNode(lua_State* L, int index, int length);
    [[noreturn]] void Fail(lua_State* L);

    TLuaParticleSystem& m_system;
    TParticleProgram& m_pending;
    int m_depth = 0;
};

} // namespace TS50
