#pragma once

#include "core/sprite/TTimelineScript.h"

namespace TS50 {

class TScript;

// The window script as the place where animation timelines run their Lua key frames.
class TWindowScriptTimelines : public TTimelineScript {
public:
    explicit TWindowScriptTimelines(TScript& script) : m_script(script) {}

    lua_State* GetLuaState() override;
    bool RunKeyFrame(const str& text) override;

private:
    TScript& m_script;
};

} // namespace TS50
