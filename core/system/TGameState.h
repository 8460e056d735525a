#pragma once

#include "core/base/str.h"
#include "core/system/TGameStateHandler.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace TS50 {

// The table of named game states exchanged between the engine, the scripts, hosts and plug-ins.
// Every change is offered to the handlers in the order they were added; every read passes
// through all of their filters. Main thread only.
class TGameState {
public:
    TGameState();
    virtual ~TGameState();

    TGameState(const TGameState&) = delete;
    TGameState& operator=(const TGameState&) = delete;

    // The table, created on first use once the application object exists; null before that.
    static TGameState* GetInstance();
    // Calls each handler's OnShutdown and destroys it, in order; then frees the table.
    static void DestroyInstance();

    // A new table is handed to the game-state binder (core/system/TGameStateBinder) when one is
    // bound: the window script binds "GetState", "_SetState", "QueryMuteGame", "QueryRestartMode"
    // and "QueryJumpToMenu" there.

    // Appends a handler; the table takes ownership.
    void AddHandler(std::unique_ptr<TGameStateHandler> handler);

    // The value (entered empty when missing), passed through every handler's filter.
    str GetState(const str& key);
    // Stores and offers the change. A key starting with "++" counts the state up by one. A change
    // of "mute" that no handler consumes mutes or unmutes the sound.
    void SetState(const str& key, const str& value);
    void SetStateInt(const str& key, int value);

    bool QueryMuteGame();
    bool QueryRestartMode();
    bool QueryJumpToMenu();

    size_t GetHandlerCount() const { return m_handlers.size(); }

private:
    void DestroyHandlers();

    std::map<str, str> m_states;
    std::vector<std::unique_ptr<TGameStateHandler>> m_handlers;
};

} // namespace TS50
