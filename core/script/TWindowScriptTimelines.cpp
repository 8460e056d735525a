/*
 * Forwards timeline key frames to the window script's Lua state; a zero status there means
 * success.
 */
#include "core/script/TWindowScriptTimelines.h"

#include "core/script/TScript.h"

namespace TS50 {

lua_State* TWindowScriptTimelines::GetLuaState() {
    return m_script.GetLuaState();
}

bool TWindowScriptTimelines::RunKeyFrame(const str& text) {
    return m_script.DoCachedLuaString(text) == 0;
}

} // namespace TS50
