/*
 * Builds what the player sees of a carried item: ShiftUp attaches the picture handed to the
 * constructor, and SetCount creates the number beside it on the first count of 1 or more and
 * afterwards only changes its text.
 */
#include "game/floor/KCarryingItem.h"

#include "core/base/TVec4.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/sprites/TextCreation.h"

#include <cmath>

namespace TS50 {

namespace {
constexpr float kRaise = 50.0f;
const char* const kCountFont = "fonts/fontdesignosauritalic.mvec";
constexpr int kCountSize = 16;
const TVec4 kCountColour(0, 0, 0, 1);
const TVec4 kCountOutline(0.227f, 0.110f, 0.031f, 1);
} // namespace

KCarryingItem::KCarryingItem(int type, int subtype, int count, std::shared_ptr<KGameSprite> image)
    : m_image(std::move(image)), m_type(type), m_subtype(subtype), m_count(count) {}

KCarryingItem::~KCarryingItem() = default;

// Call it once: each call takes another 50 off the height. A picture at (10.6, 20.4) ends at (10,
// -29), because trunc cuts towards zero.
void KCarryingItem::ShiftUp() {
    if (m_image) {
        AddChild(m_image, 0);
        const TVec2 at = m_image->GetPosition();
        m_image->SetPosition(TVec2(std::trunc(at.x), std::trunc(at.y - kRaise)));
    }
    SetCount(m_count);
}

void KCarryingItem::SetCount(int count) {
    if (count < 1) return;
    m_count = count;
    if (!m_countText) {
        m_countText = CreateTextSpriteFull(str(), kCountFont, kCountSize, 0, false, 1, 0, 0, 50, 60,
                                           kCountColour, kCountOutline);
        AddChild(m_countText, 0);
        m_countText->SetPosition(TVec2(15, 0));
    }
    m_countText->SetText(str::Printf("%d", count));
}

} // namespace TS50
