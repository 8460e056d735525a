#pragma once

#include "core/base/str.h"

#include <lua.hpp>

namespace TS50 {

class TLuaFunction;
class TLuaTable;

// Reads a window's properties from its creation table. A key missing there is looked up in
// the table of the global "gCurrentDefaultStyle" (read afresh on every lookup) and up that
// style's chain of "parent" tables. Every getter answers its default when the key is found
// nowhere, and leaves the Lua stack as it found it.
class TWindowStyle {
public:
    // Parent links followed at most; a longer (or circular) chain ends the search.
    static constexpr int kMaxStyleDepth = 64;

    // The style reads `table`, which it does not own and which must outlive it.
    explicit TWindowStyle(const TLuaTable& table) : m_table(table) {}
    virtual ~TWindowStyle() = default;

    double GetNumber(const str& key, double def) const;
    int GetInt(const str& key, int def) const;
    str GetString(const str& key, const str& def) const;
    bool GetBool(const str& key, bool def) const;
    // Elements 1 to 4 of the table found (a missing element reads 0); the default when the
    // key is missing or its value is not a table.
    void GetColor(const str& key, float out[4], const float def[4]) const;
    // A new wrapper over whatever value was found (the caller deletes it), or null.
    TLuaTable* GetTable(const str& key) const;
    TLuaFunction* GetFunction(const str& key) const;

private:
    // Pushes the value found for the key and answers true; pushes nothing when it is missing.
    bool FindProperty(lua_State* L, const str& key) const;
    lua_State* State() const;

    const TLuaTable& m_table;
};

} // namespace TS50
