#pragma once

#include "core/base/THvLinkList.h"
#include "core/window/TWindow.h"

#include <vector>

namespace TS50 {

// A window whose children belong to layers, of which one (or all) is shown at a time. A child
// added while layer -1 is current belongs to every layer. Buttons keep one layer per state.
class TLayeredWindow : public TWindow {
public:
    explicit TLayeredWindow(int layerCount);
    ~TLayeredWindow() override;

    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    bool AddChild(TWindow* child, bool activate) override;
    void RemoveChild(TWindow* child) override;

    // Shows the children of one layer and hides the others; -1 shows all.
    void SelectLayer(int layer);
    int GetCurrentLayer() const { return m_currentLayer; }
    int GetLayerCount() const { return static_cast<int>(m_layers.size()); }
    const THvLinkList<TWindow*>& GetLayer(int layer) const { return m_layers.at(layer); }

private:
    int m_currentLayer = 0;
    std::vector<THvLinkList<TWindow*>> m_layers;
};

} // namespace TS50
