#include "core/sprite/TTimelineScript.h"

#include "core/sprite/SpriteScripts.h"

namespace TS50 {

namespace {
// Main thread only, like the timelines that use it.
TTimelineScript* gScript = nullptr;
} // namespace

const char* TTimelineScript::GetLibrary() {
    const char* text = FindSpriteScript("engine/sprite/timelines.lua");
    return text ? text : "";
}

void TTimelineScript::Install(TTimelineScript* script) {
    gScript = script;
}

void TTimelineScript::Uninstall(TTimelineScript* script) {
    if (gScript == script) gScript = nullptr;
}

TTimelineScript* TTimelineScript::Peek() {
    return gScript;
}

} // namespace TS50
