#pragma once

#include "core/window/TWindowSpider.h"

#include <cstdint>

namespace TS50 {

// Keeps only the flag bits of a mask on every window it visits (and, when recursive, on their
// descendants).
class TWindowClearFlags : public TWindowSpider {
public:
    TWindowClearFlags(uint32_t mask, bool recursive) : m_mask(mask), m_recursive(recursive) {}
    bool Process(TWindow* window) override;

private:
    uint32_t m_mask;
    bool m_recursive;
};

} // namespace TS50
