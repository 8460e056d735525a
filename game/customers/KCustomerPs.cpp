/*
 * Shows a customer through two animated bodies, one standing and one at the counter, and picks the
 * animation from a mood value. Init has to run first, since it creates both bodies. Timed
 * refreshes and pose changes go through ShowMood, while PlayLabel starts a named animation
 * directly and, for the leave label, schedules the puff. The owner is held weakly and locked on
 * each use, so the code also runs without one.
 */
#include "game/customers/KCustomerPs.h"

#include "core/sprite/TAnimatedSprite.h"
#include "core/sprite/TAnimatedTexture.h"
#include "game/customers/KCustomer.h"
#include "game/customers/KHearts.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/framework/KGameInput.h"
#include "game/framework/KGameState.h"
#include "game/sprites/KGameAnimatedSprite.h"
#include "game/sprites/SpriteCreation.h"

#include <cstring>

namespace TS50 {

namespace {

const char* const kIdle = "01-Idle";
const char* const kAngry1 = "06-Angry1";
const char* const kAngry3 = "08-Angry3";
const char* const kLeave = "09-Leave";

// The size of the animation's current frame; zeros without one.
void FrameSize(const std::shared_ptr<KGameAnimatedSprite>& body, int& width, int& height) {
    // Zeroed before the early return, so a missing body, animation or texture gives a size of 0 by
    // 0.
    width = height = 0;
    const std::shared_ptr<TAnimatedSprite> sprite = body ? body->GetAnimation() : nullptr;
    const std::shared_ptr<TAnimatedTexture> texture = sprite ? sprite->GetAnimatedTexture() : nullptr;
    if (!texture) return;
    width = texture->GetWidth();
    height = texture->GetHeight();
}

// Bottom-middle placement: the frame's middle over the specification's point, its feet on it.
void PlaceBody(const std::shared_ptr<KGameAnimatedSprite>& body, const str& specification) {
    if (!body) return;
    int width = 0;
    int height = 0;
    FrameSize(body, width, height);
    const KDataDrawSpecification::sSpecification offset =
        KDataDrawSpecification::GetInstance()->GetSpecification(specification);
    // A frame 80 wide and 200 high with an offset of (10, 30) goes to (50, -170). The size is that
    // of the frame shown at this moment, so later frames of another size do not move the body.
    body->SetPosition(width / 2 + offset.positionX, offset.positionY - height);
}

// Compares bytes, so case matters. The lengths are compared first, which keeps memcmp from reading
// past the shorter text.
bool SameText(const str& a, const str& b) {
    return a.ByteLength() == b.ByteLength() && std::memcmp(a.CStr(), b.CStr(), a.ByteLength()) == 0;
}

} // namespace

KCustomerPs::KCustomerPs(int lookIndex, const TVec2& position)
    : KEntityUpdate(str::Printf("customer%d", lookIndex), 0, true, position, {}), m_lookIndex(lookIndex) {}

KCustomerPs::~KCustomerPs() = default;

// A value of 7 gives the idle label, 4 the first angry one and 2 the third. HasLabel refuses the
// empty label, so a value of 0 leaves the running animation alone.
const char* KCustomerPs::MoodLabel(int value) {
    if (value >= 5 && value <= 10) return kIdle;
    if (value == 3 || value == 4) return kAngry1;
    if (value == 1 || value == 2) return kAngry3;
    return "";
}

double KCustomerPs::Random() {
    return KGameInput::GetInstance()->GetGenerator().RandomReal53();
}

// Asked before PlayAnimation, so a look set without the label keeps its present animation.
bool KCustomerPs::HasLabel(const std::shared_ptr<KGameAnimatedSprite>& body, const str& label) {
    const std::shared_ptr<TAnimatedSprite> sprite = body ? body->GetAnimation() : nullptr;
    const std::shared_ptr<TAnimatedTexture> texture = sprite ? sprite->GetAnimatedTexture() : nullptr;
    return texture && !label.IsEmpty() && texture->FindAnimation(label) != nullptr;
}

void KCustomerPs::Init() {
    const str id = str::Printf("%d", m_lookIndex);
    m_standingBody = CreateAnimatedSprite("animations/filmstrip/customers/" + id + "/customer.xml");
    if (m_standingBody) AddChild(m_standingBody, kStandingLayer);
    PlaceBody(m_standingBody, "offset_customer_" + id);
    ShowMood(5, false);
    // A draw of 0.5 gives 2 + 6, so a period of 8000. Draws from 0 to just under 1 give 6000 to
    // 10000 in whole thousands.
    m_moodPeriod = (static_cast<int>(5.0 * Random()) + 6) * 1000;
    // Only created and placed here. ShowMood attaches it when the customer first sits.
    m_counterBody = CreateAnimatedSprite("animations/filmstrip/customers/" + id + "/customercounter.xml");
    PlaceBody(m_counterBody, "offset_customer_" + id + "_sit");
}

void KCustomerPs::OnUpdate(int32_t) {
    const std::shared_ptr<KCustomer> owner = m_owner.lock();
    if (!owner) return;
    // Comes before the bubble test, so a raised bubble does not hold it back. Repeating it on each
    // update does not restart an animation that is still running.
    if (owner->IsDisasterShown()) ShowMood(1, false);
    if (owner->IsBubbleRaised()) return;
    const int state = owner->GetCustomerState();
    // A refresh needs the clock to be an exact multiple of the period: with 8000 it comes at 16000
    // but not at 16010. The first test also keeps a period of 0 from becoming the divisor.
    if (m_moodPeriod <= 0 || GetClock() % m_moodPeriod != 0 || state == KCustomer::kPickedUp) return;
    // Drawn anew after each refresh, now 3000 to 10000: a draw of 0.5 gives 4 + 3, so 7000.
    m_moodPeriod = (static_cast<int>(8.0 * Random()) + 3) * 1000;
    if (owner->GetHearts() && m_standingBody)
        ShowMood(owner->GetHearts()->GetValue(), state == KCustomer::kSeated);
}

// Without an owner or a meter the value is 5, which is still idle. A pose other than 1 counts as
// standing.
void KCustomerPs::SetPose(int pose) {
    const std::shared_ptr<KCustomer> owner = m_owner.lock();
    const int value = owner && owner->GetHearts() ? owner->GetHearts()->GetValue() : 5;
    ShowMood(value, pose == 1);
}

void KCustomerPs::ShowMood(int value, bool seated) {
    const std::shared_ptr<KCustomer> owner = m_owner.lock();
    // The flag makes this happen once, so sitting down again does not add the body a second time.
    if (seated && !m_counterAttached && m_counterBody) {
        AddChild(m_counterBody, 0);
        m_counterAttached = true;
    }
    // A disaster overrides the value that was passed in.
    const str label = owner && owner->IsDisasterShown() ? str(kAngry3) : str(MoodLabel(value));
    const bool changed = m_moodLabel.IsEmpty() || !SameText(m_moodLabel, label);
    // Stored even when nothing is played below, so the next comparison is with the last mood asked
    // for, not the last one played.
    m_moodLabel = label;
    if (seated) {
        if (m_standingBody) m_standingBody->SetVisible(false);
        if (m_counterBody) m_counterBody->SetVisible(true);
        // An unchanged label is played again only once the body has stopped. Otherwise each
        // refresh would restart the running animation.
        if (HasLabel(m_counterBody, label) && (changed || !m_counterBody->IsAnimating(0)))
            m_counterBody->PlayAnimation(label);
        return;
    }
    if (m_standingBody) m_standingBody->SetVisible(true);
    if (m_counterBody) m_counterBody->SetVisible(false);
    // A customer being carried or under the pointer still changes bodies above but keeps its
    // present animation.
    if (owner && (owner->GetCustomerState() == KCustomer::kPickedUp || owner->IsPointerOver())) return;
    if (HasLabel(m_standingBody, label) && (changed || !m_standingBody->IsAnimating(0))) {
        m_standingBody->PlayAnimation(label);
        m_playedLabel = label;
    }
}

// A seated repeat of the last played label returns at once, so it schedules no second puff either.
// A standing customer has no such test and starts the label again.
void KCustomerPs::PlayLabel(const str& label, bool seated) {
    if (seated) {
        if (SameText(label, m_playedLabel)) return;
        if (HasLabel(m_counterBody, label)) {
            m_counterBody->PlayAnimation(label);
            m_playedLabel = label;
        }
    } else if (HasLabel(m_standingBody, label)) {
        m_standingBody->PlayAnimation(label);
        m_playedLabel = label;
    }
    if (SameText(label, str(kLeave))) {
        // The delayed message holds a weak pointer, so it does not keep this entity alive, and
        // does nothing if the entity is gone by then.
        const std::weak_ptr<KEntityUpdate> self = GetSharedThis();
        AddMessage(
            1, str(),
            [self, seated] {
                if (const auto looks = std::static_pointer_cast<KCustomerPs>(self.lock()))
                    looks->PlayLeaveEffect(seated);
            },
            kLeavePuffDelay);
    }
}

void KCustomerPs::PlayLeaveEffect(bool seated) {
    const std::shared_ptr<KGameAnimatedSprite> puff =
        CreateAnimatedSprite(seated ? "animations/filmstrip/customers/leave/counter/leavecounter.xml"
                                    : "animations/filmstrip/customers/leave/leave.xml");
    if (!puff) return;
    AddChild(puff, 0);
    // The counter body's place serves both poses, even if that body was never attached. With it at
    // (50, -170) the seated puff goes to (50, -270).
    const TVec2 at = m_counterBody ? m_counterBody->GetPosition() : TVec2(0, 0);
    puff->SetPosition(seated ? at + TVec2(0.0f, kSeatedPuffLift) : at);
    puff->PlayAnimation("main");
}

} // namespace TS50
