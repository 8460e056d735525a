#pragma once

#include "core/base/TMutex.h"
#include "core/base/str.h"

#include <map>
#include <memory>

namespace TS50 {

class TAsset;
class TLoader;

// The process's cache of assets by name. The cache holds weak references only: dropping the last
// user frees an asset at once; dead entries are pruned by ReleaseAll or replaced by a new
// registration.
class TAssetManager {
public:
    // The first manager becomes the one GetAssetManager answers.
    TAssetManager();
    // ReleaseAll, then the loader (its thread stops), then the cache.
    virtual ~TAssetManager();
    TAssetManager(const TAssetManager&) = delete;
    TAssetManager& operator=(const TAssetManager&) = delete;

    // Calls RestoreResources on every live asset, outside the asset lock.
    virtual void RestoreAll();
    // Calls ReleaseResources on every live asset and erases dead entries.
    virtual void ReleaseAll();
    // Hands the asset to the loader; without a loader a waiting request loads on this thread.
    virtual void QueueLoad(const std::shared_ptr<TAsset>& asset, bool wait);
    // Keeps the reference until the next Service on a thread other than the loader's.
    virtual void DeferRelease(const std::shared_ptr<TAsset>& asset);

    // The live asset of exactly that name, or empty.
    std::shared_ptr<TAsset> FindAsset(const str& name);
    // Stores the asset under the name and, with shortNames, under the name without its options
    // and (unless it ends in "]") without its extension.
    void RegisterAsset(const str& name, const std::shared_ptr<TAsset>& asset, bool shortNames);
    // Erases the one entry of that name.
    void RemoveAsset(const str& name);

    // Creates the loader on the first call; then drops the loader's finished jobs.
    void Service();

    // The mutex that guards every cache access.
    static TMutex& GetAssetMutex();

private:
    std::map<str, std::weak_ptr<TAsset>> m_cache;
    std::unique_ptr<TLoader> m_loader;
};

// The asset manager, or null before one exists.
TAssetManager* GetAssetManager();

// The name up to its first "?" (the whole name when it has none).
str StripAssetOptions(const str& name);

} // namespace TS50
