#pragma once

#include <cstdint>

namespace TS50 {

// The four vertex layouts the renderer draws; a vertex set's kind selects one. All fields are 32-bit;
// colours are packed 0xAARRGGBB words.

// The kinds, by number (lit 3D, unlit 3D, 2D, pre-transformed text); kNoVertex is no kind yet.
enum VertexKind : int { kLitVertex = 0, kColorVertex = 1, k2dVertex = 2, kScreenVertex = 3, kNoVertex = 4 };

// Kind 0: lit 3D geometry (32 bytes).
struct TLitVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// Kind 1: unlit 3D geometry (24 bytes).
struct TColorVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

// Kind 2: 2D drawing, the same layout as kind 1 (24 bytes).
struct T2dVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

// Kind 3: pre-transformed screen-space vertices, used by text (28 bytes).
struct TScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

static_assert(sizeof(TLitVertex) == 32 && sizeof(TColorVertex) == 24 && sizeof(T2dVertex) == 24 &&
              sizeof(TScreenVertex) == 28);

} // namespace TS50
