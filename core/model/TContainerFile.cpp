/*
 * Finds or creates the container for a file name, gets it loaded, and looks up the objects inside
 * it by name. Load first asks the asset manager, then picks the reader by the extension in the
 * name, and otherwise leaves finding the file to the manager. Without an asset manager, a name
 * with a known extension still loads but is not registered.
 */
#include "core/model/TContainerFile.h"

#include "core/asset/TAssetManager.h"
#include "core/model/TCamera.h"
#include "core/model/TDaeFile.h"
#include "core/model/TMesh.h"
#include "core/model/TModel.h"
#include "core/model/TZ3dFile.h"
#include "core/sprite/TAnimation.h"

namespace TS50 {

namespace {

// The first element whose name is name.
template <class T> std::shared_ptr<T> FindNamed(THvLinkList<std::shared_ptr<T>>& list, const str& name) {
    // Null entries are skipped, and of several objects with the same name the first in the list
    // wins.
    for (auto it = list.Begin(); !(it == list.End()); ++it)
        if (*it && (*it)->GetName() == name) return *it;
    return nullptr;
}

std::shared_ptr<TContainerFile> AsContainer(const std::shared_ptr<TAsset>& asset) {
    // The IsA test has to come first, as the static cast below checks nothing itself.
    if (!asset || !asset->IsA(&TContainerFile::ClassId)) return nullptr;
    return std::static_pointer_cast<TContainerFile>(asset);
}

} // namespace

const void* TContainerFile::ClassId() {
    return reinterpret_cast<const void*>(&TContainerFile::ClassId);
}

std::shared_ptr<TContainerFile> TContainerFile::Load(const str& name, bool wait) {
    TAssetManager* assets = PeekAssetManager();
    if (assets) {
        // An asset already registered under this name settles the call: if it is not a container
        // the answer is null, and no file is opened.
        if (std::shared_ptr<TAsset> found = assets->FindAsset(name)) {
            std::shared_ptr<TContainerFile> container = AsContainer(found);
            if (container && wait && container->GetLoadState() == kNotLoaded) container->EnsureLoaded();
            return container;
        }
    }

    std::shared_ptr<TContainerFile> container;
    // Finds the text anywhere in the name, not just at its end; a name containing both extensions
    // is taken as .z3d.
    if (name.Find(".z3d", str::kBackwards) >= 0) {
        container = std::make_shared<TZ3dFile>(name);
    } else if (name.Find(".dae", str::kBackwards) >= 0) {
        container = std::make_shared<TDaeFile>(name);
    } else {
        if (!assets) return nullptr;
        // The asset manager finds the file and hands it back here by its extension, which loads
        // or queues it; it is only loaded now when the caller waits and nothing has run yet.
        container = AsContainer(assets->LoadAsset(name, wait));
        if (!container) return nullptr;
        // Registers the container under the name as asked, without extension, so the next Load of
        // that name is answered by the lookup above.
        assets->RegisterAsset(name, container, false);
        if (wait && container->GetLoadState() == kNotLoaded) container->EnsureLoaded();
        return container;
    }

    // Registered before loading starts, so a request for the same name in the meantime finds this
    // container instead of making a second one.
    if (assets) assets->RegisterAsset(name, container, false);
    // A caller that does not wait gets a container whose lists may still be empty.
    if (wait)
        container->EnsureLoaded();
    else
        container->QueueLoad(false);
    return container;
}

std::shared_ptr<TCamera> TContainerFile::FindCamera(const str& name) {
    return FindNamed(GetCameras(), name);
}

std::shared_ptr<TMesh> TContainerFile::FindMesh(const str& name) {
    return FindNamed(GetMeshes(), name);
}

std::shared_ptr<TModel> TContainerFile::FindModel(const str& name) {
    return FindNamed(GetModels(), name);
}

std::shared_ptr<TAnimation> TContainerFile::FindAnimation(const str& name) {
    return FindNamed(GetAnimations(), name);
}

// The order decides between kinds that share a name: a mesh and a model both called "Hull" give
// the mesh.
std::shared_ptr<TAsset> TContainerFile::FindObject(const str& name) {
    if (std::shared_ptr<TAsset> camera = FindCamera(name)) return camera;
    if (std::shared_ptr<TAsset> mesh = FindMesh(name)) return mesh;
    if (std::shared_ptr<TAsset> model = FindModel(name)) return model;
    return FindAnimation(name);
}

} // namespace TS50
