/*
 * Routes game-state traffic into one recorder, with the script tried first, then the folder and
 * file keys, then the plain states. The entry points also serve as the recorder's clock tick.
 */
#include "core/online/TMetricsGameStateHandler.h"

#include <string_view>

namespace TS50 {

// The lambda is only stored here; the recorder's constructor does not call it, so the virtual
// WriteBlock is not reached before the derived object exists.
TMetricsGameStateHandler::TMetricsGameStateHandler()
    : m_recorder([this](const TStatusBlock& block) { WriteBlock(block, m_recorder); }) {}

bool TMetricsGameStateHandler::OnStateSet(const str& key, const str& value) {
    m_recorder.FireElapsedBlocks();
    if (m_recorder.HandleScript(key, value)) return true;
    if (key == str("commondatadir")) return false;
    if (key == str("userdatadir")) {
        m_recorder.SetFolder(value);
        return false;
    }
    if (key == str("outputfile")) {
        m_recorder.SetOutputFile(value);
        return false;
    }
    m_recorder.UpdateState(key, value);
    return false;
}

str TMetricsGameStateHandler::FilterState(const str& key, const str& value) {
    m_recorder.FireElapsedBlocks();
    const std::string_view text = key.CStr();
    if (!text.starts_with("elapsed-time")) return value;
    // Twelve characters of prefix and one separator: "elapsed-time:level" reads timer "level", and
    // a key of 13 characters or fewer reads the timer with the empty name.
    const str timer = text.size() > 13 ? str(text.data() + 13) : str();
    return str::Printf("%12lld", static_cast<long long>(m_recorder.GetTimerMs(timer)));
}

bool TMetricsGameStateHandler::QueryRestartMode() {
    m_recorder.FireElapsedBlocks();
    return false;
}

bool TMetricsGameStateHandler::QueryJumpToMenu() {
    m_recorder.FireElapsedBlocks();
    return false;
}

bool TMetricsGameStateHandler::QueryMuteGame() {
    m_recorder.FireElapsedBlocks();
    return false;
}

bool TMetricsGameStateHandler::QueryPauseGame() {
    m_recorder.FireElapsedBlocks();
    return false;
}

void TMetricsGameStateHandler::OnShutdown() {
    m_recorder.WriteSessions();
    TGameStateHandler::OnShutdown();
}

} // namespace TS50
