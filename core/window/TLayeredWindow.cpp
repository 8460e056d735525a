/*
 * Keeps a list of child pointers per layer beside the base class's own children. AddChild files a
 * child under the layer current at that moment, so a layer is selected before it is filled; layer
 * 0 is current at the start. RemoveChild has to clear the lists too, because SelectLayer follows
 * their pointers.
 */
#include "core/window/TLayeredWindow.h"

#include "core/window/TWindowClearFlags.h"
#include "core/window/TWindowManager.h"

#include <algorithm>

namespace TS50 {

TLayeredWindow::TLayeredWindow(int layerCount) : m_layers(static_cast<size_t>(std::max(layerCount, 0))) {}

TLayeredWindow::~TLayeredWindow() = default;

TClassId TLayeredWindow::ClassId() {
    return ClassIdOf(&TLayeredWindow::ClassId);
}

const char* TLayeredWindow::GetTypeName() const {
    return "TLayeredWindow";
}

bool TLayeredWindow::IsA(TClassId id) const {
    return id == ClassId() || TWindow::IsA(id);
}

bool TLayeredWindow::IsKindOf(TClassId id) const {
    return IsA(id);
}

bool TLayeredWindow::AddChild(TWindow* child, bool activate) {
    const bool added = TWindow::AddChild(child, activate);
    if (!added) return false;
    if (m_currentLayer == -1) {
        for (auto& layer : m_layers)
            layer.PushBack(child);
    } else if (m_currentLayer >= 0 && m_currentLayer < GetLayerCount()) {
        // With a current layer outside the range the child joins the window but no list, so
        // SelectLayer can hide it but not show it.
        m_layers[m_currentLayer].PushBack(child);
    }
    return added;
}

void TLayeredWindow::RemoveChild(TWindow* child) {
    TWindow::RemoveChild(child);
    for (auto& layer : m_layers) {
        for (auto it = layer.Begin(); !(it == layer.End());) {
            if (*it == child) {
                layer.Erase(it);
                // The search starts over instead of stepping on from the erased position, and goes
                // on to find further entries of the same child.
                it = layer.Begin();
            } else {
                ++it;
            }
        }
    }
}

void TLayeredWindow::SelectLayer(int layer) {
    if (layer == m_currentLayer) return;
    m_currentLayer = layer;
    // Hiding comes first: a child can be in several layers, including the one about to be shown.
    TWindowClearFlags hide(~kVisible, false);
    Walk(hide);
    // Layer -1 shows the first list, which holds every child added while all were current.
    const int shown = layer == -1 ? 0 : layer;
    if (shown >= 0 && shown < GetLayerCount()) {
        for (auto it = m_layers[shown].Begin(); !(it == m_layers[shown].End()); ++it)
            (*it)->SetFlags((*it)->GetFlags() | kVisible);
    }
    if (TWindowManager* manager = TWindowManager::PeekInstance()) manager->InvalidateScreen();
}

} // namespace TS50
