#pragma once

#include "core/base/TMat4.h"
#include "core/base/str.h"
#include "core/model/TMesh.h"
#include "core/model/TSkinPaletteEntry.h"
#include "core/model/TSkinVertex.h"
#include "core/render/TVertex.h"

#include <map>
#include <memory>
#include <vector>

namespace TsProtoBuf {
class Skin;
}

namespace TS50 {

class TMeshImpl;
class TSkeleton;

// A mesh deformed by a skeleton on the processor: every vertex of its source mesh carries up to four
// bone influences, and each time a skeleton draws it the positions (and normals) are recomputed from
// the bones' current world matrices into a copy of the vertices of its own, which it then draws. It
// answers the mesh interface from its source where nothing is deformed. The skinned copy shows the
// pose of the skeleton that applied itself last. Main thread only.
class TSkinMesh : public TMesh {
public:
    // The skin, or empty with a trace-log line when it would read outside its data: no source, a skin
    // vertex count other than the source's vertex count, bind matrices and bone names of different
    // counts, or an influence (other than TSkinVertex::kNoBone) beyond the bone names.
    static std::shared_ptr<TSkinMesh> Create(const str& name, const std::shared_ptr<TMeshImpl>& source,
                                             std::vector<TSkinVertex> skinVertices,
                                             const std::vector<TMat4>& bindMatrices,
                                             std::vector<str> boneNames);

    static const void* ClassId();

    const char* GetClassName() const override { return "TSkinMesh"; }
    bool IsA(TClassId id) const override { return id == &TSkinMesh::ClassId || TMesh::IsA(id); }
    bool IsKindOf(TClassId id) const override { return IsA(id); }
    bool DoLoad() override { return GetLoadState() == kLoaded; }

    // The skinned copy when a skeleton made one, else the source mesh itself.
    void Draw() override;
    const uint16_t* GetIndices() const override;
    int GetIndexCount() const override;
    // The skinned copy (made from the source's vertices on first use).
    const TLitVertex* GetLitVertices() const override;
    const TColorVertex* GetColoredVertices() const override;
    int GetVertexCount() const override;

    // Skins every vertex by the skeleton's current pose. Bone names the skeleton lacks stay in their
    // bind pose (logged the first time a skeleton of that name is met).
    void ApplySkeleton(const TSkeleton& skeleton);
    // The name, every vertex's influences, the source mesh, the bone names and the bind matrices.
    void SaveToSkinMessage(TsProtoBuf::Skin& message) const;

    const std::shared_ptr<TMeshImpl>& GetSource() const { return m_source; }
    const std::vector<TSkinVertex>& GetSkinVertices() const { return m_skinVertices; }
    const std::vector<TSkinPaletteEntry>& GetPalette() const { return m_palette; }
    const std::vector<str>& GetBoneNames() const { return m_boneNames; }

private:
    // A palette slot whose bone the skeleton does not have.
    static constexpr unsigned kMissingBone = ~0u;

    TSkinMesh(const str& name, const std::shared_ptr<TMeshImpl>& source,
              std::vector<TSkinVertex> skinVertices, const std::vector<TMat4>& bindMatrices,
              std::vector<str> boneNames);

    void EnsureSkinnedBuffers() const;
    void UpdatePalette(const TSkeleton& skeleton);
    // The influences of a vertex applied to a position (and a normal); false when it has none.
    bool Skin(const TSkinVertex& influences, const TVec3& position, TVec3& skinned) const;
    bool SkinNormal(const TSkinVertex& influences, const TVec3& normal, TVec3& skinned) const;

    std::shared_ptr<TMeshImpl> m_source;
    std::vector<TSkinVertex> m_skinVertices;
    mutable std::vector<TLitVertex> m_skinnedLit;
    mutable std::vector<TColorVertex> m_skinnedColored;
    mutable bool m_skinned = false;
    std::vector<TSkinPaletteEntry> m_palette;
    std::map<str, std::vector<unsigned>> m_boneIndexCache;
    std::vector<str> m_boneNames;
};

// The skin of a Skin message, registered under its key below the base name (its mesh is built and
// registered under its own name first); empty, with a trace-log line, when an entry has more than four
// influences or fewer weights than indices, when the entries do not match the mesh's vertices, when
// the mesh builds nothing, or when TSkinMesh::Create refuses it.
std::shared_ptr<TMesh> CreateSkinMeshFromMessage(const str& baseName, const TsProtoBuf::Skin& message);

} // namespace TS50
