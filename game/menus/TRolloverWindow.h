#pragma once

#include "core/base/str.h"
#include "core/window/TWindow.h"

namespace TS50 {

// An invisible hot area ("RolloverWindow"): while the mouse is over it, the window named by its
// style key "activate" (a caption or a tip somewhere in the same modal window) is shown, given the
// style key "text" when that is set and the window is a text window. It never takes a mouse move,
// so the windows below it still see the mouse.
class TRolloverWindow : public TWindow {
public:
    TRolloverWindow();
    ~TRolloverWindow() override;

    static TWindow* Create();
    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    void PostChildrenInit(const TWindowStyle& style) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    bool IsHovering() const { return m_hovering; }

private:
    void ShowTarget(bool show);

    str m_activate;
    str m_text;
    bool m_hovering = false;
};

} // namespace TS50
