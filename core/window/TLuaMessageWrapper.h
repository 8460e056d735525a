#pragma once

#include "core/window/TLuaMessage.h"
#include "core/window/TMessage.h"

#include <lua.hpp>

namespace TS50 {

// A message created by a script: the C++ side sees the kind, command and window of the message
// boxed in the Lua value, which it keeps alive until the wrapper is deleted.
class TLuaMessageWrapper : public TMessage {
public:
    // Takes the message box on top of L's stack (popped).
    explicit TLuaMessageWrapper(lua_State* L);
    ~TLuaMessageWrapper() override;

    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    // TMessage's answer: a wrapper is not a kind of wrapper.
    bool IsKindOf(TClassId id) const override;

    // The message held by the Lua box (owned by Lua).
    TMessage* GetBoxedMessage() const;
    // Pushes the Lua box.
    void PushValue(lua_State* L) const { m_lua.Push(L); }

private:
    TLuaMessage m_lua;
};

} // namespace TS50
