#include "game/framework/KChildSnapshot.h"

#include <vector>

namespace TS50 {

namespace {
// Nested walks push above the walks that enclose them. Elements may move when the stack grows,
// but the objects they own stay where they are.
std::vector<std::shared_ptr<KEntityDisplay>>& Stack() {
    thread_local std::vector<std::shared_ptr<KEntityDisplay>> stack;
    return stack;
}
} // namespace

KChildSnapshot::KChildSnapshot(const KEntityDisplay::ChildMap& children)
    : m_base(Stack().size()), m_count(children.size()) {
    auto& stack = Stack();
    for (const auto& entry : children)
        stack.push_back(entry.second);
}

KChildSnapshot::~KChildSnapshot() {
    // One at a time, each released outside the vector's own operations: a child that dies here
    // may take others with it.
    auto& stack = Stack();
    while (stack.size() > m_base) {
        std::shared_ptr<KEntityDisplay> last = std::move(stack.back());
        stack.pop_back();
    }
}

KEntityDisplay* KChildSnapshot::At(size_t index) const {
    return Stack()[m_base + index].get();
}

} // namespace TS50
