// A .z3d file, read as a container through the file layer, its meshes registered with an asset
// manager. What it holds must hold together: a refused file leaves nothing behind, every index of
// a mesh is below its vertex count, and a mesh saved and built again is the same mesh.
#include "core/asset/TAssetManager.h"
#include "core/model/TCamera.h"
#include "core/model/TMeshImpl.h"
#include "core/model/TZ3dFile.h"
#include "core/model/proto/mesh.pb.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace TS50;

namespace {

void CheckMesh(const TMesh& mesh) {
    const int count = mesh.GetVertexCount();
    for (int i = 0; i < mesh.GetIndexCount(); ++i)
        if (mesh.GetIndices()[i] >= count) std::abort();
    TsProtoBuf::Mesh saved;
    mesh.SaveToMessage(saved);
    std::shared_ptr<TMesh> again = CreateMeshFromMessage("again", saved);
    if (!again || again->GetVertexCount() != count || again->GetIndexCount() != mesh.GetIndexCount())
        std::abort();
    if (mesh.GetIndexCount() > 0 &&
        std::memcmp(again->GetIndices(), mesh.GetIndices(), sizeof(uint16_t) * mesh.GetIndexCount()) != 0)
        std::abort();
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    static TAssetManager assets;
    FuzzInputFile input("fuzz.z3d", data, size);
    {
        auto container = std::make_shared<TZ3dFile>(input.Name());
        container->EnsureLoaded();
        const int state = container->GetLoadState();
        if (state != kLoaded && state != kLoadFailed) std::abort();
        if (state == kLoadFailed && (!container->GetMeshes().IsEmpty() || !container->GetCameras().IsEmpty()))
            std::abort();
        TContainerFile::TMeshList& meshes = container->GetMeshes();
        for (auto it = meshes.Begin(); !(it == meshes.End()); ++it) {
            CheckMesh(**it);
            if (assets.FindAsset(str("fuzz<") + (*it)->GetName() + ">") == nullptr) std::abort();
        }
        TContainerFile::TCameraList& cameras = container->GetCameras();
        for (auto it = cameras.Begin(); !(it == cameras.End()); ++it)
            if (container->FindCamera((*it)->GetName()) == nullptr) std::abort();
    }
    // The registrations died with the container.
    assets.ReleaseAll();
    return 0;
}
