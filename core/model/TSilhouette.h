#pragma once

#include "core/base/TColor.h"
#include "core/base/TMat4.h"
#include "core/base/TVec3.h"
#include "core/base/TVec4.h"
#include "core/render/TVertex.h"

#include <cstdint>
#include <span>

namespace TS50 {

// Finds the silhouette edges of a triangle mesh with vertex normals, seen from the renderer's current
// camera, and turns each into a screen-space band: two triangles of coloured vertices in viewport
// pixels, of the line width, at the depth of the edge. The buffer the bands are written to is
// process-wide scratch storage of the drawing thread, reused by the next silhouette.
class TSilhouette {
public:
    // Takes world x view x projection and the viewport from the renderer as they are now.
    TSilhouette(float lineWidth, const TVec4& ink);
    virtual ~TSilhouette() = default;

    // The bands (six vertices each) of the edges of a triangle list: consecutive vertex triples
    // without indices, index triples with them. A triangle with a corner beyond the vertices, and a
    // last partial triangle, are passed over. The span lives until the next call.
    std::span<const T2dVertex> BuildEdges(const TLitVertex* vertices, int vertexCount,
                                          const uint16_t* indices, int indexCount);

    const TMat4& GetTransform() const { return m_transform; }

private:
    void AddQuad(const TVec3& from, const TVec3& to);
    TVec3 ToViewport(const TVec3& point) const;

    float m_lineWidth;
    TMat4 m_transform;
    TColor m_ink;
    float m_viewportWidth = 0;
    float m_viewportHeight = 0;
    TMat4 m_worldView;
};

} // namespace TS50
