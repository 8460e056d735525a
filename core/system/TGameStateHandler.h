#pragma once

#include "core/base/str.h"

namespace TS50 {

// A party told of every game-state change and allowed to adjust every read: usage metrics,
// plug-in modules, hosting pages. The game-state table owns its handlers.
class TGameStateHandler {
public:
    virtual ~TGameStateHandler() = default;

    // A state changed; true when this handler consumed the change (later handlers are not told).
    virtual bool StateChanged(const str& key, const str& value) = 0;
    // The value to hand on when the state is read.
    virtual str Filter(const str& key, const str& value) { return value; }
    virtual bool QueryRestartMode() { return false; }
    virtual bool QueryJumpToMenu() { return false; }
    virtual bool QueryMute() { return false; }
    virtual bool QueryOther() { return false; }
    // Called once at shutdown, before the handler is destroyed.
    virtual void Done() { m_done = true; }

    bool IsDone() const { return m_done; }

private:
    bool m_done = false;
};

} // namespace TS50
