#pragma once

#include <memory>

namespace TS50 {

class TAsset;

// What assets and the platform need of an asset manager: the device-loss pair, loading and the
// deferred release of a reference.
class TAssetManagerBase {
public:
    // Rebuilds every asset's device resources after a device reset.
    virtual void RestoreAll() = 0;
    // Frees every asset's device resources (device lost or destroyed).
    virtual void ReleaseAll() = 0;
    // Hands the asset to the loader; with wait the call returns once the load has run.
    virtual void QueueLoad(const std::shared_ptr<TAsset>& asset, bool wait) = 0;
    // Keeps the reference until the next service step on a thread other than the loader's.
    virtual void DeferRelease(const std::shared_ptr<TAsset>& asset) = 0;
    virtual ~TAssetManagerBase() = default;
};

} // namespace TS50
