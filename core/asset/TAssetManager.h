#pragma once

#include "core/asset/AssetOptions.h"
#include "core/asset/TAssetManagerBase.h"
#include "core/base/TMutex.h"
#include "core/base/str.h"

#include <functional>
#include <map>
#include <memory>

namespace TS50 {

class TAsset;
class TLoader;

// The process's cache of assets by name, and the dispatcher that turns a name into the right kind
// of asset by the extension of the file found for it. The cache holds weak references only:
// dropping the last user frees an asset at once; dead entries are pruned by ReleaseAll or replaced
// by a new registration. Each kind of asset plugs in its creator for its extensions.
class TAssetManager : public TAssetManagerBase {
public:
    // Makes the asset of a file; given the file name followed by the requested name's options.
    using TAssetCreator = std::function<std::shared_ptr<TAsset>(const str& request)>;
    // The object that a "<" part names inside an asset (the part begins with "<"); empty when the
    // asset holds no such object or is no container.
    using TSubAssetFinder =
        std::function<std::shared_ptr<TAsset>(const std::shared_ptr<TAsset>& asset, const str& part)>;

    // The first manager becomes the one GetAssetManager answers.
    TAssetManager();
    // ReleaseAll, then the loader (its thread stops), then the cache.
    ~TAssetManager() override;
    TAssetManager(const TAssetManager&) = delete;
    TAssetManager& operator=(const TAssetManager&) = delete;

    // Calls RestoreResources on every live asset, outside the asset lock.
    void RestoreAll() override;
    // Calls ReleaseResources on every live asset, outside the asset lock, and erases dead entries.
    void ReleaseAll() override;
    // Hands the asset to the loader; without a loader a waiting request loads on this thread.
    void QueueLoad(const std::shared_ptr<TAsset>& asset, bool wait) override;
    // Keeps the reference until the next Service on a thread other than the loader's.
    void DeferRelease(const std::shared_ptr<TAsset>& asset) override;

    // The asset of a name ("path[<object][?options]"): the cached one, whatever its load state,
    // else a new one made by the creator of the extension of the file found for the path
    // (FindAssetFile) and registered under the name and its short names. With loadNow an asset
    // that is not loaded yet is loaded before the call returns. A "<" part gives the object of
    // that name inside the asset. Empty when no file is found (reported unless quiet), when no
    // creator takes the extension, or when the creator makes nothing.
    std::shared_ptr<TAsset> LoadAsset(const str& name, bool loadNow, bool quiet = false);
    // The creator for files whose extension (without the dot, compared exactly) is that one; an
    // empty creator removes it.
    void SetAssetCreator(const str& extension, TAssetCreator creator);
    // What looks up "<" parts (the 3D containers' lookup); none at first.
    void SetSubAssetFinder(TSubAssetFinder finder);

    // The live asset of exactly that name, or empty.
    std::shared_ptr<TAsset> FindAsset(const str& name);
    // Stores the asset under the name and, with shortNames, under the name without its options
    // and (unless it ends in "]") without the extension of its last path segment.
    void RegisterAsset(const str& name, const std::shared_ptr<TAsset>& asset, bool shortNames);
    // Erases the one entry of that name.
    void RemoveAsset(const str& name);

    // Creates the loader on the first call; then drops the loader's finished jobs.
    void Service();

    // The mutex that guards every cache access. It is the innermost lock: it may be taken while
    // the renderer's is held (a texture first asked for inside a frame), so nothing that takes
    // another lock (an asset's release, restore, load or end) runs while it is held.
    static TMutex& GetAssetMutex();

private:
    TAssetCreator CreatorOf(const str& extension);
    std::shared_ptr<TAsset> FindSubAsset(const std::shared_ptr<TAsset>& asset, const str& part);

    std::map<str, std::weak_ptr<TAsset>> m_cache;
    std::map<str, TAssetCreator> m_creators;
    TSubAssetFinder m_subAssetFinder;
    std::unique_ptr<TLoader> m_loader;
};

// The asset manager, or null before one exists.
TAssetManager* PeekAssetManager();

// The file to load for an asset name without options: the name itself when such a file exists,
// else the name followed by the first standard extension that makes one (".xml", ".anm", ".jpg",
// ".jp2", ".png", ".spx", ".ogg", ".mesh", ".lua", ".z3d", ".dae", ".pvr", in that order); empty
// when none does.
str FindAssetFile(const str& name);

} // namespace TS50
