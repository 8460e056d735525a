#pragma once

#include "core/base/str.h"

#include <lua.hpp>

namespace TS50 {

// Where the Lua key frames of timelines run: the window script's Lua state. The script layer
// implements this for its window script and installs it while that script lives; without one, Lua
// key frames do nothing and the timeline moves on.
class TTimelineScript {
public:
    virtual ~TTimelineScript() = default;

    // The state in which key frames' text runs and their instance's table is kept.
    virtual lua_State* GetLuaState() = 0;
    // Runs a Lua key frame's text, compiled once and kept; an error is reported by the script
    // and answers false.
    virtual bool RunKeyFrame(const str& text) = 0;

    // The Lua that timelines need (gAnimData, kTimePause, kTimeDefault, Gosub, Returnsub,
    // GotoFrame, GotoTimeline); the script runs it when it starts.
    static const char* GetLibrary();

    static void Install(TTimelineScript* script);
    // Removes the script when it is the installed one.
    static void Uninstall(TTimelineScript* script);
    // The installed script, or null.
    static TTimelineScript* Peek();
};

} // namespace TS50
