#pragma once

#include "core/base/str.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace TS50 {

// Callbacks timed on an entity's own clock. A message fires in the first pass whose clock is
// strictly beyond its due time, at most once per pass; a repeating one is due again its
// interval after the pass in which it fired. Cancelling takes effect at the start of the next
// pass, so a message cancelled during a pass may still fire in it.
class KMessages {
public:
    struct message_t {
        std::function<void()> callback; // emptied when the message is dropped
        int32_t due = 0;
        int32_t interval = 0;
        int32_t count = 0; // firings left; negative never runs out
        str name;
    };

    KMessages();
    virtual ~KMessages();

    void Add(int32_t count, const str& name, std::function<void()> callback, int32_t delay);
    void CancelByName(const str& name);
    void CancelAll();
    // Drops the messages cancelled since the last pass.
    void ApplyCancellations();
    // One pass: fires the due messages, then drops the finished ones.
    void Update();

    void Advance(int32_t milliseconds) { m_clock += milliseconds; }
    int32_t GetClock() const { return m_clock; }
    // The scheduled messages, in the order they were added.
    const std::vector<std::shared_ptr<message_t>>& GetActive() const { return m_active; }

private:
    std::vector<std::shared_ptr<message_t>> m_active;
    std::vector<std::shared_ptr<message_t>> m_cancelled;
    int32_t m_clock = 0;
};

} // namespace TS50
