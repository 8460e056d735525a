/*
 * Runs a state machine from tables indexed by state and event number. HandleEvent follows the
 * transition table, while SetState bypasses it; both record the previous state and switch before
 * running the callback, so a callback sees the new state as current. Tables grow on demand, and a
 * lookup outside them counts as no entry.
 */
#include "game/framework/KGameState.h"

namespace TS50 {

KGameState::KGameState() = default;

KGameState::~KGameState() = default;

void KGameState::AddTransition(int state, int event, int next) {
    if (state < 0 || event < 0) return;
    if (static_cast<size_t>(state) >= m_transitions.size()) m_transitions.resize(state + 1);
    std::vector<int>& row = m_transitions[state];
    // Gaps are filled with kNoTransition: setting event 3 in an empty row leaves events 0 to 2
    // without effect.
    if (static_cast<size_t>(event) >= row.size()) row.resize(event + 1, kNoTransition);
    row[event] = next;
}

void KGameState::SetStateCallback(int state, std::function<void()> callback) {
    if (state < 0) return;
    if (static_cast<size_t>(state) >= m_callbacks.size()) m_callbacks.resize(state + 1);
    m_callbacks[state] = std::move(callback);
}

void KGameState::HandleEvent(int event) {
    if (m_current < 0 || static_cast<size_t>(m_current) >= m_transitions.size()) return;
    const std::vector<int>& row = m_transitions[m_current];
    if (event < 0 || static_cast<size_t>(event) >= row.size()) return;
    const int next = row[event];
    if (next == kNoTransition) return;
    m_previous = m_current;
    m_current = next;
    RunStateCallback();
}

void KGameState::SetState(int state) {
    const int old = m_current;
    // Setting the same state again still makes previous equal to current, though no callback runs.
    m_previous = m_current;
    m_current = state;
    if (state != old) RunStateCallback();
}

void KGameState::RunStateCallback() {
    if (m_current < 0 || static_cast<size_t>(m_current) >= m_callbacks.size()) return;
    // A copy: the callback may replace itself while it runs.
    const std::function<void()> callback = m_callbacks[m_current];
    if (callback) callback();
}

int KGameState::FindEventIndex(const str& name) const {
    // An event's number is its index here; names are only appended, so numbers stay valid.
    for (size_t i = 0; i < m_eventNames.size(); ++i)
        if (m_eventNames[i] == name) return static_cast<int>(i);
    return -1;
}

int KGameState::AddEventName(const str& name) {
    const int index = FindEventIndex(name);
    if (index >= 0) return index;
    m_eventNames.push_back(name);
    return static_cast<int>(m_eventNames.size()) - 1;
}

} // namespace TS50
