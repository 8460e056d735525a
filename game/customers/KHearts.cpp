/*
 * Draws a value as a column of icons and counts it down over time. The icons stay in place, and
 * SetValue changes their look by copying texture and draw state from three template sprites that
 * are not attached here. OnUpdate lowers the value through SetValue, so the empty callback also
 * fires when time runs out.
 */
#include "game/customers/KHearts.h"

#include "core/sprite/TSprite.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/SpriteCreation.h"

namespace TS50 {

KHearts::KHearts() : KEntityUpdate(str(), 0, true, TVec2(0, 0), {}) {
    m_holder = CreateSprite(str());
    for (int i = 0; i < kIcons; ++i) {
        std::shared_ptr<KGameSprite> icon = CreateSprite(str());
        m_holder->AddChild(icon, 0);
        icon->SetPosition(TVec2(0.0f, -kIconSpacing * static_cast<float>(i)));
        m_icons.push_back(std::move(icon));
    }
    m_emptyHeart = CreateSprite("animations/filmstrip/hearts/h1");
    m_halfHeart = CreateSprite("animations/filmstrip/hearts/h3");
    m_fullHeart = CreateSprite("animations/filmstrip/hearts/h2");
    SetValue(kMaxValue);
}

KHearts::~KHearts() = default;

void KHearts::TakeLook(const std::shared_ptr<KGameSprite>& icon, const std::shared_ptr<KGameSprite>& look) {
    if (!icon || !look || !icon->GetSprite() || !look->GetSprite()) return;
    // The icon draws exactly as the template would, at its own place.
    icon->GetSprite()->SetTexture(look->GetSprite()->GetTexture());
    icon->GetSprite()->GetDrawState() = look->GetSprite()->GetDrawState();
}

void KHearts::SetValue(int value) {
    if (value > kMaxValue) value = kMaxValue;
    // A value of 7 gives three full icons, a half one at index 3 and an empty one at index 4.
    const int full = value / 2;
    for (int i = 0; i < kIcons; ++i) {
        const std::shared_ptr<KGameSprite>& look =
            i < full ? m_fullHeart : (i == full && value % 2 == 1 ? m_halfHeart : m_emptyHeart);
        TakeLook(m_icons[static_cast<size_t>(i)], look);
    }
    // Stored before the callback runs, so a callback that reads the value sees 0.
    m_value = value;
    if (value == 0 && m_onEmpty) m_onEmpty();
}

void KHearts::OnUpdate(int32_t milliseconds) {
    if (m_frozen) return;
    // Tested before the subtraction, so the loss comes on the update after the countdown fell
    // below 0, and the overshoot is dropped.
    if (m_countdown < 0 && m_value > 0) {
        SetValue(m_value - 1);
        m_countdown = m_period;
        return;
    }
    m_countdown -= milliseconds;
}

} // namespace TS50
