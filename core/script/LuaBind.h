#pragma once

// Binding C++ functions to Lua globals.
//
// A bound function is a C closure whose single upvalue is a full userdata holding the call
// target: the object and the member-function pointer, or the free-function pointer. The
// userdata is created once at registration and holds the pointers by value, so it is as large
// as the platform needs (a member-function pointer is two words on 64-bit). There is one thunk
// per signature, instantiated from templates.
//
// Argument conversions (stack positions 1, 2, ... in order):
//   str        LuaToStr: strings up to their first zero byte, numbers as their Lua text,
//              everything else the empty string
//   integers   lua_tonumber truncated toward zero (clamped to the type's range)
//   float/double lua_tonumber
//   bool       lua_toboolean
//   TLuaTable* a new wrapper over the value, released at the script's next safe point
//   lua_State* (as the only parameter) the "raw" form: the target pushes its own results and
//              answers their count; a target that waits ends with `return lua_yield(L, n)`.

#include "core/base/str.h"
#include "core/script/TLuaTable.h"

#include <lua.hpp>

#include <cmath>
#include <limits>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace TS50 {

// The text of a Lua value: see the conversions above.
str LuaToStr(lua_State* L, int index);

// Result conversions. Further result types add a LuaPush overload in namespace TS50 (found
// by argument-dependent lookup) and, for arguments, a specialisation of LuaBind::Arg.
inline void LuaPush(lua_State* L, const str& s) {
    lua_pushlstring(L, s.CStr(), s.ByteLength());
}
inline void LuaPush(lua_State* L, const char* s) {
    lua_pushstring(L, s);
}
inline void LuaPush(lua_State* L, bool b) {
    lua_pushboolean(L, b ? 1 : 0);
}
template <class T>
requires std::is_arithmetic_v<T> &&(!std::is_same_v<T, bool>)inline void LuaPush(lua_State* L, T n) {
    lua_pushnumber(L, static_cast<lua_Number>(n));
}
// A list becomes a table with the elements at 1, 2, ...
template <class T> void LuaPush(lua_State* L, const std::vector<T>& values) {
    lua_createtable(L, static_cast<int>(values.size()), 0);
    for (size_t i = 0; i < values.size(); ++i) {
        LuaPush(L, values[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

namespace LuaBind {

template <class T> struct Arg;

template <> struct Arg<str> {
    str value;
    Arg(lua_State* L, int i) : value(LuaToStr(L, i)) {}
    const str& Get() const { return value; }
};

template <class T>
requires std::is_integral_v<T> &&(!std::is_same_v<T, bool>)struct Arg<T> {
    T value;
    Arg(lua_State* L, int i) : value(Truncate(lua_tonumber(L, i))) {}
    T Get() const { return value; }
    static T Truncate(double d) {
        if (std::isnan(d)) return 0;
        d = std::trunc(d);
        if (d <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
        if (d >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
        return static_cast<T>(d);
    }
};

template <class T>
requires std::is_floating_point_v<T>
struct Arg<T> {
    T value;
    Arg(lua_State* L, int i) : value(static_cast<T>(lua_tonumber(L, i))) {}
    T Get() const { return value; }
};

template <> struct Arg<bool> {
    bool value;
    Arg(lua_State* L, int i) : value(lua_toboolean(L, i) != 0) {}
    bool Get() const { return value; }
};

// The callee may keep the table until the script's next safe point; without a script to hand
// it to, the wrapper goes when the call returns.
template <> struct Arg<TLuaTable*> {
    std::unique_ptr<TLuaTable> table;
    Arg(lua_State* L, int i) {
        lua_pushvalue(L, i);
        table = std::make_unique<TLuaTable>(L);
    }
    Arg(Arg&& other) noexcept = default;
    ~Arg() {
        if (table && table->ScheduleRelease()) table.release();
    }
    TLuaTable* Get() const { return table.get(); }
};

template <class T> using Plain = std::remove_cvref_t<T>;

// Converts the arguments, calls, pushes the result; answers the result count.
template <class R, class... Args, class Call, std::size_t... I>
int Invoke(lua_State* L, Call&& call, std::index_sequence<I...>) {
    // Braced initialisation converts the arguments left to right.
    std::tuple<Arg<Plain<Args>>...> args{Arg<Plain<Args>>(L, static_cast<int>(I) + 1)...};
    if constexpr (std::is_void_v<R>) {
        call(std::get<I>(args).Get()...);
        return 0;
    } else {
        R result = call(std::get<I>(args).Get()...);
        LuaPush(L, result);
        return 1;
    }
}

template <class Obj, class R, class... Args> struct MemberTarget {
    Obj* object;
    R (Obj::*method)(Args...);
};

template <class Obj, class R, class... Args> int MemberThunk(lua_State* L) {
    auto* target = static_cast<MemberTarget<Obj, R, Args...>*>(lua_touserdata(L, lua_upvalueindex(1)));
    return Invoke<R, Args...>(
        L, [target](auto&&... a) -> R { return (target->object->*target->method)(a...); },
        std::index_sequence_for<Args...>{});
}

template <class Obj> struct RawMemberTarget {
    Obj* object;
    int (Obj::*method)(lua_State*);
};

template <class Obj> int RawMemberThunk(lua_State* L) {
    auto* target = static_cast<RawMemberTarget<Obj>*>(lua_touserdata(L, lua_upvalueindex(1)));
    // Nothing may follow the call: a waiting target answers lua_yield's value.
    return (target->object->*target->method)(L);
}

template <class R, class... Args> struct FreeTarget { R (*function)(Args...); };

template <class R, class... Args> int FreeThunk(lua_State* L) {
    auto* target = static_cast<FreeTarget<R, Args...>*>(lua_touserdata(L, lua_upvalueindex(1)));
    return Invoke<R, Args...>(
        L, [target](auto&&... a) -> R { return target->function(a...); }, std::index_sequence_for<Args...>{});
}

struct RawFreeTarget {
    int (*function)(lua_State*);
};

inline int RawFreeThunk(lua_State* L) {
    auto* target = static_cast<RawFreeTarget*>(lua_touserdata(L, lua_upvalueindex(1)));
    return target->function(L);
}

template <class Target> void SetGlobalClosure(lua_State* L, const char* name, lua_CFunction thunk, Target t) {
    static_assert(std::is_trivially_copyable_v<Target>);
    void* block = lua_newuserdata(L, sizeof(Target));
    new (block) Target(t);
    lua_pushcclosure(L, thunk, 1);
    lua_setfield(L, LUA_GLOBALSINDEX, name);
}

} // namespace LuaBind

// Makes `object->method` the Lua global `name`. The object must outlive the state, or the
// global must be replaced before the object goes.
template <class Obj, class R, class... Args>
void RegisterLuaFunction(lua_State* L, const char* name, Obj* object, R (Obj::*method)(Args...)) {
    if constexpr (sizeof...(Args) == 1 && std::is_same_v<std::tuple<Args...>, std::tuple<lua_State*>> &&
                  std::is_same_v<R, int>) {
        LuaBind::SetGlobalClosure(L, name, &LuaBind::RawMemberThunk<Obj>,
                                  LuaBind::RawMemberTarget<Obj>{object, method});
    } else {
        LuaBind::SetGlobalClosure(L, name, &LuaBind::MemberThunk<Obj, R, Args...>,
                                  LuaBind::MemberTarget<Obj, R, Args...>{object, method});
    }
}

// Sets the global `name` to nil when it is still a function bound to `object`. An object that
// registered a global which a later object has taken over since leaves that global alone.
void ClearLuaFunctionOf(lua_State* L, const char* name, const void* object);

template <class R, class... Args>
void RegisterLuaFunction(lua_State* L, const char* name, R (*function)(Args...)) {
    if constexpr (sizeof...(Args) == 1 && std::is_same_v<std::tuple<Args...>, std::tuple<lua_State*>> &&
                  std::is_same_v<R, int>) {
        LuaBind::SetGlobalClosure(L, name, &LuaBind::RawFreeThunk, LuaBind::RawFreeTarget{function});
    } else {
        LuaBind::SetGlobalClosure(L, name, &LuaBind::FreeThunk<R, Args...>,
                                  LuaBind::FreeTarget<R, Args...>{function});
    }
}

} // namespace TS50
