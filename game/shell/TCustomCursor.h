#pragma once

#include "core/base/TVec2.h"
#include "core/window/TWindow.h"

#include <memory>

namespace TS50 {

class TSprite;

// The window that draws the game's own mouse cursor. It covers the screen as an overlay above
// every modal window, follows the mouse without taking its moves from the windows below, and
// draws nothing while the mouse is outside the game or no cursor image is set.
class TCustomCursor : public TWindow {
public:
    TCustomCursor();
    ~TCustomCursor() override;

    // Sized to the screen when it becomes an overlay.
    bool OnActivate() override;
    void Draw() override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    // The image, placed so that its hot spot lies on the mouse point; an empty sprite clears it.
    void SetSprite(const TVec2& hotSpot, const std::shared_ptr<TSprite>& sprite);

    const TVec2& GetPosition() const { return m_position; }
    bool IsOutside() const { return m_outside; }
    const std::shared_ptr<TSprite>& GetSprite() const { return m_sprite; }

private:
    TVec2 m_position;
    std::shared_ptr<TSprite> m_sprite;
    bool m_outside = true;
};

} // namespace TS50
