/*
 * Masks each visited window's flags, descending through Walk with the same spider when recursive.
 */
#include "core/window/TWindowClearFlags.h"

#include "core/window/TWindow.h"

namespace TS50 {

bool TWindowClearFlags::Process(TWindow* window) {
    window->SetFlags(window->GetFlags() & m_mask);
    if (m_recursive) window->Walk(*this);
    return true;
}

} // namespace TS50
