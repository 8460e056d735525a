/*
 * Keeps a model's mesh entries and transform, draws lists of entries and converts between entries
 * and Model messages. A message refers to meshes by name only: BuildMeshDataList resolves each
 * name through the asset manager, so a container's meshes have to be registered before its models
 * are built. Drawing goes through the shared renderer, whose world matrix is replaced for the
 * length of the call.
 */
#include "core/model/TModelImpl.h"

#include "core/asset/TAssetManager.h"
#include "core/model/MessageConversion.h"
#include "core/model/ModelEffects.h"
#include "core/model/SubAssetKey.h"
#include "core/model/TMesh.h"
#include "core/model/proto/model.pb.h"
#include "core/render/TEffect.h"
#include "core/render/TRenderer.h"

namespace TS50 {

const void* TModel::ClassId() {
    return reinterpret_cast<const void*>(&TModel::ClassId);
}

bool TModel::IsA(TClassId id) const {
    if (id == &TModel::ClassId || TAsset::IsA(id)) return true;
    const std::shared_ptr<TAsset> sub = GetSubAsset();
    return sub && sub->IsA(id);
}

const void* TModelImpl::ClassId() {
    return reinterpret_cast<const void*>(&TModelImpl::ClassId);
}

TModelImpl::TModelImpl(const str& name, const TMeshDataList& list, const TMat4& transform)
    : TModel(name), m_transform(transform) {
    m_list.AppendAll(list);
}

// Only the state kNotLoaded starts a load; a model in any other state is used as it is.
void TModelImpl::LoadIfNotLoaded() {
    if (GetLoadState() == kNotLoaded) EnsureLoaded();
}

TMat4 TModelImpl::GetTransform() {
    LoadIfNotLoaded();
    return m_transform;
}

TModel::TMeshDataList& TModelImpl::GetMeshDataList() {
    LoadIfNotLoaded();
    return m_list;
}

TModel::TModelMeshData* TModelImpl::FindMeshData(const str& name) {
    for (auto it = m_list.Begin(); !(it == m_list.End()); ++it)
        if (it->mesh && it->mesh->GetName() == name) return &*it;
    return nullptr;
}

void TModelImpl::Draw(const TMeshDataList& list, const TAnimationInstances&, const TMat4& world) {
    LoadIfNotLoaded();
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer) return;
    // The world matrix is shared by everything that draws, so the caller's is kept here and put
    // back after the loop. The effect set last is not put back.
    TMat4 saved;
    renderer->GetWorldMatrix(saved);
    renderer->SetWorldMatrix(world);
    for (auto it = list.BeginConst(); !(it == list.EndConst()); ++it) {
        // Has to precede the draw: a mesh draws with whatever effect is current.
        renderer->SetEffect(it->effect);
        if (it->mesh) it->mesh->Draw();
    }
    renderer->SetWorldMatrix(saved);
}

void TModelImpl::SaveToMessage(TsProtoBuf::Model& message) {
    message.set_name(GetName().CStr());
    // GetTransform loads the model if need be, so this comes before the loop below, which reads
    // m_list directly.
    ToMessage(GetTransform(), *message.mutable_transform());
    for (auto it = m_list.Begin(); !(it == m_list.End()); ++it) {
        TsProtoBuf::Model_MeshData* data = message.add_mesh_data();
        data->set_mesh_name(it->mesh ? it->mesh->GetName().CStr() : "");
        data->set_flag(it->flag);
        data->set_bone_name(it->boneName.CStr());
        if (it->effect) it->effect->SaveToMessage(*data->mutable_effect());
    }
}

std::shared_ptr<TMesh> FindContainedMesh(const str& baseName, const str& meshName) {
    TAssetManager* assets = PeekAssetManager();
    if (!assets) return nullptr;
    std::shared_ptr<TAsset> found = assets->FindAsset(MakeSubAssetKey(baseName, meshName));
    // IsA may answer for a sub-asset, so the cast below has the last word: an asset that is not
    // itself a TMesh gives an empty pointer.
    if (!found || !found->IsA(&TMesh::ClassId)) return nullptr;
    return std::dynamic_pointer_cast<TMesh>(found);
}

TModel::TMeshDataList BuildMeshDataList(const str& baseName, const TsProtoBuf::Model& message) {
    // Must come before the loop: it lets TEffect::CreateFromMessage build the 3D effects that the
    // entries describe.
    InstallModelEffectFactories();
    TModel::TMeshDataList list;
    for (const TsProtoBuf::Model_MeshData& entry : message.mesh_data()) {
        std::shared_ptr<TMesh> mesh = FindContainedMesh(baseName, str(entry.mesh_name().c_str()));
        if (!mesh) continue;
        TModel::TModelMeshData data(mesh);
        if (entry.has_effect()) data.effect = TEffect::CreateFromMessage(baseName, entry.effect());
        data.flag = entry.flag();
        data.boneName = str(entry.bone_name().c_str());
        list.PushBack(data);
    }
    return list;
}

std::shared_ptr<TModel> CreateStaticModelFromMessage(const str&, const TsProtoBuf::Model&) {
    return nullptr;
}

} // namespace TS50
