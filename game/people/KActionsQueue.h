#pragma once

#include "core/base/TVec2.h"
#include "game/framework/KEntityDisplay.h"

#include <functional>
#include <memory>
#include <vector>

namespace TS50 {

class KGameSprite;
class KGameTextSprite;

// The player's clicks waiting for the player character, in order: each a walk to a target, shown
// on the floor by a check mark numbered with its place ("1" for the action under way). The first
// action starts when it is queued, each later one when the one before completes. Starting an action
// may complete it at once (a walk that finds no way arrives before it returns), so Add and
// CompleteFront may be entered again from within the action they start.
class KActionsQueue : public KEntityDisplay {
public:
    static constexpr size_t kMaxActions = 20;
    // A new mark that would cover another moves this far sideways, at most three times.
    static constexpr float kMarkShift = 30.0f;
    static constexpr int kMarkMoves = 3;

    KActionsQueue();
    ~KActionsQueue() override;

    // Queues the action with its mark at `position` (moved off the other marks when `adjust` is
    // set); the index it took, or -1 when 20 actions wait already.
    int Add(bool adjust, std::function<void()> action, const TVec2& position);
    // The place of a new mark: moved 30 pixels sideways (left right of x 680, else right) while it
    // would cover another mark, at most three times. Plays the click when it found a free place.
    TVec2 PlaceCheckMark(const TVec2& position);
    // The action under way finished: its mark goes, the others move up a number and the next
    // action starts.
    void CompleteFront();

    size_t GetCount() const { return m_actions.size(); }
    const std::vector<std::shared_ptr<KGameSprite>>& GetMarks() const { return m_marks; }
    const std::vector<std::shared_ptr<KGameTextSprite>>& GetNumbers() const { return m_numbers; }

private:
    void StartFront();

    std::vector<std::function<void()>> m_actions;
    std::vector<std::shared_ptr<KGameSprite>> m_marks;
    std::vector<std::shared_ptr<KGameTextSprite>> m_numbers;
};

} // namespace TS50
