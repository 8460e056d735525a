#pragma once

#include "core/base/str.h"
#include "core/script/TLuaObjectWrapper.h"

namespace TS50 {

// A Lua table held from C++, with typed reads that fall back to a default. Every read leaves
// the stack as it found it.
class TLuaTable : public TLuaObjectWrapper {
public:
    using TLuaObjectWrapper::TLuaObjectWrapper;

    // Push the field (metamethods apply) on L (default: the work state); a nil is popped and
    // answers false.
    bool PushField(const char* key, lua_State* L = nullptr) const;
    bool PushIndex(double index, lua_State* L = nullptr) const;

    str GetString(const char* key, const str& def) const;
    double GetNumber(const char* key, double def) const;
    str GetStringAt(double index, const str& def) const;
    double GetNumberAt(double index, double def) const;
    // A new wrapper (the caller owns it), or null unless the element is a table.
    TLuaTable* GetTableAt(double index) const;
    // Elements 1 to 4 of the table at `index`, each with its default; all defaults when the
    // element is not a table.
    void GetFloat4At(double index, float out[4], const float def[4]) const;

    // Hands the wrapper to the owning script, which deletes it at its next safe point.
    // Answers false (and keeps ownership with the caller) when the state has no script.
    bool ScheduleRelease();
};

} // namespace TS50
