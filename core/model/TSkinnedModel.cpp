/*
 * Draws a model through its own skeleton and builds such a model from a message. Each draw first
 * lets the animation instances pose the skeleton, then has the skeleton draw the listed meshes,
 * each under its effect. The pose is therefore state that every draw of the same model overwrites.
 * Without a skeleton, drawing and saving fall back to the base class.
 */
#include "core/model/TSkinnedModel.h"

#include "core/asset/TAssetManager.h"
#include "core/base/TTraceLog.h"
#include "core/model/MessageConversion.h"
#include "core/model/SubAssetKey.h"
#include "core/model/TSkeleton.h"
#include "core/model/proto/model.pb.h"
#include "core/render/TEffect.h"
#include "core/render/TRenderer.h"

namespace TS50 {

const void* TSkinnedModel::ClassId() {
    return reinterpret_cast<const void*>(&TSkinnedModel::ClassId);
}

TSkinnedModel::TSkinnedModel(const str& name, const std::shared_ptr<const TSkeleton>& skeleton,
                             const TMeshDataList& list, const TMat4& transform)
    : TModelImpl(name, list, transform) {
    if (skeleton) m_skeleton = std::make_shared<TSkeleton>(*skeleton);
    // Everything the model needs came in as arguments, so it counts as loaded from the start.
    SetLoadState(kLoaded);
}

TMat4 TSkinnedModel::GetIdentityTransform(int, int) {
    LoadIfNotLoaded();
    return TMat4();
}

void TSkinnedModel::Draw(const TMeshDataList& list, const TAnimationInstances& instances,
                         const TMat4& world) {
    LoadIfNotLoaded();
    if (!m_skeleton) {
        TModelImpl::Draw(list, instances, world);
        return;
    }
    // The order matters: world transforms are computed from the pose just applied, and the meshes
    // are drawn from those transforms. Posing happens even when there is no renderer.
    m_skeleton->ApplyAnimations(instances);
    m_skeleton->UpdateWorldTransforms();
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer) return;
    TMat4 saved;
    // Kept so that the caller's world matrix is back in place after the loop.
    renderer->GetWorldMatrix(saved);
    renderer->SetWorldMatrix(world);
    for (auto it = list.BeginConst(); !(it == list.EndConst()); ++it) {
        renderer->SetEffect(it->effect);
        m_skeleton->DrawMesh(it->mesh, it->boneName);
    }
    renderer->SetWorldMatrix(saved);
}

void TSkinnedModel::SaveToMessage(TsProtoBuf::Model& message) {
    if (m_skeleton) m_skeleton->SaveToMessage(*message.mutable_skeleton());
    TModelImpl::SaveToMessage(message);
}

std::shared_ptr<TModel> CreateModelFromMessage(const str& baseName, const TsProtoBuf::Model& message) {
    if (!message.has_skeleton()) return nullptr;
    const str name(message.name().c_str());
    std::shared_ptr<TSkeleton> skeleton = CreateSkeletonFromMessage(baseName, message.skeleton());
    // Checked before the mesh list is built, so a refused skeleton leaves no model made or
    // registered.
    if (!skeleton) {
        TraceLog(str::Printf("TSkinnedModel : Model %s refused: its skeleton was refused", name.CStr()));
        return nullptr;
    }
    const TModel::TMeshDataList list = BuildMeshDataList(baseName, message);
    auto model = std::make_shared<TSkinnedModel>(name, skeleton, list, FromMessage(message.transform()));
    // Without an asset manager the model is still returned, just not registered.
    if (TAssetManager* assets = PeekAssetManager())
        assets->RegisterAsset(MakeSubAssetKey(baseName, name), model, false);
    return model;
}

} // namespace TS50
