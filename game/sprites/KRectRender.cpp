/*
 * Computes a rectangle from the entity's centre and size, turns its edges into whole non-negative
 * pixels and paints its outline into a given texture as four filled bars. The rectangle is worked
 * out anew on each DrawInto, so a moved entity is outlined at its new place the next time it is
 * called.
 */
#include "game/sprites/KRectRender.h"

#include "core/render/TRenderer.h"

#include <cmath>
#include <limits>

namespace TS50 {

namespace {
constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

// |trunc(value)|: an edge left of or above the screen is mirrored onto it.
int Edge(float value) {
    // The fraction is cut before the sign is dropped: both 10.7 and -10.7 give 10.
    const double edge = std::fabs(std::trunc(static_cast<double>(value)));
    // Written as a negated comparison so that NaN, for which every comparison is false, also ends
    // up at the largest int; the cast below would be undefined for such values.
    if (!(edge < static_cast<double>(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return static_cast<int>(edge);
}
} // namespace

KRectRender::KRectRender(const TVec2& position, const TVec2& size, const TVec4& colour)
    : KEntityDisplay(str(), 0, true, position, {}), m_colour(colour), m_size(size) {}

KRectRender::~KRectRender() = default;

void KRectRender::DrawInto(const std::shared_ptr<TTexture>& target) {
    const TVec2 c = GetWorldPosition();
    // A centre of 100 and a size of 50 give edges 75 and 125. The result is stored before the
    // screen check, so GetRect also reports a rectangle that was not drawn.
    m_rect = TRect(Edge(c.x - m_size.x / 2), Edge(c.y - m_size.y / 2), Edge(c.x + m_size.x / 2),
                   Edge(c.y + m_size.y / 2));
    // An edge at exactly 1024 or 768 still passes, since right and bottom are exclusive.
    if (m_rect.right > kScreenWidth || m_rect.bottom > kScreenHeight) return;
    TRenderer* renderer = TRenderer::GetInstance();
    const int w = m_lineWidth;
    const TRect& r = m_rect;
    // Each bar grows inward from its edge, so the outline stays within the rectangle: with a width
    // of 1 and edges 75 and 125 the side bars cover 75 to 76 and 124 to 125.
    renderer->FillRect(TRect(r.left, r.top, r.left + w, r.bottom), m_colour, target);
    renderer->FillRect(TRect(r.left, r.top, r.right, r.top + w), m_colour, target);
    renderer->FillRect(TRect(r.right - w, r.top, r.right, r.bottom), m_colour, target);
    renderer->FillRect(TRect(r.left, r.bottom - w, r.right, r.bottom), m_colour, target);
}

} // namespace TS50
