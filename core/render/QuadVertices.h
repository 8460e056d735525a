#pragma once

#include "core/base/TMat3.h"
#include "core/base/TVec2.h"
#include "core/base/TVec3.h"
#include "core/base/TVec4.h"
#include "core/render/TVertex.h"

#include <cstdint>

namespace TS50 {

// Builders of one textured quad as four 2D vertices (a triangle fan). Vertex i gets the texture
// coordinates (u0, v0), (u1, v0), (u1, v1), (u0, v1) from uv = (u0, v0, u1, v1); z is 0.1.

// Each corner is transformed by the matrix and stored back into corners; a vertex sits at its
// transformed corner plus the offset.
void BuildQuadVertices(const TVec2& offset, T2dVertex out[4], TVec2 corners[4], const TVec4& uv,
                       const TMat3& transform, float alpha, float red, float green, float blue);

// The positions are used as they are.
void BuildQuadVerticesColored(T2dVertex out[4], const TVec2 positions[4], const TVec4& uv, float alpha,
                              const TVec3& color);

// The packed vertex colour: red, green and blue times 255 truncated to a byte each, alpha times 255
// truncated and clamped to 0..255.
uint32_t PackVertexColor(float alpha, float red, float green, float blue);

} // namespace TS50
