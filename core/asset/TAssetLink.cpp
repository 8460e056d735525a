/*
 * Creates the asset manager and passes later platform calls to whichever one PeekAssetManager
 * returns, doing nothing when that is null.
 */
#include "core/asset/TAssetLink.h"

#include "core/asset/TAssetManager.h"
#include "core/system/TPlatformData.h"

namespace TS50 {

void TAssetLink::Create() {
    auto* assets = new TAssetManager();
    if (TPlatformData* data = TPlatformData::PeekCurrent()) data->SetAssetManager(assets);
    // Preparation is optional; calling an empty std::function would throw.
    if (m_prepare) m_prepare(*assets);
}

void TAssetLink::Delete() {
    // Deleting null does nothing, so no check is needed.
    delete PeekAssetManager();
}

void TAssetLink::Service() {
    if (TAssetManager* assets = PeekAssetManager()) assets->Service();
}

void TAssetLink::Release() {
    if (TAssetManager* assets = PeekAssetManager()) assets->ReleaseAll();
}

void TAssetLink::Restore() {
    if (TAssetManager* assets = PeekAssetManager()) assets->RestoreAll();
}

} // namespace TS50
