#include "game/shell/KGameScreen.h"

#include "core/script/TWindowScript.h"
#include "core/window/TWindowManager.h"

namespace TS50 {

KGameScreen::KGameScreen(const str& name) : m_name(name) {}

KGameScreen::~KGameScreen() = default;

void KGameScreen::Open() {
    QueueCommand("SwapToModal");
}

void KGameScreen::OpenModal() {
    QueueCommand("DoModal");
}

str KGameScreen::GetScriptPath() const {
    return str("scripts/") + m_name + ".lua";
}

void KGameScreen::QueueCommand(const char* function) {
    TWindowScript* script = TWindowManager::PeekScript();
    if (!script) return;
    // The screen's name comes from the transition table: it reaches the script as a value.
    script->QueueCommand(function, GetScriptPath());
}

} // namespace TS50
