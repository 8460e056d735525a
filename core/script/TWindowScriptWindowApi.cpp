#include "core/script/TWindowScript.h"

namespace TS50 {

// The window half of the script API ("GenericCreate", "PushModal", "PostMessage", ...), the
// built-in window classes and the message metatable are registered here once the window
// classes exist. Until then scripts run without them.
void TWindowScript::RegisterWindowFunctions() {}

} // namespace TS50
