#pragma once

#include "core/script/TLuaObjectWrapper.h"

namespace TS50 {

// Keeps a script's message value alive from C++ (in the Lua registry) until it is deleted.
class TLuaMessage : public TLuaObjectWrapper {
public:
    using TLuaObjectWrapper::TLuaObjectWrapper;
};

} // namespace TS50
