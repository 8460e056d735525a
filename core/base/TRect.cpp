#include "core/base/TRect.h"

#include <algorithm>

namespace TS50 {

TRect TRect::Union(const TRect& a, const TRect& b) {
    return TRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom));
}

TRect TRect::Intersect(const TRect& a, const TRect& b) {
    return TRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom));
}

} // namespace TS50
