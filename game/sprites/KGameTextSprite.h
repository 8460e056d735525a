#pragma once

#include "core/base/TRect.h"
#include "core/base/TVec4.h"
#include "game/assets/KResourceBuilding.h"
#include "game/sprites/KGameSprite.h"

#include <memory>

namespace TS50 {

class TTextGraphic;

// A game sprite that shows a laid-out text centred on the entity's position, with an optional
// shadow drawn four times around it. The text is laid out at construction and again only when
// it changes or resources are rebuilt. The engine sprite it inherits is never drawn: its draw
// state's transform gives only the scale the text is drawn at (about its centre), and the
// entity's opacity plays no part.
class KGameTextSprite : public KGameSprite, public KResourceBuilding {
public:
    KGameTextSprite(const str& text, const str& font, int size, int layoutFlags, bool shadow,
                    int shadowOffset, int left, int top, int right, int bottom, const TVec4& colour,
                    const TVec4& shadowColour);
    // Leaves the resource-building listener when it was registered there.
    ~KGameTextSprite() override;

    void DrawSelf(float interpolation) override;
    // Whether the point lies in the layout box around the world position; the threshold and the
    // visibility play no part.
    bool HitTest(int x, int y, int alphaThreshold) override;
    void RebuildResources() override { Rebuild(); }

    // Lays the text (and its shadow) out anew.
    void Rebuild();
    // Lays out again only when the text differs.
    void SetText(const str& text);
    str GetText() const { return m_text; }
    const TRect& GetBox() const { return m_box; }
    int GetLayoutFlags() const { return m_layoutFlags; }
    const TVec4& GetColour() const { return m_colour; }

    bool IsRegistered() const { return m_registered; }
    // Enters the sprite in the resource-building listener's set, once.
    void Register();

    const TTextGraphic* GetGraphic() const { return m_graphic.get(); }
    const TTextGraphic* GetShadowGraphic() const { return m_shadowGraphic.get(); }

private:
    std::unique_ptr<TTextGraphic> MakeGraphic(const TVec4& colour) const;
    // The top-left corner of the layout box when the entity stands at that point.
    TVec2 BoxCorner(const TVec2& centre) const;
    // The length of the draw state's x axis: 1 until something scales the transform.
    float DrawScale();

    TRect m_box;
    TVec4 m_colour;
    TVec4 m_shadowColour;
    std::unique_ptr<TTextGraphic> m_graphic;
    std::unique_ptr<TTextGraphic> m_shadowGraphic;
    int m_layoutFlags;
    bool m_shadow;
    bool m_registered = false;
    int m_shadowOffset;
    int m_size;
    str m_text;
    str m_font;
};

} // namespace TS50
