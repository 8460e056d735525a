#pragma once

#include "core/base/str.h"
#include "core/model/TMesh.h"
#include "core/render/TVertex.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace TsProtoBuf {
class Mesh;
}

namespace TS50 {

// A plain mesh: its vertices in one layout, 16-bit indices into them and a primitive type (the
// renderer's numbering: 1 point list ... 4 triangle list, 5 strip, 6 fan). Complete when made
// (load state 1) and unchanged afterwards. Every index is below the vertex count: a mesh that
// would break that is not made.
class TMeshImpl : public TMesh {
public:
    // The mesh, or empty with a trace-log line when an index is not below the vertex count.
    static std::shared_ptr<TMeshImpl> Create(const str& name, std::vector<TColorVertex> vertices,
                                             std::vector<uint16_t> indices, int primitiveType);
    // The same for lit vertices; the normals that are (0, 0, 0) are then generated.
    static std::shared_ptr<TMeshImpl> Create(const str& name, std::vector<TLitVertex> vertices,
                                             std::vector<uint16_t> indices, int primitiveType);

    // Fills the missing normals (exactly zero) of triangle lists, strips and fans with the
    // normalised sum of the unnormalised face normals around each vertex; normals that were set
    // stay. Triangles with a corner outside the vertices are passed over.
    static void GenerateNormals(std::span<TLitVertex> vertices, std::span<const uint16_t> indices,
                                int primitiveType);

    bool DoLoad() override { return GetLoadState() == kLoaded; }
    // Draws every index with the current world matrix and effect; nothing without indices.
    void Draw() override;
    const uint16_t* GetIndices() const override { return m_indices.empty() ? nullptr : m_indices.data(); }
    int GetIndexCount() const override { return static_cast<int>(m_indices.size()); }
    const TLitVertex* GetLitVertices() const override { return m_lit ? m_litVertices.data() : nullptr; }
    const TColorVertex* GetColoredVertices() const override {
        return m_lit ? nullptr : m_coloredVertices.data();
    }
    int GetVertexCount() const override;
    void SaveToMessage(TsProtoBuf::Mesh& message) const override;

    int GetPrimitiveType() const { return m_primitiveType; }

private:
    TMeshImpl(const str& name, bool lit, std::vector<uint16_t> indices, int primitiveType);

    // Whether every index is below count; logs the first one that is not.
    static bool IndicesFit(const str& name, const std::vector<uint16_t>& indices, size_t count);

    int m_primitiveType;
    bool m_lit;
    std::vector<TLitVertex> m_litVertices;
    std::vector<TColorVertex> m_coloredVertices;
    std::vector<uint16_t> m_indices;
};

// The mesh a Mesh message describes, registered under its sub-asset key below baseName; empty
// when the message has no vertices, an unknown vertex type (logged) or an index beyond its
// vertices (logged). Indices keep their low 16 bits.
std::shared_ptr<TMesh> CreateMeshFromMessage(const str& baseName, const TsProtoBuf::Mesh& message);

} // namespace TS50
