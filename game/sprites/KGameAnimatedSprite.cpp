/*
 * Gives a game sprite an animated engine sprite and forwards play, stop and state queries to it.
 * Both constructors go through UseGameClock, so the animation has its clock before it can be
 * played. The engine sprite is cast anew at each call; if it is no longer an animated one, playing
 * and stopping do nothing to it.
 */
#include "game/sprites/KGameAnimatedSprite.h"

#include "core/sprite/TAnimatedSprite.h"
#include "game/framework/KGameLogic.h"

namespace TS50 {

KGameAnimatedSprite::KGameAnimatedSprite() {
    UseGameClock();
}

KGameAnimatedSprite::KGameAnimatedSprite(const str& name, int32_t layer, bool visible, const TVec2& position,
                                         std::weak_ptr<KEntityDisplay> parent)
    : KGameSprite(name, layer, visible, position, std::move(parent)) {
    UseGameClock();
}

KGameAnimatedSprite::~KGameAnimatedSprite() {
    // Another holder of the shared animation could keep it alive, so it is stopped explicitly.
    StopAnimation();
}

void KGameAnimatedSprite::UseGameClock() {
    std::shared_ptr<TAnimatedSprite> animation = TAnimatedSprite::Create(0);
    // The root makes the game clock with itself.
    KGameLogic::GetInstance();
    animation->SetAnimationClock(KGameLogic::GetGameClock());
    SetSprite(animation);
}

std::shared_ptr<TAnimatedSprite> KGameAnimatedSprite::GetAnimation() const {
    return DynamicCastToAnimatedSprite(GetSprite());
}

void KGameAnimatedSprite::PlayAnimation(const str& name) {
    if (std::shared_ptr<TAnimatedSprite> animation = GetAnimation()) animation->PlayAnimation(name);
    m_animationName = name;
}

bool KGameAnimatedSprite::IsAnimating(int depth) {
    std::shared_ptr<TAnimatedSprite> animation = GetAnimation();
    return animation && animation->IsAnimating(depth);
}

void KGameAnimatedSprite::StopAnimation() {
    if (std::shared_ptr<TAnimatedSprite> animation = GetAnimation()) animation->StopAnimation();
}

} // namespace TS50
