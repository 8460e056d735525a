#pragma once

#include "core/script/TLuaObjectWrapper.h"

namespace TS50 {

// A Lua function (or any callable value) held from C++.
class TLuaFunction : public TLuaObjectWrapper {
public:
    using TLuaObjectWrapper::TLuaObjectWrapper;
};

} // namespace TS50
