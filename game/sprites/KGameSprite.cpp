/*
 * Turns an entity's position, mirror flag, opacity and draw specification into the draw state of
 * one engine sprite, then draws it. The fixed step calls SavePrevPosition to keep the old world
 * position, and DrawSelf later blends from it to the current one. Rotation, scale and shear stay
 * in the first two rows of the transform between draws, while DrawSelf writes the third row anew.
 * HitTest reads that same state, so its answer follows the last draw and not a move made since.
 */
#include "game/sprites/KGameSprite.h"

#include "core/render/TDrawState.h"
#include "core/sprite/TSprite.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/framework/StepInterpolation.h"

namespace TS50 {

namespace {
// Specifications give rotation in degrees and the transform takes radians: 90 becomes about
// 1.5708.
constexpr float kDegreesToRadians = 3.1415927410125732f / 180.0f;

TDrawState DefaultState() {
    return TDrawState(TVec2(0, 0), 1.0f, 1.0f, 0);
}
} // namespace

KGameSprite::KGameSprite() : m_sprite(TSprite::Create(0)) {}

KGameSprite::KGameSprite(const str& name, int32_t layer, bool visible, const TVec2& position,
                         std::weak_ptr<KEntityDisplay> parent)
    : KEntityDisplay(name, layer, visible, position, std::move(parent)), m_sprite(TSprite::Create(0)) {}

KGameSprite::~KGameSprite() = default;

// Needs a sprite to be present: SetSprite may have emptied the entity, and there is no check here
// as there is in the other methods.
TDrawState& KGameSprite::GetDrawState() {
    return m_sprite->GetDrawState();
}

void KGameSprite::SetFlipped(bool flipped) {
    if (flipped == m_flipped) return;
    // Toggled and not set, so the flip combines with a mirror bit that a draw specification put
    // there: flipping an already mirrored picture shows it unmirrored. The early return above
    // keeps a repeated call from toggling the bit back.
    if (m_sprite) m_sprite->GetDrawState().flags ^= TDrawState::kMirrorX;
    m_flipped = flipped;
}

void KGameSprite::ScaleDrawTransform(float factor) {
    if (m_sprite) m_sprite->GetDrawState().transform.Scale(factor);
}

// Has to run before the step moves the entity; otherwise both ends of the blend are equal and the
// motion between steps is lost.
void KGameSprite::SavePrevPosition() {
    m_prevWorldPosition = GetWorldPosition();
    KEntityDisplay::SavePrevPosition();
}

TVec2 KGameSprite::InterpolatedPosition(float interpolation) const {
    return InterpolateStepPosition(m_prevWorldPosition, GetWorldPosition(), interpolation);
}

void KGameSprite::DrawSelf(float interpolation) {
    if (!m_sprite) return;
    TDrawState& state = m_sprite->GetDrawState();
    const TVec2 at = InterpolatedPosition(interpolation);
    // Only the translation row is replaced, so rotation and scale written by ApplyDrawSpec or
    // ScaleDrawTransform survive from frame to frame.
    state.transform[2] = TVec3(at.x, at.y, 1.0f);
    // One level only: a grandparent's opacity does not reach the sprite. Entities that show no
    // picture answer 1.
    const std::shared_ptr<KEntityDisplay> parent = GetParent();
    // With an own opacity of 0.5 under a parent of 0.5 the sprite is drawn at 0.25.
    state.alpha = parent ? m_alpha * parent->GetAlpha() : m_alpha;
    m_sprite->Draw(DefaultState(), -1);
}

bool KGameSprite::HitTest(int x, int y, int alphaThreshold) {
    return m_sprite && m_sprite->HitTest(x, y, DefaultState(), alphaThreshold, -1);
}

void KGameSprite::ApplyOwnDrawSpec() {
    if (!GetName().IsEmpty()) ApplyDrawSpec(GetName());
}

// The name and the applied mark are set before the lookup, so an id without a specification still
// renames and marks the entity but leaves its picture untouched.
void KGameSprite::ApplyDrawSpec(const str& id) {
    SetName(id);
    SetDrawSpecApplied();
    const std::shared_ptr<KDataDrawSpecification> store = KDataDrawSpecification::GetInstance();
    if (!store->HasSpecification(id) || !m_sprite) return;
    const KDataDrawSpecification::sSpecification spec = store->GetSpecification(id);
    TDrawState& state = m_sprite->GetDrawState();
    // Starting from identity keeps a second application from piling onto the first; it also drops
    // any scale from ScaleDrawTransform.
    state.transform.SetIdentity();
    if (spec.hasRegistrationPoint) {
        state.origin = TVec2(static_cast<float>(spec.registrationX), static_cast<float>(spec.registrationY));
        state.flags = TDrawState::kOriginAtPivot;
    }
    // Rotation, scale and shear are matrix products and do not commute, so changing their order
    // changes the shape of pictures that use more than one.
    state.transform.Rotate(spec.rotation * kDegreesToRadians);
    state.transform.Scale(spec.scaleX, spec.scaleY);
    state.transform *= TMat3(1, spec.shearY, 0, spec.shearX, 1, 0, 0, 0, 1);
    // The mirror is looked at only for a specification that is not absolute; an absolute one sets
    // the position and leaves the mirror bit as it is.
    if (spec.absolute)
        SetPosition(TVec2(static_cast<float>(spec.positionX), static_cast<float>(spec.positionY)));
    else if (spec.horizontalFlip)
        state.flags |= TDrawState::kMirrorX;
    state.alpha = spec.alpha;
    state.color = spec.tint;
}

} // namespace TS50
