/*
 * Runs one entity's share of a fixed step. Update does the entity's own work, moves its clock,
 * recurses into the updated children and then drives the timed messages, all gated by the state
 * held in a KGameState machine that the constructors build. Removals queued along the way wait
 * until that walk is over and are carried out whatever the state.
 */
#include "game/framework/KEntityUpdate.h"

#include "game/framework/KChildSnapshot.h"
#include "game/framework/KGameState.h"
#include "game/framework/KMessages.h"

namespace TS50 {

KEntityUpdate::KEntityUpdate() : m_messages(std::make_shared<KMessages>()) {
    BuildStateMachine();
}

KEntityUpdate::KEntityUpdate(const str& name, int32_t layer, bool visible, const TVec2& position,
                             std::weak_ptr<KEntityDisplay> parent)
    : KEntityDisplay(name, layer, visible, position, std::move(parent)),
      m_messages(std::make_shared<KMessages>()) {
    BuildStateMachine();
}

KEntityUpdate::~KEntityUpdate() = default;

void KEntityUpdate::BuildStateMachine() {
    m_state = std::make_shared<KGameState>();
    m_state->AddTransition(kRunning, kPauseEvent, kPaused);
    m_state->AddTransition(kRunning, kPressesOnlyEvent, kPressesOnly);
    m_state->AddTransition(kRunning, kSkipChildrenEvent, kSkipChildren);
    // kPaused has no row of its own: only setting the state directly leaves it.
    m_state->AddTransition(kHeld, kResumeEvent, kRunning);
    m_state->AddTransition(kSkipChildren, kResumeEvent, kRunning);
    m_state->AddTransition(kPressesOnly, kResumeEvent, kRunning);
    // The machine belongs to the entity; the hooks go through the virtual table.
    m_state->SetStateCallback(kPaused, [this] { OnPause(); });
    m_state->SetStateCallback(kRunning, [this] { OnResume(); });
    // This runs inside the constructor, where virtual calls resolve to KEntityUpdate, so a
    // subclass's OnResume cannot be reached from here.
    m_state->SetState(kRunning);
}

void KEntityUpdate::OnUpdate(int32_t) {}

void KEntityUpdate::OnPause() {}

void KEntityUpdate::OnResume() {}

KEntityUpdate::TRunState KEntityUpdate::GetStateValue() const {
    return static_cast<TRunState>(m_state->GetCurrent());
}

std::shared_ptr<KEntityUpdate> KEntityUpdate::GetSharedThis() {
    std::shared_ptr<KEntityDisplay> self = KEntityDisplay::GetSharedThis();
    return self ? std::shared_ptr<KEntityUpdate>(self, this) : nullptr;
}

void KEntityUpdate::Update(int32_t milliseconds) {
    if (m_state->GetCurrent() == kRunning) {
        OnUpdate(milliseconds);
        // With the clock at 100 and a step of 20, OnUpdate reads 100, while children that ask this
        // entity read 120.
        m_clock += milliseconds;
        // Read again: the entity's own work may have changed it.
        if (m_state->GetCurrent() != kSkipChildren) {
            // Only kSkipChildren stops this walk: an entity that pauses itself in OnUpdate still
            // updates its children and messages for the rest of this step.
            KChildSnapshot children(*GetChildren());
            for (size_t i = 0; i < children.Size(); ++i)
                if (KEntityUpdate* child = children.At(i)->AsUpdate()) child->Update(milliseconds);
        }
        m_messages->Advance(milliseconds);
        // Cancellations come before Update, so that a RemoveMessage made earlier in the step, say
        // by OnUpdate, is dealt with before messages fire.
        m_messages->ApplyCancellations();
        m_messages->Update();
    }
    if (m_pendingRemovals.empty()) return;
    std::vector<std::shared_ptr<KEntityDisplay>> pending;
    // Swapping first keeps the loop valid if a removal queues another one; that one lands in the
    // emptied member and waits for the next Update.
    pending.swap(m_pendingRemovals);
    for (const auto& child : pending)
        RemoveChild(child);
}

void KEntityUpdate::RemoveChildLater(const std::shared_ptr<KEntityDisplay>& child) {
    // The queue shares ownership, so the child stays alive until its removal has run.
    m_pendingRemovals.push_back(child);
}

void KEntityUpdate::AddMessage(int32_t count, const str& name, std::function<void()> callback,
                               int32_t delay) {
    m_messages->Add(count, name, std::move(callback), delay);
}

void KEntityUpdate::RemoveMessage(const str& name) {
    m_messages->CancelByName(name);
}

} // namespace TS50
