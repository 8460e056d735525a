/*
 * Reads a window pointer as null once its life token expires.
 */
#include "core/window/TWindowRef.h"

#include "core/window/TWindow.h"

namespace TS50 {

TWindowRef::TWindowRef(TWindow* window) : m_window(window) {
    if (window) m_alive = window->GetLifeToken();
}

TWindow* TWindowRef::Get() const {
    // A token never set also counts as expired.
    return m_alive.expired() ? nullptr : m_window;
}

} // namespace TS50
