#include "game/framework/KMessages.h"

#include <algorithm>
#include <cstdint>

namespace TS50 {

namespace {

// The clock plus a delay, held inside the range of the due time: a delay from a data file may be
// anything, and a due time past the end of the clock's range means never.
int32_t DueAfter(int32_t clock, int32_t delay) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{clock} + int64_t{delay}, INT32_MIN, INT32_MAX));
}

} // namespace

KMessages::KMessages() = default;

KMessages::~KMessages() = default;

void KMessages::Add(int32_t count, const str& name, std::function<void()> callback, int32_t delay) {
    auto message = std::make_shared<message_t>();
    message->callback = std::move(callback);
    message->due = DueAfter(m_clock, delay);
    message->interval = delay;
    message->count = count;
    message->name = name;
    m_active.push_back(std::move(message));
}

void KMessages::CancelByName(const str& name) {
    for (const auto& message : m_active)
        if (message->name == name) m_cancelled.push_back(message);
}

void KMessages::CancelAll() {
    m_cancelled.insert(m_cancelled.end(), m_active.begin(), m_active.end());
}

void KMessages::ApplyCancellations() {
    if (m_cancelled.empty()) return;
    // Moved out first: releasing a callback may release objects whose destructors cancel more.
    std::vector<std::shared_ptr<message_t>> cancelled;
    cancelled.swap(m_cancelled);
    for (const auto& message : cancelled) {
        auto it = std::find(m_active.begin(), m_active.end(), message);
        if (it != m_active.end()) m_active.erase(it);
    }
    for (const auto& message : cancelled)
        message->callback = nullptr;
}

void KMessages::Update() {
    bool dropping = false;
    // By index: callbacks may add messages, which this pass visits too (they are not due yet).
    for (size_t i = 0; i < m_active.size(); ++i) {
        const std::shared_ptr<message_t> message = m_active[i];
        if (message->count == 0 || !message->callback) {
            message->callback = nullptr;
            dropping = true;
            continue;
        }
        if (message->due < m_clock) {
            message->callback();
            message->due = DueAfter(m_clock, message->interval);
            if (message->count > 0) --message->count;
        }
    }
    // Only the messages this pass marked have no callback left.
    if (dropping) std::erase_if(m_active, [](const std::shared_ptr<message_t>& m) { return !m->callback; });
}

} // namespace TS50
