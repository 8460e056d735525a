#pragma once

namespace TS50 {

class TGameState;

// Binds the game-state table's functions into a script when the table is made. The window script
// binds itself as the binder while it lives.
class TGameStateBinder {
public:
    virtual ~TGameStateBinder() = default;

    virtual void Bind(TGameState& state) = 0;
};

} // namespace TS50
