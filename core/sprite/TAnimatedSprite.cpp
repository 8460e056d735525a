/*
 * Shows one frame of an animated texture and plays its timelines through an instance. SetTexture
 * picks out the animated texture, StartAnimation builds the instance, and Draw carries the
 * instance's frame into m_frame and on into the texture before the base class draws. GetBounds and
 * HitTest select m_frame too but do not update the instance themselves, so bounds describe the
 * frame last stored.
 */
#include "core/sprite/TAnimatedSprite.h"

#include "core/sprite/T2dAnimationInstance.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/sprite/TKeyFramedAnimation.h"
#include "core/system/TClock.h"

namespace TS50 {

// The function's own address is the class id that IsA compares with.
const void* TAnimatedSprite::ClassId() {
    return reinterpret_cast<const void*>(&TAnimatedSprite::ClassId);
}

std::shared_ptr<TAnimatedSprite> DynamicCastToAnimatedSprite(const std::shared_ptr<TSprite>& sprite) {
    if (!sprite || !sprite->IsA(&TAnimatedSprite::ClassId)) return nullptr;
    return std::static_pointer_cast<TAnimatedSprite>(sprite);
}

TAnimatedSprite::TAnimatedSprite(int layer) : TSprite(layer) {}

TAnimatedSprite::~TAnimatedSprite() {
    if (m_instance) m_instance->Stop();
}

std::shared_ptr<TAnimatedSprite> TAnimatedSprite::Create(int layer) {
    return std::make_shared<TAnimatedSprite>(layer);
}

void TAnimatedSprite::SetTexture(const std::shared_ptr<TTexture>& texture) {
    TSprite::SetTexture(texture);
    // Taking the texture away leaves m_frame and a running instance as they are; only a new
    // texture goes back to frame 0.
    if (!texture) {
        m_animatedTexture.reset();
        return;
    }
    m_animatedTexture = DynamicCastToAnimatedTexture(texture);
    SetFrame(0);
}

void TAnimatedSprite::SetFrame(int index) {
    // -1 is a valid choice, for which TAnimatedTexture draws nothing. Past the end, say 8 with 8
    // frames, only m_frame changes; the texture and the instance are not told.
    if (index < -1) return;
    m_frame = index;
    if (m_animatedTexture && index < m_animatedTexture->GetFrameCount()) {
        m_animatedTexture->SetFrame(index);
        if (m_instance) m_instance->SetFrame(index);
    }
}

int TAnimatedSprite::GetFrameCount() {
    return m_animatedTexture ? m_animatedTexture->GetFrameCount() : 1;
}

void TAnimatedSprite::PlayAnimation(const str& timeline) {
    if (!m_animatedTexture) return;
    StartAnimation(m_animatedTexture->FindAnimation(timeline));
}

void TAnimatedSprite::StartAnimation(const std::shared_ptr<TKeyFramedAnimation>& timeline) {
    if (!timeline) {
        StopAnimation();
        return;
    }
    m_instance = T2dAnimationInstance::Create(timeline, m_clock);
}

void TAnimatedSprite::StopAnimation() {
    if (!m_instance) return;
    // Draw may hold its own reference while Lua gets here, so dropping this one alone need not end
    // the instance.
    m_instance->Stop();
    m_instance.reset();
}

void TAnimatedSprite::SetAnimationClock(const std::shared_ptr<TClock>& clock) {
    m_clock = clock;
    if (m_instance) m_instance->SetClock(clock);
}

bool TAnimatedSprite::IsAnimating(int depth) {
    if (m_instance && m_instance->IsPlaying()) return true;
    // The default -1 counts down and never reaches 0, so depth does not end the search; 1 looks at
    // direct children only.
    if (depth == 0) return false;
    for (size_t i = 0; i < GetChildren().size(); ++i) {
        std::shared_ptr<TAnimatedSprite> child = DynamicCastToAnimatedSprite(GetChildren()[i]);
        if (child && child->IsAnimating(depth - 1)) return true;
    }
    return false;
}

void TAnimatedSprite::Draw(const TDrawState& parent, int depth) {
    if (m_instance) {
        // The instance may be replaced while it runs (its Lua can reach this sprite).
        const std::shared_ptr<T2dAnimationInstance> instance = m_instance;
        instance->Update();
        // The texture goes first: SetTexture falls back to frame 0, and SetFrame checks the
        // instance's frame against the new texture's count.
        if (std::shared_ptr<TAnimatedTexture> texture = instance->TakePendingTexture()) SetTexture(texture);
        SetFrame(instance->GetFrame());
    }
    if (m_animatedTexture) m_animatedTexture->SetFrame(m_frame);
    TSprite::Draw(parent, depth);
}

void TAnimatedSprite::DrawTexture(const TDrawState& state) {
    if (m_animatedTexture) m_animatedTexture->SetFrame(m_frame);
    TSprite::DrawTexture(state);
}

TRect TAnimatedSprite::GetBounds(TRect& out, const TDrawState& parent, int depth) {
    TDrawState state = parent;
    TMat3 frameMatrix;
    // The matrix of the frame this sprite shows, as drawing applies it.
    if (m_animatedTexture && m_animatedTexture->GetFrameMatrix(m_frame, frameMatrix))
        state.transform = frameMatrix * state.transform;
    bool pivotSet = false;
    TDrawState& own = GetDrawState();
    if (!(own.flags & TDrawState::kOriginAtPivot) && m_animatedTexture) {
        int x = 0, y = 0;
        // A frame the texture lacks has no registration point; (0, 0) stands in (it draws nothing).
        m_animatedTexture->GetFrameRegPoint(m_frame, x, y);
        own.flags |= TDrawState::kOriginAtPivot;
        own.origin = TVec2(static_cast<float>(x), static_cast<float>(y));
        pivotSet = true;
    }
    if (m_animatedTexture) m_animatedTexture->SetFrame(m_frame);
    TSprite::GetBounds(out, state, depth);
    // A flag left set would pass for the sprite's own next time, and this frame's registration
    // point would stay after the frame changes.
    if (pivotSet) own.flags &= ~TDrawState::kOriginAtPivot;
    return out;
}

bool TAnimatedSprite::HitTest(int x, int y, const TDrawState& parent, int alphaThreshold, int depth) {
    if (m_animatedTexture) m_animatedTexture->SetFrame(m_frame);
    return TSprite::HitTest(x, y, parent, alphaThreshold, depth);
}

} // namespace TS50
