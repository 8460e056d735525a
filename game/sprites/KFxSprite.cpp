/*
 * Ties a cached effect sprite to an entity: construction borrows it from the factory, moving and
 * drawing keep its render origin at the entity's world position, and destruction ends it.
 */
#include "game/sprites/KFxSprite.h"

#include "game/fx/TFxSprite.h"
#include "game/sprites/KFxFactory.h"

namespace TS50 {

namespace {
TDrawState DefaultState() {
    return TDrawState(TVec2(0, 0), 1.0f, 1.0f, 0);
}
} // namespace

KFxSprite::KFxSprite(const str& path, bool pooled, const TVec2& position) : m_pooled(pooled) {
    SetSprite(nullptr);
    SetPosition(position);
    SetSprite(KFxFactory::GetInstance()->Create(path).lock());
}

KFxSprite::~KFxSprite() {
    const std::shared_ptr<TFxSprite> fx = GetFx();
    if (!fx) return;
    fx->GetSystem().SetDone();
    // Peeking avoids creating a new factory during shutdown.
    if (m_pooled)
        if (std::shared_ptr<KFxFactory> factory = KFxFactory::PeekInstance()) factory->Release(fx);
}

std::shared_ptr<TFxSprite> KFxSprite::GetFx() const {
    return std::dynamic_pointer_cast<TFxSprite>(GetSprite());
}

void KFxSprite::SetPosition(const TVec2& position) {
    // World minus local position is the parent's offset: world (110, 50) at local (10, 0) gives
    // (100, 50), so moving to (30, 0) puts the origin at (130, 50).
    const TVec2 world = (GetWorldPosition() - GetPosition()) + position;
    KEntityDisplay::SetPosition(position);
    if (std::shared_ptr<TFxSprite> fx = GetFx()) fx->SetRenderOrigin(TVec3(world.x, world.y, 0));
}

void KFxSprite::DrawSelf(float) {
    const std::shared_ptr<TFxSprite> fx = GetFx();
    if (!fx) return;
    const TVec2 world = GetWorldPosition();
    fx->SetRenderOrigin(TVec3(world.x, world.y, 0));
    fx->Draw(DefaultState(), -1);
}

} // namespace TS50
