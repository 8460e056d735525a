#pragma once

#include "core/base/str.h"

namespace TS50 {

// A party told of every game-state change and allowed to adjust every read: usage metrics,
// plug-in modules, hosting pages. The game-state table owns its handlers and calls them in the
// order they were added.
class TGameStateHandler {
public:
    virtual ~TGameStateHandler() = default;

    // A state was stored; true when this handler consumed the change (later handlers, and the
    // table's own handling of "mute", are not told).
    virtual bool OnStateSet(const str& key, const str& value) = 0;
    // The value to hand on when the state is read (each handler gets the previous one's result).
    virtual str FilterState(const str& key, const str& value) { return value; }
    virtual bool QueryRestartMode() { return false; }
    virtual bool QueryJumpToMenu() { return false; }
    virtual bool QueryMuteGame() { return false; }
    // Whether the game is to be held paused; the table itself never asks.
    virtual bool QueryPauseGame() { return false; }
    // Called once when the table goes away, before the handler is destroyed.
    virtual void OnShutdown() { m_finished = true; }

    bool IsFinished() const { return m_finished; }

private:
    bool m_finished = false;
};

} // namespace TS50
