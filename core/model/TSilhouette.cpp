/*
 * Finds where a mesh turns from facing the eye to facing away and lays a flat band along that line
 * on the screen. The constructor takes the matrices and viewport from the renderer; BuildEdges
 * then rates each vertex as facing or not, looks for triangles in which the rating changes sign,
 * and has AddQuad append six vertices for each. All instances share one scratch buffer, so a
 * returned span has to be used before the next BuildEdges.
 */
#include "core/model/TSilhouette.h"

#include "core/base/TRect.h"
#include "core/render/TRenderer.h"

#include <cmath>
#include <vector>

namespace TS50 {

namespace {

// The scratch storage: never shrunk, grown by half again over the need.
struct TSilhouetteScratch {
    std::vector<float> facing;
    std::vector<T2dVertex> edges;
    int edgeCount = 0;
};

TSilhouetteScratch& Scratch() {
    static TSilhouetteScratch scratch;
    return scratch;
}

TVec3 PositionOf(const TLitVertex& v) {
    return TVec3(v.x, v.y, v.z);
}

// One side of the silhouette or the other; a value that is not a number is on neither.
bool Crosses(float a, float b) {
    return (a >= 0 && b < 0) || (a < 0 && b >= 0);
}

} // namespace

TSilhouette::TSilhouette(float lineWidth, const TVec4& ink) : m_lineWidth(lineWidth), m_ink(ink) {
    if (TRenderer* renderer = TRenderer::PeekInstance()) {
        // Points are row vectors multiplied from the left, so the leftmost matrix applies first:
        // world, then view, then projection.
        m_worldView = renderer->CopyWorldMatrix() * renderer->CopyViewMatrix();
        m_transform = m_worldView * renderer->CopyProjectionMatrix();
        const TRect viewport = renderer->GetViewport();
        m_viewportWidth = static_cast<float>(viewport.right - viewport.left);
        m_viewportHeight = static_cast<float>(viewport.bottom - viewport.top);
    }
}

std::span<const T2dVertex> TSilhouette::BuildEdges(const TLitVertex* vertices, int vertexCount,
                                                   const uint16_t* indices, int indexCount) {
    TSilhouetteScratch& scratch = Scratch();
    scratch.edgeCount = 0;
    if (scratch.edges.empty()) scratch.edges.resize(50);
    const size_t count = vertexCount > 0 && vertices ? static_cast<size_t>(vertexCount) : 0;
    if (count > scratch.facing.size()) scratch.facing.assign(count * 3 / 2, 0.0f);
    if (count == 0) return {};

    // The eye in the mesh's own space; f < 0 where the surface faces it.
    const TVec3 eye = TransformPoint(TVec3(0, 0, 0), m_worldView.Inverse());
    std::vector<float>& facing = scratch.facing;
    for (size_t i = 0; i < count; ++i) {
        const TVec3 d = PositionOf(vertices[i]) - eye;
        const TVec3 normal(vertices[i].nx, vertices[i].ny, vertices[i].nz);
        // The sign tells the sides apart and the size places the crossing further down. A vertex
        // exactly at the eye gives 0 / 0, which Crosses puts on neither side.
        facing[i] = Dot(d, normal) / d.Length();
    }

    const size_t corners = indices ? (indexCount > 0 ? static_cast<size_t>(indexCount) : 0) : count;
    for (size_t t = 0; t + 3 <= corners; t += 3) {
        size_t corner[3];
        bool inside = true;
        for (size_t k = 0; k < 3; ++k) {
            corner[k] = indices ? indices[t + k] : t + k;
            inside &= corner[k] < count;
        }
        if (!inside) continue;
        TVec3 crossing[2];
        int crossings = 0;
        for (size_t k = 0; k < 3 && crossings <= 2; ++k) {
            const size_t a = corner[k];
            const size_t b = corner[(k + 1) % 3];
            if (!Crosses(facing[a], facing[b])) continue;
            const float fa = std::fabs(facing[a]);
            const float fb = std::fabs(facing[b]);
            const float sum = fa + fb;
            // Linear interpolation to the point where the facing value is zero. Values 1 at a and
            // -3 at b give weights 0.75 and 0.25, so the point lies nearer a. The sum cannot be
            // zero, as Crosses needs one value below zero.
            const TVec3 point = PositionOf(vertices[a]) * (fb / sum) + PositionOf(vertices[b]) * (fa / sum);
            if (crossings < 2) crossing[crossings] = point;
            ++crossings;
        }
        // Around a triangle the sign changes either not at all or on two sides; a single crossing
        // can only come from a corner whose value is not a number, and is dropped.
        if (crossings == 2) AddQuad(crossing[0], crossing[1]);
    }
    return std::span<const T2dVertex>(scratch.edges.data(), static_cast<size_t>(scratch.edgeCount));
}

// Divides by w, then maps -1 .. 1 to pixels with y turned downwards: in an 800 by 600 viewport (0,
// 0) becomes (400, 300) and (-1, 1) becomes (0, 0).
TVec3 TSilhouette::ToViewport(const TVec3& point) const {
    TVec4 p = TVec4(point, 1.0f) * m_transform;
    const float w = p.w;
    p.x /= w, p.y /= w, p.z /= w;
    return TVec3((p.x + 1) / 2 * m_viewportWidth, (1 - p.y) / 2 * m_viewportHeight, p.z);
}

void TSilhouette::AddQuad(const TVec3& from, const TVec3& to) {
    TSilhouetteScratch& scratch = Scratch();
    const size_t end = static_cast<size_t>(scratch.edgeCount) + 6;
    // From the initial 50 vertices, the ninth band (end = 54) grows the buffer to 81. Resizing may
    // move the storage, so the write pointer is taken only afterwards.
    if (end >= scratch.edges.size()) scratch.edges.resize(end * 3 / 2);

    const TVec3 p = ToViewport(from);
    const TVec3 q = ToViewport(to);
    TVec3 along(q.x - p.x, q.y - p.y, 0);
    along.Normalize();
    // At right angles to the edge on screen, half the width to each side: an edge from (10, 10) to
    // (20, 10) with width 3 covers y from 8.5 to 11.5. With z at 0, each end keeps its own depth.
    const TVec3 offset = TVec3(-along.y, along.x, 0) * (m_lineWidth / 2);
    const TVec3 band[6] = {p - offset, p + offset, q + offset, q + offset, q - offset, p - offset};
    T2dVertex* out = scratch.edges.data() + scratch.edgeCount;
    for (const TVec3& v : band)
        *out++ = T2dVertex{v.x, v.y, v.z, m_ink.argb, 0.0f, 0.0f};
    scratch.edgeCount += 6;
}

} // namespace TS50
