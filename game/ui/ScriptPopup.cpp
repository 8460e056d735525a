/*
 * Looks up the window manager's script, giving up if either is absent, and queues the command
 * there through the second overload.
 */
#include "game/ui/ScriptPopup.h"

#include "core/script/TWindowScript.h"
#include "core/system/TPlatform.h"
#include "core/window/TWindowManager.h"

namespace TS50 {

bool QueueShowPopUp(const str& title, const str& message, const str& scriptName) {
    TWindowManager* manager = PeekWindowManager();
    TWindowScript* script = manager ? manager->GetScript() : nullptr;
    return script && QueueShowPopUp(*script, title, message, scriptName);
}

bool QueueShowPopUp(TScript& script, const str& title, const str& message, const str& scriptName) {
    // A scriptName of "intro" is sent as "scripts/intro.lua", so callers pass neither folder nor
    // extension.
    return script.QueueCommand("showPopUp", title, message, "scripts/" + scriptName + ".lua");
}

} // namespace TS50
