/*
 * Builds indexed meshes from vertex and index arrays or from a Mesh message, draws them and writes
 * them back to a message. Both Create overloads check the indices before they construct anything,
 * then move the arrays in; the lit one goes on to fill zero normals. CreateMeshFromMessage decodes
 * the vertices into the layout the message names, hands them to the matching Create and registers
 * the result with the asset manager when there is one. The lit flag is fixed at construction and
 * decides which of the two vertex arrays is counted, drawn and saved.
 */
#include "core/model/TMeshImpl.h"

#include "core/asset/TAssetManager.h"
#include "core/base/TTraceLog.h"
#include "core/base/TVec3.h"
#include "core/model/MessageConversion.h"
#include "core/model/SubAssetKey.h"
#include "core/model/proto/mesh.pb.h"
#include "core/render/TGfxTypes.h"
#include "core/render/TRenderer.h"
#include "core/render/TVertexSet.h"

namespace TS50 {

namespace {

TVec3 Position(const TLitVertex& v) {
    return TVec3(v.x, v.y, v.z);
}

// Exactly (0, 0, 0) stands for "no normal"; a tiny but nonzero normal counts as set and is kept.
bool HasNormal(const TLitVertex& v) {
    return v.nx != 0.0f || v.ny != 0.0f || v.nz != 0.0f;
}

} // namespace

// The mesh counts as loaded from here on, although its vertices arrive only afterwards: the Create
// overloads move them in before they hand the mesh out.
TMeshImpl::TMeshImpl(const str& name, bool lit, std::vector<uint16_t> indices, int primitiveType)
    : TMesh(name), m_primitiveType(primitiveType), m_lit(lit), m_indices(std::move(indices)) {
    SetLoadState(kLoaded);
}

// With 4 vertices index 3 passes and index 4 is refused. An empty index list always fits, and
// without vertices any index at all is refused.
bool TMeshImpl::IndicesFit(const str& name, const std::vector<uint16_t>& indices, size_t count) {
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] < count) continue;
        TraceLog(
            str::Printf("TMeshImpl : Mesh %s refused: index %u at position %zu is beyond its %zu vertices",
                        name.CStr(), static_cast<unsigned>(indices[i]), i, count));
        return false;
    }
    return true;
}

std::shared_ptr<TMeshImpl> TMeshImpl::Create(const str& name, std::vector<TColorVertex> vertices,
                                             std::vector<uint16_t> indices, int primitiveType) {
    // Has to come before the moves below, while both arrays still hold their contents.
    if (!IndicesFit(name, indices, vertices.size())) return nullptr;
    // A plain new, because the constructor is private and std::make_shared could not reach it.
    std::shared_ptr<TMeshImpl> mesh(new TMeshImpl(name, false, std::move(indices), primitiveType));
    mesh->m_coloredVertices = std::move(vertices);
    return mesh;
}

std::shared_ptr<TMeshImpl> TMeshImpl::Create(const str& name, std::vector<TLitVertex> vertices,
                                             std::vector<uint16_t> indices, int primitiveType) {
    if (!IndicesFit(name, indices, vertices.size())) return nullptr;
    std::shared_ptr<TMeshImpl> mesh(new TMeshImpl(name, true, std::move(indices), primitiveType));
    mesh->m_litVertices = std::move(vertices);
    // Runs on the mesh's own copies, since the parameters have been moved from by now. The indices
    // are known to fit at this point.
    GenerateNormals(mesh->m_litVertices, mesh->m_indices, primitiveType);
    return mesh;
}

// Works in three passes: note which vertices already have a normal, add each triangle's face
// normal to its corners that have none, then normalise those sums. The sums build up in the
// vertices' own normal fields, so no second array of vectors is needed. Points and lines have no
// faces and leave the vertices as they are.
void TMeshImpl::GenerateNormals(std::span<TLitVertex> vertices, std::span<const uint16_t> indices,
                                int primitiveType) {
    if (primitiveType != Gfx::PT_TRIANGLELIST && primitiveType != Gfx::PT_TRIANGLESTRIP &&
        primitiveType != Gfx::PT_TRIANGLEFAN)
        return;
    // Recorded before any sum is made: after the first face a missing normal is no longer zero,
    // and testing the vertex again would shut out the remaining faces.
    std::vector<bool> hadNormal(vertices.size());
    bool anyMissing = false;
    for (size_t i = 0; i < vertices.size(); ++i) {
        hadNormal[i] = HasNormal(vertices[i]);
        anyMissing |= !hadNormal[i];
    }
    if (!anyMissing) return;

    const size_t count = indices.size();
    const size_t step = primitiveType == Gfx::PT_TRIANGLELIST ? 3 : 1;
    // Written as k + 2 < count because count - 2 would wrap around for fewer than two indices. Six
    // indices give two triangles in a list (k = 0 and 3) and four in a strip or fan (k = 0 to 3).
    for (size_t k = 0; k + 2 < count; k += step) {
        // Every triangle of a fan shares the first index: indices 7, 8, 9, 10 give (7, 8, 9) and
        // (7, 9, 10).
        const size_t a = primitiveType == Gfx::PT_TRIANGLEFAN ? indices[0] : indices[k];
        const size_t b = indices[k + 1];
        const size_t c = indices[k + 2];
        // Create has already ruled this out for its meshes, but the method is public and takes any
        // spans.
        if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
        // Unnormalised, so that larger faces weigh more.
        const TVec3 pa = Position(vertices[a]);
        // The corners (0, 0, 0), (1, 0, 0), (0, 1, 0) give (0, 0, 1); with the last two at
        // distance 2 the result is (0, 0, 4), four times the weight for four times the area.
        const TVec3 face = Cross(Position(vertices[b]) - pa, Position(vertices[c]) - pa);
        for (const size_t corner : {a, b, c}) {
            if (hadNormal[corner]) continue;
            vertices[corner].nx += face.x;
            vertices[corner].ny += face.y;
            vertices[corner].nz += face.z;
        }
    }
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (hadNormal[i]) continue;
        TVec3 n(vertices[i].nx, vertices[i].ny, vertices[i].nz);
        n.Normalize();
        vertices[i].nx = n.x, vertices[i].ny = n.y, vertices[i].nz = n.z;
    }
}

int TMeshImpl::GetVertexCount() const {
    return static_cast<int>(m_lit ? m_litVertices.size() : m_coloredVertices.size());
}

void TMeshImpl::Draw() {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer || m_indices.empty()) return;
    // The pointer type picks the TVertexSet constructor, and that tells the renderer which layout
    // it is given.
    const TVertexSet vertices = m_lit ? TVertexSet(m_litVertices.data(), GetVertexCount())
                                      : TVertexSet(m_coloredVertices.data(), GetVertexCount());
    renderer->DrawIndexedVertices(static_cast<uint32_t>(m_primitiveType), vertices, m_indices.data(),
                                  GetIndexCount());
}

// Lit vertices are written with a normal and no colour, coloured ones with a colour and no normal;
// the vertex type set at the end tells the reader which of the two to expect. Generated normals
// are saved like given ones, so they count as set when the mesh is read back.
void TMeshImpl::SaveToMessage(TsProtoBuf::Mesh& message) const {
    message.set_name(GetName().CStr());
    message.set_primitive_type(static_cast<TsProtoBuf::PrimitiveType>(PrimitiveToMessage(m_primitiveType)));
    for (const uint16_t index : m_indices)
        message.add_indices(index);
    if (m_lit) {
        for (const TLitVertex& v : m_litVertices) {
            TsProtoBuf::Vertex* out = message.add_vertices();
            ToMessage(TVec3(v.x, v.y, v.z), *out->mutable_position());
            ToMessage(TVec3(v.nx, v.ny, v.nz), *out->mutable_normal());
            ToMessage(TVec2(v.u, v.v), *out->mutable_tex_coord());
        }
    } else {
        for (const TColorVertex& v : m_coloredVertices) {
            TsProtoBuf::Vertex* out = message.add_vertices();
            ToMessage(TVec3(v.x, v.y, v.z), *out->mutable_position());
            PackedToColor(TColor(v.color), *out->mutable_color());
            ToMessage(TVec2(v.u, v.v), *out->mutable_tex_coord());
        }
    }
    message.set_vertex_type(m_lit ? TsProtoBuf::VERTEX_LIT : TsProtoBuf::VERTEX_COLORED);
}

std::shared_ptr<TMesh> CreateMeshFromMessage(const str& baseName, const TsProtoBuf::Mesh& message) {
    const str name(message.name().c_str());
    // A message without vertices gives no mesh and, unlike the other refusals, no log line.
    if (message.vertices_size() == 0) return nullptr;
    const int primitiveType = PrimitiveFromMessage(message.primitive_type());
    std::vector<uint16_t> indices;
    indices.reserve(static_cast<size_t>(message.indices_size()));
    for (const uint32_t index : message.indices())
        indices.push_back(static_cast<uint16_t>(index));

    std::shared_ptr<TMeshImpl> mesh;
    switch (message.vertex_type()) {
    case TsProtoBuf::VERTEX_LIT: {
        std::vector<TLitVertex> vertices(static_cast<size_t>(message.vertices_size()), TLitVertex{});
        for (size_t i = 0; i < vertices.size(); ++i) {
            const TsProtoBuf::Vertex& in = message.vertices(static_cast<int>(i));
            const TVec3 position = FromMessage(in.position());
            const TVec3 normal = FromMessage(in.normal());
            const TVec2 uv = FromMessage(in.tex_coord());
            vertices[i] =
                TLitVertex{position.x, position.y, position.z, normal.x, normal.y, normal.z, uv.x, uv.y};
        }
        // Normals that came out of the message as (0, 0, 0) are filled in by this call.
        mesh = TMeshImpl::Create(name, std::move(vertices), std::move(indices), primitiveType);
        break;
    }
    case TsProtoBuf::VERTEX_COLORED: {
        std::vector<TColorVertex> vertices(static_cast<size_t>(message.vertices_size()), TColorVertex{});
        for (size_t i = 0; i < vertices.size(); ++i) {
            const TsProtoBuf::Vertex& in = message.vertices(static_cast<int>(i));
            const TVec3 position = FromMessage(in.position());
            const TVec2 uv = FromMessage(in.tex_coord());
            vertices[i] =
                TColorVertex{position.x, position.y, position.z, ColorToPacked(in.color()).argb, uv.x, uv.y};
        }
        mesh = TMeshImpl::Create(name, std::move(vertices), std::move(indices), primitiveType);
        break;
    }
    default:
        TraceLog(str::Printf("TMeshImpl : Attempt to create a mesh with unknown vertex type %d",
                             static_cast<int>(message.vertex_type())));
        return nullptr;
    }
    if (!mesh) return nullptr;
    // Only a mesh that passed the index check gets here, so a refused one cannot be found later.
    // FindContainedMesh builds the same key from the container's and the mesh's name. Without an
    // asset manager the mesh is still returned, just not registered.
    if (TAssetManager* assets = PeekAssetManager())
        assets->RegisterAsset(MakeSubAssetKey(baseName, name), mesh, false);
    return mesh;
}

} // namespace TS50
