#include "core/asset/TAssetManager.h"

#include "core/asset/TAsset.h"
#include "core/base/TMutexLock.h"
#include "core/base/TTraceLog.h"
#include "core/files/FileFunctions.h"
#include "core/system/TLoader.h"

#include <algorithm>
#include <vector>

namespace TS50 {

namespace {
TAssetManager* gAssetManager = nullptr;

// Tried in this order, so that a bare name finds an animation before a picture of the same name.
constexpr const char* kStandardExtensions[] = {".xml", ".anm",  ".jpg", ".jp2", ".png", ".spx",
                                               ".ogg", ".mesh", ".lua", ".z3d", ".dae", ".pvr"};

// Where the last path segment of a name begins.
int LastSegmentStart(const str& name) {
    return std::max(name.FindChar('/', str::kBackwards), name.FindChar('\\', str::kBackwards)) + 1;
}

// The name cut before the last "." of its last path segment (whole when that has none).
str WithoutExtension(const str& name) {
    const int dot = name.FindChar('.', str::kBackwards);
    return dot >= LastSegmentStart(name) ? name.Substr(0, dot) : name;
}
} // namespace

str FindAssetFile(const str& name) {
    if (FileExists(name)) return name;
    for (const char* extension : kStandardExtensions) {
        const str candidate = name + extension;
        if (FileExists(candidate)) return candidate;
    }
    return str();
}

TAssetManager* PeekAssetManager() {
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
    // Released outside the asset lock: a release takes the renderer's lock, which a frame holds
    // while it takes this one. The references also drop outside it, as an asset's end may.
    std::vector<std::shared_ptr<TAsset>> assets;
    {
        TMutexLock lock(GetAssetMutex());
        for (auto it = m_cache.begin(); it != m_cache.end();) {
            if (auto asset = it->second.lock()) {
                assets.push_back(std::move(asset));
                ++it;
            } else {
                it = m_cache.erase(it);
            }
        }
    }
    for (const auto& asset : assets)
        asset->ReleaseResources();
}

void TAssetManager::QueueLoad(const std::shared_ptr<TAsset>& asset, bool wait) {
    if (!asset) return;
    if (TLoader* loader = TLoader::PeekInstance()) {
        loader->Load(asset, wait);
        return;
    }
    if (wait) asset->SetLoadState(asset->DoLoad() ? kLoaded : kLoadFailed);
}

void TAssetManager::DeferRelease(const std::shared_ptr<TAsset>& asset) {
    if (TLoader* loader = TLoader::PeekInstance()) loader->AddFinished(asset);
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
    const str shortName = StripAssetOptions(name);
    if (name.FindChar('?') >= 0) m_cache[shortName] = asset;
    const int length = shortName.Length();
    if (length > 0 && shortName.CharAt(length - 1) == ']') return;
    // Only the file's own extension goes: a dot in a folder name is part of the path.
    m_cache[WithoutExtension(shortName)] = asset;
}

void TAssetManager::RemoveAsset(const str& name) {
    TMutexLock lock(GetAssetMutex());
    m_cache.erase(name);
}

std::shared_ptr<TAsset> TAssetManager::LoadAsset(const str& name, bool loadNow, bool quiet) {
    const int question = name.FindChar('?');
    const str options = question >= 0 ? name.Substr(question) : str();
    str path = StripAssetOptions(name);
    str part;
    if (const int angle = path.FindChar('<'); angle >= 0) {
        part = path.Substr(angle);
        path = path.Substr(0, angle);
    }

    if (std::shared_ptr<TAsset> found = FindAsset(name)) {
        if (loadNow && found->GetLoadState() == kNotLoaded) found->EnsureLoaded();
        // A name with a "<" part is registered for its container: the object is looked up again.
        return part.IsEmpty() ? found : FindSubAsset(found, part);
    }

    const str file = FindAssetFile(path);
    if (file.IsEmpty()) {
        if (!quiet)
            TraceLog(str::Printf("TAssetManager::LoadAsset: Failed to find assetName %s with any standard "
                                 "extension (jpg/jp2/png/anm/xml/ogg/mod/z3d/dae)",
                                 name.CStr()));
        return nullptr;
    }
    const str stem = WithoutExtension(file);
    const str extension = stem.Length() < file.Length() ? file.Substr(stem.Length() + 1) : str();
    const TAssetCreator creator = CreatorOf(extension);
    if (!creator) return nullptr;
    std::shared_ptr<TAsset> asset = creator(file + options);
    if (!asset) return nullptr;
    if (loadNow && asset->GetLoadState() == kNotLoaded) asset->EnsureLoaded();
    RegisterAsset(name, asset, true);
    return part.IsEmpty() ? asset : FindSubAsset(asset, part);
}

void TAssetManager::SetAssetCreator(const str& extension, TAssetCreator creator) {
    TMutexLock lock(GetAssetMutex());
    if (creator)
        m_creators[extension] = std::move(creator);
    else
        m_creators.erase(extension);
}

void TAssetManager::SetSubAssetFinder(TSubAssetFinder finder) {
    TMutexLock lock(GetAssetMutex());
    m_subAssetFinder = std::move(finder);
}

// Copied under the lock and called outside it: a creator may load other assets.
TAssetManager::TAssetCreator TAssetManager::CreatorOf(const str& extension) {
    TMutexLock lock(GetAssetMutex());
    auto it = m_creators.find(extension);
    return it == m_creators.end() ? TAssetCreator() : it->second;
}

std::shared_ptr<TAsset> TAssetManager::FindSubAsset(const std::shared_ptr<TAsset>& asset, const str& part) {
    TSubAssetFinder finder;
    {
        TMutexLock lock(GetAssetMutex());
        finder = m_subAssetFinder;
    }
    return finder ? finder(asset, part) : nullptr;
}

void TAssetManager::Service() {
    if (!m_loader && TLoader::PeekInstance() == nullptr) {
        m_loader = std::make_unique<TLoader>();
        // A waiting load services the manager while it waits.
        m_loader->SetServiceStep([this] { Service(); });
    }
    if (TLoader* loader = TLoader::PeekInstance()) loader->ReleaseFinished();
}

} // namespace TS50
