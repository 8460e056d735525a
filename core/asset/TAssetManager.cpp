#include "core/asset/TAssetManager.h"

#include "core/asset/TAsset.h"
#include "core/base/TMutexLock.h"
#include "core/system/TLoader.h"

#include <vector>

namespace TS50 {

namespace {
TAssetManager* gAssetManager = nullptr;
}

TAssetManager* GetAssetManager() {
    return gAssetManager;
}

TMutex& TAssetManager::GetAssetMutex() {
    // Lives until the process exits, so that assets dying late can still take it.
    static TMutex* mutex = new TMutex;
    return *mutex;
}

TAssetManager::TAssetManager() {
    GetAssetMutex();
    if (gAssetManager == nullptr) gAssetManager = this;
}

TAssetManager::~TAssetManager() {
    ReleaseAll();
    m_loader.reset();
    {
        TMutexLock lock(GetAssetMutex());
        m_cache.clear();
    }
    if (gAssetManager == this) gAssetManager = nullptr;
}

void TAssetManager::RestoreAll() {
    std::vector<std::weak_ptr<TAsset>> assets;
    {
        TMutexLock lock(GetAssetMutex());
        for (const auto& entry : m_cache)
            assets.push_back(entry.second);
    }
    for (const auto& weak : assets)
        if (auto asset = weak.lock()) asset->RestoreResources();
}

void TAssetManager::ReleaseAll() {
    TMutexLock lock(GetAssetMutex());
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (auto asset = it->second.lock()) {
            asset->ReleaseResources();
            ++it;
        } else {
            it = m_cache.erase(it);
        }
    }
}

void TAssetManager::QueueLoad(const std::shared_ptr<TAsset>& asset, bool wait) {
    if (!asset) return;
    if (TLoader* loader = TLoader::Instance()) {
        loader->Load(asset, wait);
        return;
    }
    if (wait) asset->SetLoadState(asset->DoLoad() ? kLoaded : kLoadFailed);
}

void TAssetManager::DeferRelease(const std::shared_ptr<TAsset>& asset) {
    if (TLoader* loader = TLoader::Instance()) loader->AddFinished(asset);
}

std::shared_ptr<TAsset> TAssetManager::FindAsset(const str& name) {
    TMutexLock lock(GetAssetMutex());
    auto it = m_cache.find(name);
    return it == m_cache.end() ? nullptr : it->second.lock();
}

void TAssetManager::RegisterAsset(const str& name, const std::shared_ptr<TAsset>& asset, bool shortNames) {
    TMutexLock lock(GetAssetMutex());
    m_cache[name] = asset;
    if (!shortNames) return;
    str shortName = StripAssetOptions(name);
    if (name.FindChar('?') >= 0) m_cache[shortName] = asset;
    if (shortName.Length() > 0 && shortName.CharAt(-1) == ']') return;
    int dot = shortName.FindChar('.', str::kBackwards);
    if (dot >= 0) shortName = shortName.Substr(0, dot);
    m_cache[shortName] = asset;
}

void TAssetManager::RemoveAsset(const str& name) {
    TMutexLock lock(GetAssetMutex());
    m_cache.erase(name);
}

void TAssetManager::Service() {
    if (!m_loader && TLoader::Instance() == nullptr) m_loader = std::make_unique<TLoader>();
    if (TLoader* loader = TLoader::Instance()) loader->ReleaseFinished();
}

str StripAssetOptions(const str& name) {
    int question = name.FindChar('?');
    return question < 0 ? name : name.Substr(0, question);
}

} // namespace TS50
