#include "core/base/TVec2.h"

#include <cmath>

namespace TS50 {

// Products are formed in double precision and stored as floats.
float Dot(const TVec2& a, const TVec2& b) {
    return static_cast<float>(static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y);
}

float TVec2::LengthSq() const {
    return Dot(*this, *this);
}

float TVec2::Length() const {
    return std::sqrt(LengthSq());
}

void TVec2::Normalize() {
    const float length = Length();
    if (length != 0) *this /= length;
}

} // namespace TS50
