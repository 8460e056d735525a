#pragma once

#include "core/system/TGameStateBinder.h"

namespace TS50 {

class TScript;

// Binds a new game-state table's functions into one script (BindGameStateFunctions). The script
// binds it while it lives.
class TGameStateLuaBinder : public TGameStateBinder {
public:
    explicit TGameStateLuaBinder(TScript& script) : m_script(script) {}

    void Bind(TGameState& state) override;

private:
    TScript& m_script;
};

} // namespace TS50
