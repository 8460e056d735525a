#pragma once

#include "core/asset/TAsset.h"
#include "core/base/str.h"
#include "core/render/TVertex.h"

#include <cstdint>
#include <memory>

namespace TsProtoBuf {
class Mesh;
}

namespace TS50 {

// A named, indexed vertex array in one of two layouts (lit or coloured), drawn through the
// renderer with whatever world matrix and effect are current. Plain and skinned meshes share it.
class TMesh : public TAsset {
public:
    explicit TMesh(const str& name) : m_name(name) {}

    static const void* ClassId();

    const char* GetClassName() const override { return "TMesh"; }
    // Its own tag and the asset's; otherwise what its sub-asset answers.
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override { return id == &TMesh::ClassId || TAsset::IsA(id); }
    // A mesh held inside this one; none here.
    virtual std::shared_ptr<TAsset> GetSubAsset() const { return nullptr; }

    virtual void Draw() = 0;
    // The first 16-bit index (null when there is none) and their count.
    virtual const uint16_t* GetIndices() const = 0;
    virtual int GetIndexCount() const = 0;
    // The vertices of the mesh's layout; null for the other layout.
    virtual const TLitVertex* GetLitVertices() const = 0;
    virtual const TColorVertex* GetColoredVertices() const = 0;
    virtual int GetVertexCount() const = 0;
    virtual void SaveToMessage(TsProtoBuf::Mesh& message) const {}

    // The mesh's own name (in a container: its name in the file, without the container's).
    const str& GetName() const { return m_name; }

private:
    str m_name;
};

} // namespace TS50
