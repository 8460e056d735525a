/*
 * Runs a thief who comes down a rope to a cabinet, waits, takes a jewel and climbs away. Start
 * creates him, and from then on OnUpdate calls Move, which compares his height with
 * "mTargetValue". Reaching it leads through Arrive and QueueAttack to a delayed Attack, and Leave
 * then sets the target to the top, so that the same Move carries him out and reports "remove".
 * Calling Leave earlier cancels the attack. The steps share their state through attributes and
 * flags kept by name, and a lesson can hold him on the way or put off his attack.
 */
#include "game/floor/KDisaster.h"

#include "core/render/TDrawState.h"
#include "core/render/TTexture.h"
#include "core/sprite/TSprite.h"
#include "game/floor/FloorPixels.h"
#include "game/floor/KCabinet.h"
#include "game/floor/KFloorPlayer.h"
#include "game/floor/KFloorStage.h"
#include "game/floor/KFloorTutorial.h"
#include "game/floor/KJewel.h"
#include "game/floor/KMap.h"
#include "game/floor/Lesson.h"
#include "game/progress/Venue.h"
#include "game/sprites/KFxSprite.h"
#include "game/sprites/KGameAnimatedSprite.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/SpriteCreation.h"

#include <algorithm>

namespace TS50 {

namespace {

// The lesson keeps the thief from coming lower than this while it shows its first two steps.
constexpr int kLessonHoldY = 350;

std::shared_ptr<TTexture> ImageTexture(const std::shared_ptr<KGameSprite>& sprite) {
    return sprite && sprite->GetSprite() ? sprite->GetSprite()->GetTexture() : nullptr;
}

} // namespace

// The cabinet's position is its bottom-right corner, so he comes down over its middle and stops at
// its top edge. At (500, 460) with a picture of 120 by 160, x is 440 and the target is 300. Both
// are read once and do not follow the cabinet later.
KDisaster::KDisaster(const str& id, int delay, int step, int attackDelay, std::shared_ptr<KCabinet> cabinet,
                     int hat)
    : KEntityInput(), m_cabinet(std::move(cabinet)), m_hatNumber(std::max(hat, 1)) {
    SetTextAttribute("mId", id);
    SetAttribute("mDelay", delay);
    SetAttribute("mTargetValueStep", step);
    SetAttribute("mDelayAttack", attackDelay);
    SetFlag("mInitialized", false);
    const TVec2 at = m_cabinet ? m_cabinet->GetWorldPosition() : TVec2(0, 0);
    const std::shared_ptr<TTexture> image = m_cabinet ? ImageTexture(m_cabinet->GetNormalSprite()) : nullptr;
    const int width = image ? image->GetWidth() : 0;
    const int height = image ? image->GetHeight() : 0;
    SetAttribute("mInitialX", TruncPixel(at.x) - width / 2);
    SetAttribute("mInitialY", 0);
    SetAttribute("mTargetValue", TruncPixel(at.y) - height);
}

KDisaster::~KDisaster() = default;

// A name that was never set reads as 0, and likewise as empty text or false below.
// "mCanceledAttack" and "mNotifiedAttack" rely on this, and a misspelt name goes unnoticed.
int KDisaster::GetAttribute(const str& name) const {
    const auto found = m_ints.find(name);
    return found == m_ints.end() ? 0 : found->second;
}

str KDisaster::GetTextAttribute(const str& name) const {
    const auto found = m_texts.find(name);
    return found == m_texts.end() ? str() : found->second;
}

bool KDisaster::GetFlag(const str& name) const {
    const auto found = m_flags.find(name);
    return found != m_flags.end() && found->second;
}

void KDisaster::SetAttribute(const str& name, int value) {
    m_ints[name] = value;
}

void KDisaster::SetTextAttribute(const str& name, const str& value) {
    m_texts[name] = value;
}

void KDisaster::SetFlag(const str& name, bool value) {
    m_flags[name] = value;
}

// The stage is reached only through the cabinet; without either, the message is dropped.
void KDisaster::Send(const str& message) const {
    if (const std::shared_ptr<KFloorStage> stage = m_cabinet ? m_cabinet->GetStage() : nullptr)
        stage->OnDisasterMessage(message);
}

void KDisaster::Start() {
    if (!m_cabinet) return;
    // With no jewel to take he does not appear yet: Start queues itself again after kStartRetry.
    // The weak pointer makes a retry harmless once the disaster is gone.
    if (m_cabinet->GetLastFilledStand() == -1) {
        std::weak_ptr<KEntityDisplay> self = weak_from_this();
        AddMessage(
            1, str(),
            [self] {
                if (const auto disaster = std::dynamic_pointer_cast<KDisaster>(self.lock()))
                    disaster->Start();
            },
            kStartRetry);
        return;
    }
    if (m_thief) RemoveChild(m_thief);
    m_thief = CreateAnimatedSprite("animations/filmstrip/thief/thief.xml");
    // An empty sprite stands in for a failed load, because Move does nothing without a thief and
    // the disaster would never end.
    if (!m_thief) m_thief = std::make_shared<KGameAnimatedSprite>();
    AddChild(m_thief, 0);
    m_thief->SetPosition(
        TVec2(static_cast<float>(GetAttribute("mInitialX")), static_cast<float>(GetAttribute("mInitialY"))));
    m_hat = CreateSprite(str::Printf("elements/disaster/hat/%d", m_hatNumber));
    if (m_hat) {
        m_hat->ApplyDrawSpec("pos_hat");
        m_thief->AddChild(m_hat, 0);
    }
    m_rope = TTexture::Get("elements/disaster/rope");
    SetFlag("mInitialized", true);
    Send(GetTextAttribute("mId"));
    // Busy from here until he leaves, unless keys fetched during his descent free the cabinet; see
    // Arrive.
    m_cabinet->SetBusy(true);
}

bool KDisaster::LessonAsksForKeys() const {
    const std::shared_ptr<KFloorStage> stage = m_cabinet ? m_cabinet->GetStage() : nullptr;
    if (!stage || stage->GetLevelNumber() != kLessonThief) return false;
    const std::shared_ptr<KFloorTutorial> tutorial = stage->GetFloorTutorial();
    if (!tutorial || !tutorial->IsActive()) return false;
    const str step = tutorial->GetCurrentStepId();
    return step == str("click_tobinn") || step == str("click_cabinet");
}

// The height is tested before a step, so he can pass the limit by less than one step: with a step
// of 20 he goes from 340 to 360 and waits there.
bool KDisaster::HeldByLesson(int y) const {
    return y > kLessonHoldY && LessonAsksForKeys();
}

// While the lesson waits, the attack is only noted. OnUpdate calls this again afterwards, and the
// full delay starts then.
void KDisaster::QueueAttack() {
    if (LessonAsksForKeys()) {
        m_attackHeld = true;
        return;
    }
    m_attackHeld = false;
    std::weak_ptr<KEntityDisplay> self = weak_from_this();
    AddMessage(
        1, str(),
        [self] {
            if (const auto disaster = std::dynamic_pointer_cast<KDisaster>(self.lock())) disaster->Attack();
        },
        GetAttribute("mDelayAttack"));
}

// A step may overshoot the target. With target 300 and step 7 he goes from 294 to 301 and arrives;
// the next call lifts him back to 294 and sets m_hasRisen, which stops any further descent.
// Without that flag he would bob up and down for as long as he waits.
void KDisaster::Move() {
    if (!m_thief) return;
    const TVec2 at = m_thief->GetPosition();
    const int target = GetAttribute("mTargetValue");
    const int step = GetAttribute("mTargetValueStep");
    const int y = TruncPixel(at.y);
    if (y < target) {
        if (HeldByLesson(y)) return;
        float next = at.y;
        if (!m_hasRisen) next += static_cast<float>(step);
        m_thief->SetPosition(TVec2(at.x, next));
        if (TruncPixel(next) >= target && !GetFlag("mNotifiedAttack")) Arrive();
    } else if (y > target) {
        const float next = at.y - static_cast<float>(step);
        m_thief->SetPosition(TVec2(at.x, next));
        m_hasRisen = true;
        // Gone once at or past the top, whatever his step, and said so once.
        if (target == kGoneY && TruncPixel(next) <= kGoneY) {
            // Stops OnUpdate from calling Move again.
            SetFlag("mInitialized", false);
            if (!m_removeSent) {
                m_removeSent = true;
                Send("remove");
            }
        }
    }
}

// The flag lets Move call this only once. The cabinet needs no check, since Start creates a thief
// only when there is one.
void KDisaster::Arrive() {
    SetFlag("mNotifiedAttack", true);
    m_thief->PlayAnimation("takeoff");
    m_cabinet->ShowThiefBubbles();
    QueueAttack();
    // Keys fetched while he came down have freed the cabinet for them: it stays free to take them.
    if (!m_cabinet->IsThiefBalloonVisible()) m_cabinet->SetBusy(true);
}

void KDisaster::Attack() {
    // A message queued before Leave still arrives and must do nothing.
    if (GetFlag("mCanceledAttack")) return;
    // The lesson came to ask for the keys while his time ran: it starts again once it is answered.
    if (LessonAsksForKeys()) {
        m_attackHeld = true;
        return;
    }
    SetFlag("mAttacking", true);
    if (m_thief) m_thief->StopAnimation();
    // The stands may have been emptied while he waited; then he leaves with nothing.
    const int last = m_cabinet ? m_cabinet->GetLastFilledStand() : -1;
    if (last != -1 && m_thief) {
        m_thief->PlayAnimation("main");
        const std::shared_ptr<KJewel>& jewel = m_cabinet->GetJewels()[static_cast<size_t>(last)];
        const std::shared_ptr<KFloorStage> stage = m_cabinet->GetStage();
        const int venue = VenueOfLevel(stage ? stage->GetLevelNumber() : 0);
        m_stolenJewel = CreateSprite(KJewel::ImageName(venue, jewel->GetJewelType(), jewel->GetColour()));
        if (!m_stolenJewel) m_stolenJewel = std::make_shared<KGameSprite>();
        m_thief->AddChild(m_stolenJewel, 0);
        m_stolenJewel->SetPosition(TVec2(kJewelX, kJewelY));
        m_cabinet->HideJewel(last);
    }
    Leave();
}

// Ends the visit whether or not he took a jewel. The cancel flag disarms a queued Attack and keeps
// OnUpdate from queuing a held one, and the new target makes Move climb.
void KDisaster::Leave() {
    SetFlag("mCanceledAttack", true);
    SetAttribute("mTargetValue", kGoneY);
    SetFlag("mAttacking", false);
    if (!m_cabinet) return;
    m_cabinet->HideThiefBubbles();
    Send("hide_tobin_bubble");
    m_cabinet->SetThiefBalloonVisible(false);
    m_cabinet->SetBusy(false);
    const std::shared_ptr<KFloorStage> stage = m_cabinet->GetStage();
    if (const std::shared_ptr<KFloorPlayer> player = stage ? stage->GetFloorPlayer() : nullptr)
        player->DropKeys();
    if (m_thief) m_thief->StopAnimation();
}

void KDisaster::OnUpdate(int32_t milliseconds) {
    KEntityInput::OnUpdate(milliseconds);
    // QueueAttack clears m_attackHeld when it queues the message, so one held attack is not queued
    // again on every update.
    if (m_attackHeld && !GetFlag("mCanceledAttack") && !LessonAsksForKeys()) QueueAttack();
    if (GetFlag("mInitialized")) Move();
}

// A click on the thief counts as one on the cabinet he hangs over, and is used up whatever the
// cabinet answers.
bool KDisaster::OnMouseDown(int x, int y) {
    if (!m_thief || !m_thief->HitTest(x, y, 1)) return false;
    if (m_cabinet) m_cabinet->OnMouseDown(x, y);
    return true;
}

void KDisaster::Draw(float interpolation) {
    if (m_thief && m_rope && m_rope->GetHeight() > 0 && IsVisible()) {
        const TVec2 at = m_thief->GetWorldPosition();
        const int height = m_rope->GetHeight();
        // Only whole rope lengths are drawn: with him at y 250 and a rope 60 high, four pieces
        // start at 0, 60, 120 and 180 and end at 240. The height check above prevents a division
        // by zero.
        const int lengths = TruncPixel(at.y) / height;
        TDrawState state;
        state.origin = TVec2(static_cast<float>(m_rope->GetWidth() / 2), 0);
        state.flags = TDrawState::kOriginAtPivot;
        for (int i = 0; i < lengths; ++i) {
            state.transform[2] = TVec3(at.x, static_cast<float>(i * height), 1.0f);
            m_rope->Draw(state);
        }
    }
    KEntityInput::Draw(interpolation);
    // Drawn after the children so that the effect lies over the thief.
    if (m_cabinet && m_cabinet->GetUpgradingEffect()) m_cabinet->GetUpgradingEffect()->Draw(interpolation);
}

} // namespace TS50
