/*
 * Compiles Lua values into entries at the end of m_pending and answers how many floats each value
 * yields. Numbers, plain number tables and members become one entry each; any other table is a
 * node, whose arguments go through the Lua function CompileParameters before its own entry is
 * added. m_depth tells an outermost call from one made while a statement is being compiled. Only
 * the outermost call catches errors and takes back the entries of a failed statement.
 */
#include "core/particle/TParticleCompiler.h"

#include "core/base/TTraceLog.h"
#include "core/particle/FGetParticleParam.h"
#include "core/particle/FPush.h"
#include "core/particle/TFailure.h"
#include "core/particle/TLuaParticleSystem.h"
#include "core/particle/TParticleEntry.h"
#include "core/particle/TParticleMember.h"
#include "core/particle/TParticleProgram.h"

#include <cmath>

namespace TS50 {

namespace {

// The error value of a failure that has been reported already (the address of this object).
const char kReported = 0;

// A declared size read back from Lua: the number truncated to a byte; anything else 0.
uint8_t SizeByte(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TNUMBER) return 0;
    const double size = std::trunc(lua_tonumber(L, index));
    // 3.7 gives 3 and 260 wraps to 4, while negative numbers from -1 down and NaN fail the range
    // test and give 0.
    return size >= 0.0 && size < 4294967296.0 ? static_cast<uint8_t>(static_cast<uint32_t>(size)) : 0;
}

} // namespace

int TParticleCompiler::CompileFromLua(lua_State* L) {
    if (m_depth > 0) {
        // Inside a statement: an error goes up to the outermost call, which resets the depth.
        ++m_depth;
        const int size = Compile(L, 1);
        --m_depth;
        if (size < 0) return 0;
        lua_pushnumber(L, size);
        return 1;
    }
    // The outermost call: a statement that fails somewhere inside adds nothing at all.
    const int mark = m_pending.GetSize();
    // Leaves just the statement on the stack, so that after the call everything above slot 1 is a
    // result to return.
    lua_settop(L, 1);
    lua_pushcfunction(L, &TParticleCompiler::CompileProtected);
    lua_pushlightuserdata(L, this);
    lua_pushvalue(L, 1);
    const int status = lua_pcall(L, 2, LUA_MULTRET, 0);
    // An error skips the decrements on its way up, so the depth is set back by hand.
    m_depth = 0;
    if (status == 0) return lua_gettop(L) - 1;
    if (lua_touserdata(L, -1) != &kReported) {
        const char* message = lua_tostring(L, -1);
        TraceLog(str::Printf("Lua Error: %s\n\twhen compiling a particle statement",
                             message ? message : "(no message)"));
    }
    // Arguments are added before the function that takes them, so a failure can leave entries
    // behind that no function would use.
    m_pending.Truncate(mark);
    return 0;
}

int TParticleCompiler::CompileProtected(lua_State* L) {
    auto* compiler = static_cast<TParticleCompiler*>(lua_touserdata(L, 1));
    ++compiler->m_depth;
    const int size = compiler->Compile(L, 2);
    --compiler->m_depth;
    if (size < 0) return 0;
    lua_pushnumber(L, size);
    return 1;
}

// The caller must have told of the failure already: CompileFromLua recognizes this error value and
// logs nothing more.
void TParticleCompiler::Fail(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&kReported));
    lua_error(L);
    std::abort(); // lua_error does not return
}

// Answers 0 for a value that adds no entry, and -1 for a plain number table that is empty or
// longer than kMaxComputeSize.
int TParticleCompiler::Compile(lua_State* L, int index) {
    // The pushes below would shift a relative index; with 3 values on the stack, -1 becomes 3.
    if (index < 0) index = lua_gettop(L) + index + 1;
    switch (lua_type(L, index)) {
    case LUA_TTABLE: {
        const int length = static_cast<int>(lua_objlen(L, index));
        bool allNumbers = true;
        for (int i = 1; i <= length && allNumbers; ++i) {
            lua_rawgeti(L, index, i);
            allNumbers = lua_type(L, -1) == LUA_TNUMBER;
            lua_pop(L, 1);
        }
        lua_getfield(L, index, "cmd");
        const bool hasCommand = !lua_isnil(L, -1);
        lua_pop(L, 1);
        // The element test looks at the Lua type, so a numeric string among the elements also
        // makes the table a node.
        if (hasCommand || !allNumbers) return CompileNode(L, index, length);
        if (length < 1 || length > TParticleFunction::kMaxComputeSize) return -1;
        float values[TParticleFunction::kMaxComputeSize];
        for (int i = 0; i < length; ++i) {
            lua_rawgeti(L, index, i + 1);
            values[i] = static_cast<float>(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        TParticleEntry entry;
        entry.function = std::make_shared<FPush>(values, length);
        m_pending.Append(std::move(entry));
        return length;
    }
    case LUA_TNUMBER:
    case LUA_TSTRING: {
        // A string that reads as a number, such as "2.5", compiles like that number; other text
        // adds nothing.
        if (!lua_isnumber(L, index)) return 0;
        const float value = static_cast<float>(lua_tonumber(L, index));
        TParticleEntry entry;
        entry.function = std::make_shared<FPush>(&value, 1);
        m_pending.Append(std::move(entry));
        return 1;
    }
    case LUA_TUSERDATA: {
        TParticleMember member;
        if (!TParticleMember::Read(L, index, member)) return 0;
        TParticleEntry entry;
        entry.function = std::make_shared<FGetParticleParam>(member.offset, member.size);
        m_pending.Append(std::move(entry));
        return member.size;
    }
    default:
        return 0;
    }
}

int TParticleCompiler::CompileNode(lua_State* L, int index, int length) {
    if (m_depth > kMaxNesting) {
        TS_PARTICLE_FAILURE(str::Printf("A statement nests more than %d values deep", kMaxNesting));
        Fail(L);
    }
    const int top = lua_gettop(L);
    // A table without a usable "cmd" is its own parameter list: a member followed by 1 becomes
    // fVec with 2 arguments.
    str name("fVec");
    int count = length;
    lua_getfield(L, index, "cmd");
    if (lua_type(L, -1) == LUA_TSTRING && lua_objlen(L, -1) > 0) {
        size_t bytes = 0;
        const char* text = lua_tolstring(L, -1, &bytes);
        name = str(text, static_cast<int>(bytes));
        lua_getfield(L, index, "params");
        count = lua_istable(L, -1) ? static_cast<int>(lua_objlen(L, -1)) : 0;
    } else {
        lua_pushvalue(L, index);
    }
    const int params = lua_gettop(L);
    // The argument count is stored in one byte, where 256 would become 0.
    if (count > 255) {
        TS_PARTICLE_FAILURE(str::Printf("%s: %d arguments; a step takes at most 255", name.CStr(), count));
        Fail(L);
    }

    // This runs before the node's entry is appended, so that entries added for the arguments come
    // first and their values are on the stack when the function runs.
    lua_getfield(L, LUA_GLOBALSINDEX, "CompileParameters");
    lua_pushvalue(L, params);
    lua_call(L, 1, 1);
    TParticleEntry entry;
    entry.argCount = static_cast<uint8_t>(count);
    entry.argSizes.assign(count, 0);
    // Without a table of sizes, every argument size stays 0.
    if (lua_istable(L, -1)) {
        for (int i = 0; i < count; ++i) {
            lua_rawgeti(L, -1, i + 1);
            entry.argSizes[i] = SizeByte(L, -1);
            lua_pop(L, 1);
        }
    }
    entry.function = m_system.CreateFunction(name);
    if (!entry.function) {
        // The script's error handler tells of it.
        lua_getfield(L, LUA_GLOBALSINDEX, "_ALERT");
        lua_pushstring(L, str::Printf("Type not found: %s", name.CStr()).CStr());
        if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
        Fail(L);
    }
    // The cast keeps the size within 0 to 255, so a node's result is never taken for the negative
    // size that stands for failure.
    const int size = static_cast<uint8_t>(entry.function->ResultSize(count, entry.argSizes.data()));
    m_pending.Append(std::move(entry));
    lua_settop(L, top);
    return size;
}

} // namespace TS50
