/*
 * Runs a window's Update as a task and clears the window's pointer to the task on deletion.
 */
#include "core/window/TWindowAnim.h"

#include "core/window/TWindow.h"

namespace TS50 {

TWindowAnim::TWindowAnim(TWindow* window) : m_window(window) {}

TWindowAnim::~TWindowAnim() {
    if (m_window && m_window->m_anim == this) m_window->m_anim = nullptr;
}

bool TWindowAnim::Step() {
    return m_window ? m_window->Update() : false;
}

} // namespace TS50
