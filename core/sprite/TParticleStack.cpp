/*
 * Stores a program's values as float runs packed end to end, with a size and a start offset for
 * each. TakeArguments marks the uppermost values as arguments, and the next Push writes over them,
 * so a result takes its arguments' place.
 */
#include "core/sprite/TParticleStack.h"

#include <cstring>

namespace TS50 {

void TParticleStack::Prepare(const std::vector<TParticleFunction*>* members) {
    std::memset(m_sizes, 0, sizeof m_sizes);
    std::memset(m_offsets, 0, sizeof m_offsets);
    m_members = members;
    BeginRun();
}

// With a depth of 3 and n = 2, m_top becomes 1; m_depth stays 3 until a Push writes slot 1 and
// sets it to 2.
bool TParticleStack::TakeArguments(int n) {
    if (n < 0 || m_depth < n) return false;
    m_top = m_depth - n;
    m_argCount = n;
    return true;
}

void TParticleStack::DropTo(int top) {
    if (top < m_depth) m_depth = top < 0 ? 0 : top;
    m_top = m_depth;
    m_argCount = 0;
}

bool TParticleStack::Push(const float* values, int n) {
    // A size is kept in one byte, hence the limit of 255. A refused push changes nothing.
    if (n < 0 || n > 255 || m_top >= kMaxValues || m_offsets[m_top] + n > kMaxFloats) return false;
    const int at = m_offsets[m_top];
    // The values may be the arguments being replaced.
    std::memmove(&m_values[at], values, static_cast<size_t>(n) * sizeof(float));
    m_sizes[m_top] = static_cast<uint8_t>(n);
    m_offsets[m_top + 1] = static_cast<uint16_t>(at + n);
    ++m_top;
    m_depth = m_top;
    m_argCount = 0;
    return true;
}

TParticleFunction* TParticleStack::Member(int index) const {
    if (!m_members || index < 0 || index >= static_cast<int>(m_members->size())) return nullptr;
    return (*m_members)[index];
}

} // namespace TS50
