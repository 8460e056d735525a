#include "core/script/TWindowScript.h"

namespace TS50 {

// The window half of the script API ("GenericCreate", "PushModal", "PostMessage", the built-in
// window classes, the message metatable, ...) acts on the window manager, so it is registered in
// one place only: by the manager when it takes the script (TWindowManager::SetScript calls
// RegisterWindowScriptFunctions). A script without a manager runs without those functions, and
// nothing is registered here, so nothing is registered twice.
void TWindowScript::RegisterWindowFunctions() {}

} // namespace TS50
