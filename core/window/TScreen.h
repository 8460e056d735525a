#pragma once

#include "core/base/TColor.h"
#include "core/window/TModalWindow.h"

namespace TS50 {

// The root of the modal stack: a modal window named "_screen_" that fills the display and
// paints its background (always with fill on; only while it is on top with fill off).
class TScreen : public TModalWindow {
public:
    TScreen();

    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    void Draw() override;

    void SetFill(bool fill) { m_fill = fill; }
    void SetNoFill(bool noFill) { m_noFill = noFill; }
    void SetBackgroundColor(TColor color) { m_background = color; }
    TColor GetBackgroundColor() const { return m_background; }

private:
    bool m_fill = true;
    bool m_noFill = false;
    TColor m_background;
};

} // namespace TS50
