#pragma once

#include "game/framework/KEntityDisplay.h"
#include "game/framework/KEvents.h"

#include <functional>
#include <memory>
#include <vector>

namespace TS50 {

class KGameState;
class KMessages;

// A tree node that lives in time. Every fixed step it runs its own work, advances its own
// clock, updates its children and fires its timed messages, but only while it runs (see
// TRunState). Children queued with RemoveChildLater go at the end of the step in every state.
class KEntityUpdate : public KEntityDisplay, public KEvents {
public:
    // The states of the entity's machine (GetState), by the numbers the machine holds.
    enum TRunState : int {
        // Updates: its work, its clock, its children and its messages.
        kRunning = 0,
        // Nothing updates; OnPause runs on entering it. Left only by setting the state.
        kPaused = 1,
        // Nothing updates. Reached and left only by setting the state.
        kHeld = 2,
        // Nothing updates; entered from OnUpdate, the rest of that pass skips the children.
        kSkipChildren = 3,
        // Nothing updates, but mouse presses still reach it.
        kPressesOnly = 4,
    };
    // The events the machine takes: from kRunning to the state each names, and kResumeEvent back.
    enum TRunEvent : int {
        kResumeEvent = 0,
        kPauseEvent = 1,
        kPressesOnlyEvent = 2,
        kSkipChildrenEvent = 3,
    };

    KEntityUpdate();
    KEntityUpdate(const str& name, int32_t layer, bool visible, const TVec2& position,
                  std::weak_ptr<KEntityDisplay> parent);
    ~KEntityUpdate() override;

    // The entity's own per-step work; it sees the clock before the step is added.
    virtual void OnUpdate(int32_t milliseconds);
    // The per-step protocol.
    virtual void Update(int32_t milliseconds);
    // Run on entering kPaused and kRunning.
    virtual void OnPause();
    virtual void OnResume();

    KEntityUpdate* AsUpdate() override { return this; }

    const std::shared_ptr<KGameState>& GetState() const { return m_state; }
    TRunState GetStateValue() const;
    std::shared_ptr<KEntityUpdate> GetSharedThis();
    // Milliseconds this entity has run.
    int32_t GetClock() const { return m_clock; }
    const std::shared_ptr<KMessages>& GetMessages() const { return m_messages; }

    // Removes the child at the end of this entity's current (or next) step, so that walks in
    // progress are never disturbed.
    void RemoveChildLater(const std::shared_ptr<KEntityDisplay>& child);
    // count 1 fires once, -1 repeats until removed; delay in milliseconds of entity time.
    void AddMessage(int32_t count, const str& name, std::function<void()> callback, int32_t delay);
    void RemoveMessage(const str& name);

private:
    void BuildStateMachine();

    std::shared_ptr<KGameState> m_state;
    int32_t m_clock = 0;
    std::vector<std::shared_ptr<KEntityDisplay>> m_pendingRemovals;
    std::shared_ptr<KMessages> m_messages;
};

} // namespace TS50
