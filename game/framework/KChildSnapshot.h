#pragma once

#include "game/framework/KEntityDisplay.h"

#include <cstddef>

namespace TS50 {

// The children of one node, copied for one walk of the tree. Every child stays alive until the
// walk ends, and a child that adds, moves or removes entities while it is called never disturbs
// the walk. The copies live on one reused stack per thread, so walks allocate nothing once the
// stack has grown.
class KChildSnapshot {
public:
    explicit KChildSnapshot(const KEntityDisplay::ChildMap& children);
    ~KChildSnapshot();

    KChildSnapshot(const KChildSnapshot&) = delete;
    KChildSnapshot& operator=(const KChildSnapshot&) = delete;

    size_t Size() const { return m_count; }
    // The child at an index in ascending layer order; alive until the snapshot ends.
    KEntityDisplay* At(size_t index) const;

private:
    size_t m_base;
    size_t m_count;
};

} // namespace TS50
