#pragma once

#include "core/base/str.h"

namespace TS50 {

// One of the game's screens: a top-level window described by "scripts/" + name + ".lua". Opening
// it only queues a command for the game's scripts, which build the window.
class KGameScreen {
public:
    explicit KGameScreen(const str& name);
    virtual ~KGameScreen();

    // Replaces the top modal window by the screen (SwapToModal).
    virtual void Open();
    // Opens the screen as a new modal window on top (DoModal).
    virtual void OpenModal();

    const str& GetName() const { return m_name; }
    // "scripts/" + name + ".lua".
    str GetScriptPath() const;

private:
    void QueueCommand(const char* function);

    str m_name;
};

} // namespace TS50
