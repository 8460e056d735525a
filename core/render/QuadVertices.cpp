/*
 * Builds the four vertices of a textured quad. Both builders pack the colour once and hand their
 * positions to the same fill routine; they differ in whether the corners are transformed first.
 */
#include "core/render/QuadVertices.h"

#include <cstring>

namespace TS50 {

namespace {

// value x 255 truncated toward zero, kept inside int range so that the conversion is defined.
int Scaled(float value) {
    const float scaled = value * 255.0f;
    if (!(scaled == scaled)) return 0; // NaN
    // 2147483520 is the largest float below 2^31; converting anything larger to int would be
    // undefined.
    if (scaled >= 2147483520.0f) return 2147483520;
    if (scaled <= -2147483520.0f) return -2147483520;
    return static_cast<int>(scaled);
}

void FillQuad(T2dVertex out[4], const TVec2 positions[4], const TVec4& uv, uint32_t color) {
    // Zeroes whatever vertex fields the loop does not set.
    std::memset(out, 0, sizeof(T2dVertex) * 4);
    const float us[4] = {uv.x, uv.z, uv.z, uv.x};
    const float vs[4] = {uv.y, uv.y, uv.w, uv.w};
    for (int i = 0; i < 4; ++i) {
        out[i].x = positions[i].x;
        out[i].y = positions[i].y;
        out[i].z = 0.1f;
        out[i].color = color;
        out[i].u = us[i];
        out[i].v = vs[i];
    }
}

} // namespace

uint32_t PackVertexColor(float alpha, float red, float green, float blue) {
    int a = Scaled(alpha);
    // Only alpha is clamped. The colours keep their low byte and so wrap: red 1.5 scales to 382
    // and is stored as 126.
    a = a < 0 ? 0 : (a > 255 ? 255 : a);
    const uint32_t r = static_cast<uint32_t>(Scaled(red)) & 0xFFu;
    const uint32_t g = static_cast<uint32_t>(Scaled(green)) & 0xFFu;
    const uint32_t b = static_cast<uint32_t>(Scaled(blue)) & 0xFFu;
    return static_cast<uint32_t>(a) << 24 | r << 16 | g << 8 | b;
}

void BuildQuadVertices(const TVec2& offset, T2dVertex out[4], TVec2 corners[4], const TVec4& uv,
                       const TMat3& transform, float alpha, float red, float green, float blue) {
    TVec2 positions[4];
    for (int i = 0; i < 4; ++i) {
        // The corners are input and output, so passing the same array again applies the matrix a
        // second time. The offset goes into the vertices only.
        corners[i] = TransformPoint(corners[i], transform);
        positions[i] = TVec2(corners[i].x + offset.x, corners[i].y + offset.y);
    }
    FillQuad(out, positions, uv, PackVertexColor(alpha, red, green, blue));
}

void BuildQuadVerticesColored(T2dVertex out[4], const TVec2 positions[4], const TVec4& uv, float alpha,
                              const TVec3& color) {
    FillQuad(out, positions, uv, PackVertexColor(alpha, color.x, color.y, color.z));
}

} // namespace TS50
