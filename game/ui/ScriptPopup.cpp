#include "game/ui/ScriptPopup.h"

#include "core/script/LuaStringLiteral.h"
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
    const str command = "function gTempFunction() showPopUp(" + LuaStringLiteral(title) + ", " +
                        LuaStringLiteral(message) + ", " +
                        LuaStringLiteral("scripts/" + scriptName + ".lua") +
                        ") end table.insert(gCommandQueue, gTempFunction)";
    return script.DoLuaString(command) == 0;
}

} // namespace TS50
