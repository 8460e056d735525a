// A .z3d file, read as a container through the file layer, its objects registered with an asset
// manager. What it holds must hold together: a refused file leaves nothing behind; every index of a
// mesh is below its vertex count and every influence of a skin names one of its bones; a mesh, skin
// or animation saved and built again is the same; and posing every model by every animation, at
// times inside and outside their durations, and skinning its meshes reads nothing outside their data
// (the sanitizers of the test build watch that).
#include "core/asset/TAssetManager.h"
#include "core/model/TCamera.h"
#include "core/model/TMeshImpl.h"
#include "core/model/TSkeletalAnimation.h"
#include "core/model/TSkeleton.h"
#include "core/model/TSkinMesh.h"
#include "core/model/TSkinnedModel.h"
#include "core/model/TZ3dFile.h"
#include "core/model/proto/mesh.pb.h"
#include "core/model/proto/model.pb.h"
#include "core/model/proto/skeletalanimation.pb.h"
#include "core/model/proto/skin.pb.h"
#include "core/sprite/TAnimationInstance.h"
#include "core/system/TClock.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

using namespace TS50;

namespace {

// Saves the mesh to a message, builds a second one from it and aborts unless the two agree in
// counts, indices and vertices. CheckSkin runs the same test on the mesh under a skin.
void CheckMesh(const TMesh& mesh) {
    const int count = mesh.GetVertexCount();
    // An index equal to the count is already outside: with 3 vertices only 0 to 2 pass.
    for (int i = 0; i < mesh.GetIndexCount(); ++i)
        if (mesh.GetIndices()[i] >= count) std::abort();
    TsProtoBuf::Mesh saved;
    mesh.SaveToMessage(saved);
    std::shared_ptr<TMesh> again = CreateMeshFromMessage("again", saved);
    if (!again || again->GetVertexCount() != count || again->GetIndexCount() != mesh.GetIndexCount())
        std::abort();
    // An empty index list is not compared, so its pointer is never handed to memcmp.
    if (mesh.GetIndexCount() > 0 &&
        std::memcmp(again->GetIndices(), mesh.GetIndices(), sizeof(uint16_t) * mesh.GetIndexCount()) != 0)
        std::abort();
    // The rebuilt mesh must keep the vertex type too, since the type decides how many bytes a
    // vertex takes. The comparison is by bytes, so a NaN read from the file equals its own copy,
    // while 0.0 and -0.0 would differ.
    if (mesh.GetLitVertices()) {
        if (!again->GetLitVertices() ||
            std::memcmp(again->GetLitVertices(), mesh.GetLitVertices(), sizeof(TLitVertex) * count) != 0)
            std::abort();
    } else if (!again->GetColoredVertices() ||
               std::memcmp(again->GetColoredVertices(), mesh.GetColoredVertices(),
                           sizeof(TColorVertex) * count) != 0) {
        std::abort();
    }
}

// Tests the source mesh in full, but the rebuilt skin only for its vertex count.
void CheckSkin(const TSkinMesh& skin) {
    CheckMesh(*skin.GetSource());
    const size_t bones = skin.GetBoneNames().size();
    // The palette runs parallel to the bone names, and the skin vertices to the vertices of the
    // source mesh.
    if (skin.GetPalette().size() != bones ||
        skin.GetSkinVertices().size() != static_cast<size_t>(skin.GetSource()->GetVertexCount()))
        std::abort();
    // A vertex's influences end at its first zero weight; indices behind that are not looked at.
    // With two bones, 0, 1 and kNoBone pass and 2 aborts.
    for (const TSkinVertex& v : skin.GetSkinVertices())
        for (int i = 0; i < TSkinVertex::kInfluences && v.weights[i] != 0; ++i)
            if (v.indices[i] != TSkinVertex::kNoBone && v.indices[i] >= bones) std::abort();
    TsProtoBuf::Skin saved;
    skin.SaveToSkinMessage(saved);
    std::shared_ptr<TMesh> again = CreateSkinMeshFromMessage("again", saved);
    if (!again || again->GetVertexCount() != skin.GetVertexCount()) std::abort();
}

// The animation must survive being saved and built again. The sampled values are dropped, as
// sampling is done only for the memory it reads.
void CheckAnimation(const TSkeletalAnimation& animation) {
    TsProtoBuf::SkeletalAnimation saved;
    animation.SaveToMessage(saved);
    std::shared_ptr<TAnimation> again = CreateSkeletalAnimationFromMessage("again", saved);
    if (!again) std::abort();
    const float duration = animation.GetDuration();
    // For a duration of 3 these are -1, 0, 1, 3 and 6, then NaN, for which every ordered
    // comparison is false, and infinity. For a duration of 0 the middle four are all 0.
    const float times[] = {-1.0f,
                           0.0f,
                           duration / 3,
                           duration,
                           duration * 2,
                           std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()};
    for (const TBoneChannel& channel : animation.GetChannels()) {
        for (const float time : times) {
            TQuat rotation;
            TVec3 translation, scale;
            animation.Sample(channel.nodeName, time, rotation, translation, scale);
        }
    }
}

// Poses the model by every animation of the container at a few times, and skins its meshes.
void PoseModel(TModel& model, TContainerFile& container) {
    // A model of another class, or one without a skeleton, has nothing to pose and is passed over.
    auto* skinned = dynamic_cast<TSkinnedModel*>(&model);
    if (!skinned || !skinned->GetSkeleton()) return;
    TModel::TAnimationInstances instances;
    TContainerFile::TAnimationList& animations = container.GetAnimations();
    for (auto it = animations.Begin(); !(it == animations.End()); ++it)
        instances.push_back(std::make_shared<TAnimationInstance>(*it, TClock::Create()));
    // IsInitialized is false when a required field is unset, so a loaded model must fill in all of
    // them when saved.
    TsProtoBuf::Model saved;
    model.SaveToMessage(saved);
    if (!saved.IsInitialized()) std::abort();
    TSkeleton& skeleton = *skinned->GetSkeleton();
    for (const float time : {0.0f, 0.4f, 1.0f, 30.0f}) {
        for (auto& instance : instances)
            instance->SetTime(time);
        // The order matters: the animations set the bones, the world transforms follow from them,
        // and the meshes are drawn last, in the pose of this time rather than the one before.
        skeleton.ApplyAnimations(instances);
        skeleton.UpdateWorldTransforms();
        TModel::TMeshDataList& list = model.GetMeshDataList();
        for (auto it = list.Begin(); !(it == list.End()); ++it)
            skeleton.DrawMesh(it->mesh, it->boneName);
    }
}

} // namespace

// Loads the input as a container, then walks its meshes, cameras, animations and models. After a
// failed load the lists must be empty, so the walks do nothing.
int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    // Shared by every input of the process, so it has to be emptied at the end of each run.
    static TAssetManager assets;
    FuzzInputFile input("fuzz.z3d", data, size);
    {
        // The inner block ends the life of the container, and of the references into its lists,
        // before the manager is released.
        auto container = std::make_shared<TZ3dFile>(input.Name());
        container->EnsureLoaded();
        const int state = container->GetLoadState();
        if (state != kLoaded && state != kLoadFailed) std::abort();
        if (state == kLoadFailed &&
            (!container->GetMeshes().IsEmpty() || !container->GetCameras().IsEmpty() ||
             !container->GetModels().IsEmpty() || !container->GetAnimations().IsEmpty()))
            std::abort();
        TContainerFile::TMeshList& meshes = container->GetMeshes();
        for (auto it = meshes.Begin(); !(it == meshes.End()); ++it) {
            // Skins sit in the same list as plain meshes, so the cast picks the fuller check for
            // them.
            if (auto* skin = dynamic_cast<TSkinMesh*>(it->get()))
                CheckSkin(*skin);
            else
                CheckMesh(**it);
            // The key is the file's name without its extension, then the mesh's name in angle
            // brackets: mesh "arm" is sought as "fuzz<arm>".
            if (assets.FindAsset(str("fuzz<") + (*it)->GetName() + ">") == nullptr) std::abort();
        }
        TContainerFile::TCameraList& cameras = container->GetCameras();
        for (auto it = cameras.Begin(); !(it == cameras.End()); ++it)
            if (container->FindCamera((*it)->GetName()) == nullptr) std::abort();
        TContainerFile::TAnimationList& animations = container->GetAnimations();
        for (auto it = animations.Begin(); !(it == animations.End()); ++it) {
            // The container's list holds the general animation type, but a .z3d file may yield
            // only skeletal ones.
            auto* skeletal = dynamic_cast<TSkeletalAnimation*>(it->get());
            if (!skeletal) std::abort();
            CheckAnimation(*skeletal);
        }
        TContainerFile::TModelList& models = container->GetModels();
        // Each model is posed with fresh instances of the container's whole animation list.
        for (auto it = models.Begin(); !(it == models.End()); ++it)
            PoseModel(**it, *container);
    }
    // The registrations died with the container.
    assets.ReleaseAll();
    return 0;
}
