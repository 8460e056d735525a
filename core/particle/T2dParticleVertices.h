#pragma once

#include "core/render/TVertex.h"

#include <cstdint>
#include <vector>

namespace TS50 {

// The vertex and index storage every 2D particle renderer fills, one quad per particle: it grows
// when a larger collection is drawn and goes when the last renderer does. Texture coordinates are
// written when it grows, never per frame. Indexed quads (4 vertices, drawn with the device's quad
// indices) and separate quads (6 vertices, no indices) each have storage of their own, since
// renderers of both kinds can live at once (each reads "brokenindexedverts" when it is made).
class T2dParticleVertices {
public:
    // The most quads one draw takes: 16-bit indices address them, and the renderer's batch holds them.
    static constexpr int kMaxQuads = 10922;

    static void AddUser();
    static void RemoveUser();

    // Room for `quads` quads (at most kMaxQuads) of 4 indexed vertices, or of 6 when `separate`.
    static void Reserve(int quads, bool separate);
    // The quads the storage of that layout holds.
    static int GetQuadCapacity(bool separate);
    static T2dVertex* GetVertices(bool separate);
};

} // namespace TS50
