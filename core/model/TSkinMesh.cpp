/*
 * Deforms a mesh's vertices by a skeleton's bones and draws the result. Each palette entry pairs a
 * fixed bind matrix with the matrices worked out for the current pose. ApplySkeleton refreshes the
 * palette, then recomputes the vertex copy from the untouched source, and Draw uses that copy as
 * soon as it exists. The mapping from bone names to skeleton indices is cached by skeleton name. A
 * skin read from a message is checked before its mesh is built, and again by Create against the
 * mesh as built.
 */
#include "core/model/TSkinMesh.h"

#include "core/asset/TAssetManager.h"
#include "core/base/TTraceLog.h"
#include "core/base/TVec3.h"
#include "core/model/MessageConversion.h"
#include "core/model/SubAssetKey.h"
#include "core/model/TMeshImpl.h"
#include "core/model/TSkeleton.h"
#include "core/model/proto/skin.pb.h"
#include "core/render/TRenderer.h"
#include "core/render/TVertexSet.h"

namespace TS50 {

namespace {

// The first influence with a bone index the palette does not have, or -1.
int FindStrayInfluence(const std::vector<TSkinVertex>& vertices, size_t bones, size_t& vertex) {
    // On success the vertex and the returned slot locate the bad influence; when none is found,
    // the vertex ends up equal to the vertex count. A zero weight ends a vertex's list here as it
    // does when skinning, so an index behind it is neither checked nor used. With three bones,
    // index 2 passes and index 3 is stray.
    for (vertex = 0; vertex < vertices.size(); ++vertex) {
        const TSkinVertex& v = vertices[vertex];
        for (int i = 0; i < TSkinVertex::kInfluences && v.weights[i] != 0; ++i)
            if (v.indices[i] != TSkinVertex::kNoBone && v.indices[i] >= bones) return i;
    }
    return -1;
}

} // namespace

// The function's own address serves as the class identity, which is unique without any table of
// ids.
const void* TSkinMesh::ClassId() {
    return reinterpret_cast<const void*>(&TSkinMesh::ClassId);
}

std::shared_ptr<TSkinMesh> TSkinMesh::Create(const str& name, const std::shared_ptr<TMeshImpl>& source,
                                             std::vector<TSkinVertex> skinVertices,
                                             const std::vector<TMat4>& bindMatrices,
                                             std::vector<str> boneNames) {
    const char* why = nullptr;
    size_t vertex = 0;
    // The missing source has to be tested first, because the next test calls it. The chain stops
    // at the first reason, so only that one is logged.
    if (!source)
        why = "it has no mesh";
    else if (skinVertices.size() != static_cast<size_t>(source->GetVertexCount()))
        why = "its influences do not match its mesh's vertices one for one";
    else if (bindMatrices.size() != boneNames.size())
        why = "it has not one bind matrix per bone name";
    else if (FindStrayInfluence(skinVertices, boneNames.size(), vertex) >= 0)
        why = "an influence names a bone beyond its bone names";
    if (why) {
        TraceLog(str::Printf("TSkinMesh : Skin %s refused: %s", name.CStr(), why));
        return nullptr;
    }
    return std::shared_ptr<TSkinMesh>(
        new TSkinMesh(name, source, std::move(skinVertices), bindMatrices, std::move(boneNames)));
}

TSkinMesh::TSkinMesh(const str& name, const std::shared_ptr<TMeshImpl>& source,
                     std::vector<TSkinVertex> skinVertices, const std::vector<TMat4>& bindMatrices,
                     std::vector<str> boneNames)
    : TMesh(name), m_source(source), m_skinVertices(std::move(skinVertices)),
      m_boneNames(std::move(boneNames)) {
    // Only the bind matrices are filled in here; the skin and normal matrices are not computed
    // until a skeleton is applied.
    m_palette.resize(bindMatrices.size());
    for (size_t i = 0; i < bindMatrices.size(); ++i)
        m_palette[i].bind = bindMatrices[i];
    SetLoadState(kLoaded);
}

const uint16_t* TSkinMesh::GetIndices() const {
    return m_source->GetIndices();
}

int TSkinMesh::GetIndexCount() const {
    return m_source->GetIndexCount();
}

int TSkinMesh::GetVertexCount() const {
    return m_source->GetVertexCount();
}

// Null when the source has no lit vertices. Asking also creates the copy, so later draws go
// through it; until a skeleton is applied, it holds the source's own vertices.
const TLitVertex* TSkinMesh::GetLitVertices() const {
    EnsureSkinnedBuffers();
    return m_skinnedLit.empty() ? nullptr : m_skinnedLit.data();
}

const TColorVertex* TSkinMesh::GetColoredVertices() const {
    EnsureSkinnedBuffers();
    return m_skinnedColored.empty() ? nullptr : m_skinnedColored.data();
}

// Copies whole vertices once, in one layout only, lit before coloured. Skinning later rewrites
// just positions and normals, so the remaining fields keep the values copied here.
void TSkinMesh::EnsureSkinnedBuffers() const {
    if (m_skinned) return;
    const size_t count = static_cast<size_t>(m_source->GetVertexCount());
    if (const TLitVertex* lit = m_source->GetLitVertices())
        m_skinnedLit.assign(lit, lit + count);
    else if (const TColorVertex* colored = m_source->GetColoredVertices())
        m_skinnedColored.assign(colored, colored + count);
    m_skinned = true;
}

void TSkinMesh::UpdatePalette(const TSkeleton& skeleton) {
    // Names are resolved once per skeleton name, which keeps the string lookups and the
    // missing-bone log lines out of later draws. Skeletons that share a name are expected to list
    // their joints in the same order.
    auto cached = m_boneIndexCache.find(skeleton.GetName());
    if (cached == m_boneIndexCache.end()) {
        std::vector<unsigned> slots(m_boneNames.size(), kMissingBone);
        for (size_t i = 0; i < m_boneNames.size(); ++i) {
            const int bone = skeleton.FindJoint(m_boneNames[i]);
            if (bone >= 0) {
                slots[i] = static_cast<unsigned>(bone);
                continue;
            }
            TraceLog(str::Printf("TSkinMesh : Skin %s: skeleton %s has no bone %s; it keeps its bind pose",
                                 GetName().CStr(), skeleton.GetName().CStr(), m_boneNames[i].CStr()));
        }
        cached = m_boneIndexCache.emplace(skeleton.GetName(), std::move(slots)).first;
    }
    const std::vector<TBone>& bones = skeleton.GetBones();
    for (size_t i = 0; i < m_palette.size(); ++i) {
        TSkinPaletteEntry& entry = m_palette[i];
        const unsigned bone = cached->second[i];
        // A skeleton of the cached name may have fewer bones than the one the slots were made for.
        if (bone >= bones.size()) {
            entry.skin = TMat4();
            entry.normal = TMat4();
            continue;
        }
        // The bind matrix applies first and takes a vertex from the mesh's space into the bone's;
        // the world matrix then carries it to where the bone is now.
        entry.skin = bones[bone].GetWorldTransform() * entry.bind;
        // The inverse transpose keeps normals perpendicular to a surface under uneven scale: a
        // scale of (2, 1, 1) becomes (0.5, 1, 1) for normals. Transposing also moves the inverse's
        // translation out of the last column, so normals are not shifted.
        entry.normal = entry.skin.Inverse().Transpose();
    }
}

bool TSkinMesh::Skin(const TSkinVertex& influences, const TVec3& position, TVec3& skinned) const {
    TVec3 sum;
    bool any = false;
    for (int i = 0; i < TSkinVertex::kInfluences && influences.weights[i] != 0; ++i) {
        // Create lets kNoBone through, so such an influence has to be skipped here before the
        // palette is indexed.
        if (influences.indices[i] >= m_palette.size()) continue;
        sum += TransformPoint(m_palette[influences.indices[i]].skin, position) * influences.weights[i];
        any = true;
    }
    if (any) skinned = sum;
    return any;
}

bool TSkinMesh::SkinNormal(const TSkinVertex& influences, const TVec3& normal, TVec3& skinned) const {
    TVec3 sum;
    bool any = false;
    for (int i = 0; i < TSkinVertex::kInfluences && influences.weights[i] != 0; ++i) {
        if (influences.indices[i] >= m_palette.size()) continue;
        TVec3 n = TransformPoint(m_palette[influences.indices[i]].normal, normal);
        // Brought to unit length before weighting, so that a bone's scale does not change its
        // share in the blend.
        n.Normalize();
        sum += n * influences.weights[i];
        any = true;
    }
    if (!any) return false;
    // A blend of unit vectors can be shorter than 1: two at right angles, weighted 0.5 each, give
    // a length of about 0.71.
    sum.Normalize();
    skinned = sum;
    return true;
}

void TSkinMesh::ApplySkeleton(const TSkeleton& skeleton) {
    // The copy must exist before the loops write into it by index, and the palette must be current
    // before they read it.
    EnsureSkinnedBuffers();
    UpdatePalette(skeleton);
    const size_t count = static_cast<size_t>(m_source->GetVertexCount());
    if (const TLitVertex* source = m_source->GetLitVertices()) {
        for (size_t v = 0; v < count; ++v) {
            // Reads the source's vertex, not the copy's, so each pose starts from the bind pose
            // and deformations do not pile up from draw to draw.
            const TLitVertex& s = source[v];
            TLitVertex& r = m_skinnedLit[v];
            TVec3 position(s.x, s.y, s.z);
            TVec3 normal(s.nx, s.ny, s.nz);
            // A vertex without influences keeps its bind pose.
            Skin(m_skinVertices[v], position, position);
            SkinNormal(m_skinVertices[v], normal, normal);
            r.x = position.x, r.y = position.y, r.z = position.z;
            r.nx = normal.x, r.ny = normal.y, r.nz = normal.z;
        }
    } else if (const TColorVertex* source = m_source->GetColoredVertices()) {
        // Coloured vertices have only their positions skinned.
        for (size_t v = 0; v < count; ++v) {
            const TColorVertex& s = source[v];
            TColorVertex& r = m_skinnedColored[v];
            TVec3 position(s.x, s.y, s.z);
            Skin(m_skinVertices[v], position, position);
            r.x = position.x, r.y = position.y, r.z = position.z;
        }
    }
}

void TSkinMesh::Draw() {
    // Without a copy there is nothing deformed to show, so the source draws itself.
    if (!m_skinned) {
        m_source->Draw();
        return;
    }
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer || m_source->GetIndexCount() == 0) return;
    const int count = m_source->GetVertexCount();
    const TVertexSet vertices = m_skinnedLit.empty() ? TVertexSet(m_skinnedColored.data(), count)
                                                     : TVertexSet(m_skinnedLit.data(), count);
    // The source's indices fit the copy, since skinning keeps the number and order of the
    // vertices.
    renderer->DrawIndexedVertices(static_cast<uint32_t>(m_source->GetPrimitiveType()), vertices,
                                  m_source->GetIndices(), m_source->GetIndexCount());
}

void TSkinMesh::SaveToSkinMessage(TsProtoBuf::Skin& message) const {
    message.set_name(GetName().CStr());
    for (const TSkinVertex& v : m_skinVertices) {
        // A record is added even for a vertex without influences, because loading matches records
        // to vertices by position and refuses differing counts.
        TsProtoBuf::Skin_VertexSkinData* out = message.add_vertex_skin_data();
        for (int i = 0; i < TSkinVertex::kInfluences && v.weights[i] != 0; ++i) {
            // The default record's influence is no influence: it is written as none.
            if (v.indices[i] == TSkinVertex::kNoBone) continue;
            out->add_bone_indices(v.indices[i]);
            out->add_weights(v.weights[i]);
        }
    }
    m_source->SaveToMessage(*message.mutable_mesh());
    for (const str& name : m_boneNames)
        message.add_bone_names(name.CStr());
    for (const TSkinPaletteEntry& entry : m_palette)
        ToMessage(entry.bind, *message.add_bind_matrices());
}

std::shared_ptr<TMesh> CreateSkinMeshFromMessage(const str& baseName, const TsProtoBuf::Skin& message) {
    const str name(message.name().c_str());
    // Logs the reason and returns null, so each failed check can leave the function in one
    // statement.
    auto refuse = [&name](const str& why) {
        TraceLog(str::Printf("TSkinMesh : Skin %s refused: %s", name.CStr(), why.CStr()));
        return nullptr;
    };
    std::vector<TSkinVertex> vertices(static_cast<size_t>(message.vertex_skin_data_size()));
    for (size_t v = 0; v < vertices.size(); ++v) {
        const TsProtoBuf::Skin_VertexSkinData& in = message.vertex_skin_data(static_cast<int>(v));
        // Both counts are checked before the copy below, which writes into arrays of kInfluences
        // slots and reads one weight per index. Surplus weights are ignored.
        if (in.bone_indices_size() > TSkinVertex::kInfluences)
            return refuse(str::Printf("vertex %zu has %d influences, more than %d", v, in.bone_indices_size(),
                                      TSkinVertex::kInfluences));
        if (in.weights_size() < in.bone_indices_size())
            return refuse(str::Printf("vertex %zu has %d bone indices but %d weights", v,
                                      in.bone_indices_size(), in.weights_size()));
        for (int i = 0; i < in.bone_indices_size(); ++i) {
            vertices[v].indices[i] = static_cast<uint16_t>(in.bone_indices(i));
            vertices[v].weights[i] = in.weights(i);
        }
    }
    // Compared with the message's own vertex count, so a mismatch is found before the mesh is
    // built and registered.
    if (vertices.size() != static_cast<size_t>(message.mesh().vertices_size()))
        return refuse(str::Printf("it has %zu influence records for %d vertices", vertices.size(),
                                  message.mesh().vertices_size()));
    std::vector<str> boneNames;
    for (const std::string& bone : message.bone_names())
        boneNames.push_back(str(bone.c_str()));
    std::vector<TMat4> bindMatrices;
    for (const TsProtoBuf::Mat4& matrix : message.bind_matrices())
        bindMatrices.push_back(FromMessage(matrix));
    if (bindMatrices.size() != boneNames.size())
        return refuse(str::Printf("it has %zu bone names but %zu bind matrices", boneNames.size(),
                                  bindMatrices.size()));
    size_t vertex = 0;
    // Create makes this check too, but cannot say which influence is at fault; here the log line
    // names the vertex, the slot and the bone.
    const int influence = FindStrayInfluence(vertices, boneNames.size(), vertex);
    if (influence >= 0)
        return refuse(str::Printf("influence %d of vertex %zu names bone %u of %zu", influence, vertex,
                                  static_cast<unsigned>(vertices[vertex].indices[influence]),
                                  boneNames.size()));

    std::shared_ptr<TMeshImpl> source =
        std::dynamic_pointer_cast<TMeshImpl>(CreateMeshFromMessage(baseName, message.mesh()));
    if (!source) return refuse("its mesh builds nothing");
    std::shared_ptr<TSkinMesh> skin =
        TSkinMesh::Create(name, source, std::move(vertices), bindMatrices, std::move(boneNames));
    // Create has already logged its reason, so nothing is added here.
    if (!skin) return nullptr;
    // Without an asset manager the skin is still returned, just not registered.
    if (TAssetManager* assets = PeekAssetManager())
        assets->RegisterAsset(MakeSubAssetKey(baseName, name), skin, false);
    return skin;
}

} // namespace TS50
