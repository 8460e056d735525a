#include "core/script/TWindowScript.h"

namespace TS50 {

// The window half of the script API is registered here once the window classes exist: the
// functions that act on windows ("GenericCreate", "PostCreate", "PushModal", "PostMessage",
// "GetLabel", ...), the built-in window classes through RegisterWindowType, and the message
// metatable "hvMessageMetatable". Functions that need the script find it with
// TWindowScript::FromState. Until then scripts run without them.
void TWindowScript::RegisterWindowFunctions() {}

} // namespace TS50
