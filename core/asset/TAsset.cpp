#include "core/asset/TAsset.h"

#include "core/asset/TAssetManager.h"

namespace TS50 {

const void* TAsset::ClassId() {
    return reinterpret_cast<const void*>(&TAsset::ClassId);
}

void TAsset::QueueLoad(bool wait) {
    // A waiting request is made for an asset that is not loaded yet. Resetting the state there
    // could undo a load that finished on the loader thread a moment ago and start it once more.
    if (!wait) RequestLoad();
    if (m_loadsOnCaller) {
        if (wait && GetLoadState() == kNotLoaded) SetLoadState(DoLoad() ? kLoaded : kLoadFailed);
        return;
    }
    std::shared_ptr<TAsset> self = weak_from_this().lock();
    TAssetManager* manager = PeekAssetManager();
    if (manager == nullptr || !self) {
        // No manager (tools, early start-up) or an asset not held by a shared pointer: a waiting
        // request loads here and now; a queued one has nowhere to go and stays unloaded.
        if (wait) SetLoadState(DoLoad() ? kLoaded : kLoadFailed);
        return;
    }
    manager->QueueLoad(self, wait);
}

} // namespace TS50
