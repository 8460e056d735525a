/*
 * Steps a sprite through its frames with an interpolator and leaves its parent when that ends;
 * Start sets up both as children, so nothing runs before it is called.
 */
#include "game/floor/KClockAnim.h"

#include "core/sprite/TAnimatedSprite.h"
#include "game/floor/KInterpolator.h"
#include "game/sprites/KGameAnimatedSprite.h"
#include "game/sprites/SpriteCreation.h"

namespace TS50 {

KClockAnim::KClockAnim(int32_t duration) : m_duration(duration) {}

KClockAnim::~KClockAnim() = default;

void KClockAnim::Start(const str& animation) {
    m_sprite = CreateAnimatedSprite(animation);
    const std::shared_ptr<TAnimatedSprite> frames = m_sprite->GetAnimation();
    const int count = frames ? frames->GetFrameCount() : 1;
    // The frames go to the animated sprite, which ignores the count itself at the end.
    std::weak_ptr<TAnimatedSprite> target = frames;
    std::weak_ptr<KEntityDisplay> self = KEntityDisplay::GetSharedThis();
    // With 3000 and 12 frames a step comes every 250, and a progress of 0.5 gives frame 6; an
    // empty animation gets step 0 instead of a division by zero.
    auto interpolator = std::make_shared<KInterpolator<int>>(
        m_duration, count > 0 ? m_duration / count : 0,
        [count](float progress) { return static_cast<int>(static_cast<float>(count) * progress); },
        [target](int frame) {
            if (std::shared_ptr<TAnimatedSprite> sprite = target.lock()) sprite->SetFrame(frame);
        },
        [this, self] {
            // The weak pointer guards the captured this: a clock already destroyed is not touched.
            if (!self.expired()) OnFinished();
        });
    AddChild(interpolator, 0);
    AddChild(m_sprite, 0);
}

void KClockAnim::OnFinished() {
    const std::shared_ptr<KEntityDisplay> parent = GetParent();
    if (KEntityUpdate* owner = parent ? parent->AsUpdate() : nullptr)
        owner->RemoveChildLater(KEntityDisplay::GetSharedThis());
}

} // namespace TS50
