#pragma once

#include "core/base/TMat4.h"
#include "core/base/str.h"
#include "core/model/TModel.h"

#include <memory>

namespace TsProtoBuf {
class Model;
}

namespace TS50 {

// A model's own list of mesh entries and its transform (stored and saved; drawing does not apply
// it). Each entry is drawn with its effect under the world matrix given to Draw.
class TModelImpl : public TModel {
public:
    // Copies the entries in order, and the transform.
    TModelImpl(const str& name, const TMeshDataList& list, const TMat4& transform);

    static const void* ClassId();

    const char* GetClassName() const override { return "TModelImpl"; }
    bool IsA(TClassId id) const override { return id == &TModelImpl::ClassId || TModel::IsA(id); }
    bool IsKindOf(TClassId id) const override { return IsA(id); }
    bool DoLoad() override { return GetLoadState() == kLoaded; }

    TMat4 GetTransform() override;
    // Each entry's effect made current, then its mesh drawn; the instances are not used.
    void Draw(const TMeshDataList& list, const TAnimationInstances& instances, const TMat4& world) override;
    TMeshDataList& GetMeshDataList() override;
    TModelMeshData* FindMeshData(const str& name) override;
    // The name, the transform and one entry per mesh (its mesh's name, flag, bone name, effect).
    void SaveToMessage(TsProtoBuf::Model& message) override;

protected:
    // A model not loaded yet is loaded first.
    void LoadIfNotLoaded();

private:
    TMeshDataList m_list;
    TMat4 m_transform;
};

// The entries of a Model message whose meshes this container registered (base name, "<", name,
// ">"), each with the effect its message describes; entries naming no mesh are left out.
TModel::TMeshDataList BuildMeshDataList(const str& baseName, const TsProtoBuf::Model& message);

// The mesh (plain or skinned) registered under the container's key of that name, or empty.
std::shared_ptr<TMesh> FindContainedMesh(const str& baseName, const str& meshName);

// Models without a skeleton are not built: always empty.
std::shared_ptr<TModel> CreateStaticModelFromMessage(const str& baseName, const TsProtoBuf::Model& message);

} // namespace TS50
