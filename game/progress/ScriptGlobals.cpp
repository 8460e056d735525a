/*
 * Reads number globals from the window script afresh on each call; level and venue are separate
 * globals, so neither is derived from the other.
 */
#include "game/progress/ScriptGlobals.h"

#include "core/script/LuaBind.h"
#include "core/script/TWindowScript.h"
#include "core/window/TWindowManager.h"

namespace TS50 {

int ScriptGlobalInt(const char* name) {
    TWindowScript* script = TWindowManager::PeekScript();
    return script ? LuaBind::Arg<int>::Truncate(script->GetGlobalNumber(name)) : 0;
}

int CurrentLevel() {
    return ScriptGlobalInt("gCurrentLevel");
}

int CurrentVenue() {
    return ScriptGlobalInt("gCurrentVenue");
}

} // namespace TS50
