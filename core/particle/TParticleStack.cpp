/*
 * Resets the value stack before a pass, cuts it back to a given height and looks up member
 * functions by index.
 */
#include "core/particle/TParticleStack.h"

#include <cstring>

namespace TS50 {

void TParticleStack::Prepare(const std::vector<TParticleFunction*>* members) {
    std::memset(m_sizes, 0, sizeof m_sizes);
    std::memset(m_offsets, 0, sizeof m_offsets);
    m_members = members;
    BeginRun();
}

void TParticleStack::DropTo(int top) {
    // Never raises the depth: from depth 5, a top of 3 leaves 3, 9 leaves 5 and -1 leaves 0.
    if (top < m_depth) m_depth = top < 0 ? 0 : top;
    m_top = m_depth;
    m_argCount = 0;
}

void TParticleStack::MoveFloats(float* to, const float* from, int n) {
    std::memmove(to, from, static_cast<size_t>(n) * sizeof(float));
}

TParticleFunction* TParticleStack::Member(int index) const {
    if (!m_members || index < 0 || index >= static_cast<int>(m_members->size())) return nullptr;
    return (*m_members)[index];
}

} // namespace TS50
