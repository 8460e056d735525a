#pragma once

#include "core/window/TWindow.h"

#include <cstdint>

namespace TS50 {

// The bridge between the window tree and the game's entity tree: while it is on screen it drives
// the game-logic root with the elapsed time of its modal window's clock and draws the whole
// entity tree beneath its own child windows. The game's level window, the venue map and the
// loading dialog derive from it. It answers the type questions as a plain TWindow.
class KWindow : public TWindow {
public:
    KWindow();
    ~KWindow() override;

    // Updates on every pass of its modal window's tasks and takes that window's keyboard focus.
    void Init(const TWindowStyle& style) override;
    void Draw() override;
    // Advances the root by the clock's elapsed milliseconds; true (the task goes on).
    bool Update() override;

    int32_t GetLastTime() const { return m_lastTime; }

private:
    int32_t m_lastTime = 0;
};

} // namespace TS50
