/*
 * Holds assets by strong reference under slash-normalised keys, so "a\b" and "a/b" reach one
 * entry; a sound lookup that misses can go back through the adding path.
 */
#include "core/asset/TAssetMap.h"

#include "core/asset/TAsset.h"
#include "core/asset/TAssetManager.h"
#include "core/base/TTraceLog.h"

namespace TS50 {

namespace {
str WithForwardSlashes(const str& name) {
    str normalised = name;
    normalised.Replace("\\", "/", str::kAll);
    return normalised;
}
} // namespace

TAssetMap::~TAssetMap() {
    m_assets.clear();
}

void TAssetMap::AddAsset(const str& name, const std::shared_ptr<TAsset>& asset, bool quiet) {
    const str key = WithForwardSlashes(name);
    if (asset) {
        m_assets[key] = asset;
        return;
    }
    TAssetManager* manager = PeekAssetManager();
    // With loadNow false the stored asset may not be loaded yet; having no manager counts as a
    // failed load.
    std::shared_ptr<TAsset> loaded = manager ? manager->LoadAsset(key, false, false) : nullptr;
    if (loaded)
        m_assets[key] = std::move(loaded);
    else if (!quiet)
        TraceLog(str::Printf("TAssetMap::AddAsset: Error loading %s", key.CStr()));
}

void TAssetMap::AddAssets(const char* const* names) {
    for (; names != nullptr && *names != nullptr; ++names)
        AddAsset(str(*names));
}

std::shared_ptr<TAsset> TAssetMap::GetSoundAsset(const str& name, TClassId soundType) {
    const str key = WithForwardSlashes(name);
    auto it = m_assets.find(key);
    if (it == m_assets.end() && m_autoAdd) {
        AddAsset(key);
        // A failed add leaves no entry, so this second search tells whether it worked.
        it = m_assets.find(key);
    }
    if (it == m_assets.end()) {
        TraceLog(str::Printf("Sound asset not found: %s", key.CStr()));
        return nullptr;
    }
    // GetSound casts the result statically, so the type must be checked here.
    return it->second->IsA(soundType) ? it->second : nullptr;
}

} // namespace TS50
