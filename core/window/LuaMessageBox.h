#pragma once

#include <lua.hpp>

namespace TS50 {

class TMessage;

// A message handed to Lua is a full userdata of one pointer with the registry's
// "hvMessageMetatable": "__gc" deletes the message, "__index" answers "type" and "name".
constexpr const char* kMessageMetatable = "hvMessageMetatable";

// Creates the metatable in the registry unless it is there.
void CreateMessageMetatable(lua_State* L);
// Pushes a new box that owns the message.
void PushMessageBox(lua_State* L, TMessage* message);
// The pointer stored in the userdata at `index`, or null when the value is no userdata.
TMessage* GetBoxedMessage(lua_State* L, int index);
// True only for a message box: a userdata carrying the message metatable.
bool IsMessageBox(lua_State* L, int index);

} // namespace TS50
