/*
 * Lays a text out into one graphic, and a second one in the shadow colour if wanted, and draws
 * them around the entity's interpolated position. The constructor, SetText and the resource
 * listener all lead to Rebuild, which makes new graphics from the stored text, font, size and box.
 * DrawSelf takes only the scale from the inherited sprite's transform and works out the corner
 * from the box size. The box's own coordinates serve just for its width and height; the entity's
 * position decides where the text stands.
 */
#include "game/sprites/KGameTextSprite.h"

#include "core/render/TDrawState.h"
#include "core/sprite/TSprite.h"
#include "core/window/TTextGraphic.h"
#include "game/assets/KResourceBuildingListener.h"

#include <cmath>

namespace TS50 {

KGameTextSprite::KGameTextSprite(const str& text, const str& font, int size, int layoutFlags, bool shadow,
                                 int shadowOffset, int left, int top, int right, int bottom,
                                 const TVec4& colour, const TVec4& shadowColour)
    : m_box(left, top, right, bottom), m_colour(colour), m_shadowColour(shadowColour),
      m_layoutFlags(layoutFlags), m_shadow(shadow), m_shadowOffset(shadowOffset), m_size(size), m_text(text),
      m_font(font) {
    // From here on m_graphic is set, which DrawSelf relies on without a check.
    Rebuild();
}

KGameTextSprite::~KGameTextSprite() {
    // The listener was given a plain pointer to this object, so it has to drop it before the
    // object goes away.
    if (m_registered) KResourceBuildingListener::GetInstance()->Unregister(this);
}

void KGameTextSprite::Register() {
    if (m_registered) return;
    KResourceBuildingListener::GetInstance()->Register(this);
    m_registered = true;
}

std::unique_ptr<TTextGraphic> KGameTextSprite::MakeGraphic(const TVec4& colour) const {
    // Only the differences count: a box from 10 to 110 lays out just like one from 0 to 100.
    auto graphic = std::make_unique<TTextGraphic>(m_box.right - m_box.left, m_box.bottom - m_box.top,
                                                  m_layoutFlags, m_font, m_size, colour);
    graphic->SetText(m_text);
    return graphic;
}

// The modes belong to the graphic, so they must be set again on each new one. Without a shadow
// m_shadowGraphic stays empty.
void KGameTextSprite::Rebuild() {
    m_graphic = MakeGraphic(m_colour);
    m_graphic->SetAlphaMergeMode(true);
    if (m_shadow) {
        m_shadowGraphic = MakeGraphic(m_shadowColour);
        m_shadowGraphic->SetOverwriteMode(true);
    }
}

void KGameTextSprite::SetText(const str& text) {
    // Layout is skipped for an unchanged text, so callers may set the same text repeatedly at
    // little cost.
    if (TTextGraphic::SameText(text, m_text)) return;
    m_text = text;
    Rebuild();
}

// For a centre at 200 and a width of 101 the left edge is 200 - 50 = 150, and the right edge falls
// at 251.
TVec2 KGameTextSprite::BoxCorner(const TVec2& centre) const {
    // Halved in integers, so that an odd box stands half a pixel left of the centre.
    return TVec2(centre.x - static_cast<float>((m_box.right - m_box.left) / 2),
                 centre.y - static_cast<float>((m_box.bottom - m_box.top) / 2));
}

float KGameTextSprite::DrawScale() {
    const std::shared_ptr<TSprite>& sprite = GetSprite();
    if (!sprite) return 1.0f;
    const TVec3& axis = sprite->GetDrawState().transform[0];
    // Taking the length of the axis leaves rotation out: (2, 0) and (0, 2) both give 2. Only the x
    // axis is measured, so an uneven scale counts by its horizontal part.
    return std::sqrt(axis.x * axis.x + axis.y * axis.y);
}

void KGameTextSprite::DrawSelf(float interpolation) {
    const TVec2 centre = InterpolatedPosition(interpolation);
    // A scaled text (a growing score) grows about its centre.
    const float scale = DrawScale();
    TVec2 at = BoxCorner(centre);
    // Moves the corner away from the centre by the scale: with the centre at 200, a corner at 150
    // and scale 2 it becomes 200 + (-50 * 2) = 100, so a 100 wide text spans 100 to 300.
    if (scale != 1.0f) at = centre + (at - centre) * scale;
    const float height = static_cast<float>(m_box.bottom - m_box.top) * scale;
    // The shadow copies go first so that the text covers them. They are shifted left, up, right
    // and down by the offset in pixels, which does not grow with the scale.
    if (m_shadow && m_shadowGraphic) {
        const float d = static_cast<float>(m_shadowOffset);
        for (const TVec2& offset : {TVec2(-d, 0), TVec2(0, -d), TVec2(d, 0), TVec2(0, d)})
            m_shadowGraphic->Draw(at + offset, height, scale, 1.0f, nullptr);
    }
    m_graphic->Draw(at, height, scale, 1.0f, nullptr);
}

// Uses the current world position and the unscaled box, not the interpolated and scaled place of
// the drawing. Edges are cut toward zero, and the right and bottom ones lie outside: a box from
// 150 to 251 takes x from 150 to 250.
bool KGameTextSprite::HitTest(int x, int y, int) {
    const TVec2 corner = BoxCorner(GetWorldPosition());
    const float left = std::trunc(corner.x), top = std::trunc(corner.y);
    const float right = std::trunc(corner.x + static_cast<float>(m_box.right - m_box.left));
    const float bottom = std::trunc(corner.y + static_cast<float>(m_box.bottom - m_box.top));
    const float px = static_cast<float>(x), py = static_cast<float>(y);
    return left <= px && px < right && top <= py && py < bottom;
}

} // namespace TS50
