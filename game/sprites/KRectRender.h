#pragma once

#include "core/base/TRect.h"
#include "core/base/TVec2.h"
#include "core/base/TVec4.h"
#include "game/framework/KEntityDisplay.h"

#include <memory>

namespace TS50 {

class TTexture;

// A rectangle outline centred on the entity's world position, drawn into a texture on request
// (the shop floor's debug overlays); the tree's draw pass shows nothing of it.
class KRectRender : public KEntityDisplay {
public:
    KRectRender(const TVec2& position, const TVec2& size, const TVec4& colour);
    ~KRectRender() override;

    // Fills four bars of the line width into the target; nothing when the rectangle reaches past
    // the 1024 by 768 screen.
    void DrawInto(const std::shared_ptr<TTexture>& target);
    // The rectangle of the last DrawInto.
    const TRect& GetRect() const { return m_rect; }

private:
    TVec4 m_colour;
    TRect m_rect;
    int m_lineWidth = 1;
    TVec2 m_size;
};

} // namespace TS50
