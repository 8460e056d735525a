#pragma once

#include <memory>

namespace TS50 {

class TWindow;

// A reference to a window that answers null once the window is destroyed. Held by what may
// outlive the window it names: a message, above all one kept by a script and posted again.
// Main thread only.
class TWindowRef {
public:
    TWindowRef() = default;
    TWindowRef(TWindow* window);

    // The window, or null when there is none or it was destroyed.
    TWindow* Get() const;

private:
    TWindow* m_window = nullptr;
    std::weak_ptr<const void> m_alive;
};

} // namespace TS50
