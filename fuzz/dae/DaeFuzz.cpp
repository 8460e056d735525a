// A COLLADA document, read as a container through the file layer, its objects registered with an asset
// manager. What it holds must hold together: a document refused before its import leaves nothing
// behind; every index of a mesh is below its vertex count and every influence of a skin names one of
// its bones; posing every model by every animation, at times inside and outside their durations, and
// skinning its meshes reads nothing outside their data (the sanitizers watch that). The text the XML
// reader is given is also parsed in UTF-8 from a copy that ends right before an unreadable page (the
// reader is not built with the sanitizers), and the nesting probe must count at least as deep as the
// reader went.
#include "core/asset/TAssetManager.h"
#include "core/model/TDaeFile.h"
#include "core/model/TMesh.h"
#include "core/model/TMeshImpl.h"
#include "core/model/TSkeletalAnimation.h"
#include "core/model/TSkeleton.h"
#include "core/model/TSkinMesh.h"
#include "core/model/TSkinnedModel.h"
#include "core/sprite/TAnimationInstance.h"
#include "core/system/TClock.h"
#include "core/system/XmlText.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"
#include "fuzz/support/FuzzXmlProbe.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

using namespace TS50;

namespace {

void CheckMeshes(TContainerFile& container) {
    TContainerFile::TMeshList& meshes = container.GetMeshes();
    for (auto it = meshes.Begin(); !(it == meshes.End()); ++it) {
        const TMesh& mesh = **it;
        for (int i = 0; i < mesh.GetIndexCount(); ++i)
            if (mesh.GetIndices()[i] >= mesh.GetVertexCount()) std::abort();
        const auto* skin = dynamic_cast<const TSkinMesh*>(&mesh);
        if (!skin) continue;
        const size_t bones = skin->GetBoneNames().size();
        if (skin->GetSkinVertices().size() != static_cast<size_t>(skin->GetSource()->GetVertexCount()) ||
            skin->GetPalette().size() != bones)
            std::abort();
        for (const TSkinVertex& v : skin->GetSkinVertices())
            for (int i = 0; i < TSkinVertex::kInfluences && v.weights[i] != 0; ++i)
                if (v.indices[i] != TSkinVertex::kNoBone && v.indices[i] >= bones) std::abort();
    }
}

// Poses every model by every animation of the container at a few times, and skins its meshes.
void PoseModels(TContainerFile& container) {
    TModel::TAnimationInstances instances;
    TContainerFile::TAnimationList& animations = container.GetAnimations();
    for (auto it = animations.Begin(); !(it == animations.End()); ++it) {
        if (!dynamic_cast<TSkeletalAnimation*>(it->get())) std::abort();
        instances.push_back(std::make_shared<TAnimationInstance>(*it, TClock::Create()));
    }
    TContainerFile::TModelList& models = container.GetModels();
    for (auto it = models.Begin(); !(it == models.End()); ++it) {
        auto* skinned = dynamic_cast<TSkinnedModel*>(it->get());
        if (!skinned || !skinned->GetSkeleton()) continue;
        TSkeleton& skeleton = *skinned->GetSkeleton();
        for (const float time : {0.0f, 0.3f, 1.0f, 30.0f, std::numeric_limits<float>::quiet_NaN()}) {
            for (auto& instance : instances)
                instance->SetTime(time);
            skeleton.ApplyAnimations(instances);
            skeleton.UpdateWorldTransforms();
            TModel::TMeshDataList& list = skinned->GetMeshDataList();
            for (auto entry = list.Begin(); !(entry == list.End()); ++entry)
                skeleton.DrawMesh(entry->mesh, entry->boneName);
        }
    }
}

} // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    static TAssetManager assets;
    CheckXmlNestingProbe(SafeXmlText(reinterpret_cast<const char*>(data), size), XmlEncoding::kUtf8);
    FuzzInputFile input("fuzz.dae", data, size);
    {
        auto container = std::make_shared<TDaeFile>(input.Name());
        container->EnsureLoaded();
        const int state = container->GetLoadState();
        if (state != kLoaded && state != kLoadFailed) std::abort();
        CheckMeshes(*container);
        PoseModels(*container);
    }
    // The registrations died with the container.
    assets.ReleaseAll();
    return 0;
}
