#pragma once

#include "core/asset/TAsset.h"
#include "core/base/THvLinkList.h"
#include "core/base/TMat4.h"
#include "core/base/str.h"

#include <memory>
#include <vector>

namespace TsProtoBuf {
class Model;
}

namespace TS50 {

class TAnimationInstance;
class TEffect;
class TMesh;

// A named model: a list of meshes drawn with their effects under one world matrix. What every
// model answers; the classes that draw models derive from it.
class TModel : public TAsset {
public:
    // One mesh of a model: the mesh, the node name of the bone it hangs from (empty: none), its
    // effect (may be empty) and a flag kept with it. Copies share the mesh and the effect.
    struct TModelMeshData {
        TModelMeshData() = default;
        // No bone, no effect, the flag set.
        explicit TModelMeshData(const std::shared_ptr<TMesh>& mesh) : mesh(mesh) {}

        std::shared_ptr<TMesh> mesh;
        str boneName;
        std::shared_ptr<TEffect> effect;
        bool flag = true;
    };
    using TMeshDataList = THvLinkList<TModelMeshData>;
    // The animations a draw poses the model with, each weighted by its instance.
    using TAnimationInstances = std::vector<std::shared_ptr<TAnimationInstance>>;

    explicit TModel(const str& name) : m_name(name) {}

    static const void* ClassId();

    const char* GetClassName() const override { return "TModel"; }
    // Its own tag and the asset's; otherwise what its sub-asset answers.
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override { return id == &TModel::ClassId || TAsset::IsA(id); }
    // A model held inside this one; none here.
    virtual std::shared_ptr<TAsset> GetSubAsset() const { return nullptr; }

    virtual TMat4 GetTransform() = 0;
    // Draws the entries of a list (the model's own, or any other) posed by the instances, under the
    // world matrix; the renderer's world matrix is as it was afterwards.
    virtual void Draw(const TMeshDataList& list, const TAnimationInstances& instances,
                      const TMat4& world) = 0;
    // The identity, whatever is asked.
    virtual TMat4 GetIdentityTransform(int, int) { return TMat4(); }
    virtual TMeshDataList& GetMeshDataList() = 0;
    // The first entry whose mesh's name is name, or null.
    virtual TModelMeshData* FindMeshData(const str& name) = 0;
    virtual void SaveToMessage(TsProtoBuf::Model& message) = 0;

    const str& GetName() const { return m_name; }

private:
    str m_name;
};

// Entries have no order of their own: sorting a list of them keeps the drawing order.
template <> struct THvListLess<TModel::TModelMeshData> {
    bool operator()(const TModel::TModelMeshData&, const TModel::TModelMeshData&) const { return false; }
};

} // namespace TS50
