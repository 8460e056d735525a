#pragma once

#include "core/base/str.h"

#include <functional>
#include <vector>

namespace TS50 {

// A small table-driven state machine: a next state for each (state, event) pair, an entry
// callback for each state, and event numbers that can be looked up by name.
class KGameState {
public:
    KGameState();
    virtual ~KGameState();

    // Sets the transition, growing the table as needed; a later call for the same cell wins.
    void AddTransition(int state, int event, int next);
    void SetStateCallback(int state, std::function<void()> callback);
    // Takes the transition, if the table has one, and runs the entered state's callback (also
    // when the transition leads back into the same state).
    void HandleEvent(int event);
    // Sets the state directly; the callback runs only when the state changes.
    void SetState(int state);
    void RunStateCallback();

    // The event number of a name, -1 when it has none.
    int FindEventIndex(const str& name) const;
    // The event number of a name, given the next free number when it has none yet.
    int AddEventName(const str& name);

    int GetCurrent() const { return m_current; }
    int GetPrevious() const { return m_previous; }

private:
    static constexpr int kNoTransition = -1;

    std::vector<std::vector<int>> m_transitions;
    std::vector<std::function<void()>> m_callbacks;
    std::vector<str> m_eventNames;
    int m_current = 0;
    int m_previous = 0;
};

} // namespace TS50
