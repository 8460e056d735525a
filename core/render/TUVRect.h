#pragma once

namespace TS50 {

// A rectangle in texture coordinates of the surface that owns the pixels: offset and extent.
struct TUVRect {
    float u = 0.0f;
    float v = 0.0f;
    float du = 1.0f;
    float dv = 1.0f;
};

} // namespace TS50
