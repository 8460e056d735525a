/*
 * Collects image names into two queues and hands them over to a single build. AddFile queues an
 * animation or a texture and counts its progress steps; Close sets an atomic flag and queues the
 * load, whose DoLoad runs Process on the shared data object. After the flag is set, only the build
 * may touch the queues. AddFile calls shared_from_this, so an atlas must be owned by a shared_ptr,
 * as Create arranges.
 */
#include "core/render/TTextureAtlas.h"

#include "core/asset/TAssetManager.h"
#include "core/base/TEngineServices.h"
#include "core/base/TTraceLog.h"
#include "core/render/TAtlasAnimationSource.h"
#include "core/render/TTexture.h"
#include "core/render/TTextureAtlasData.h"

#include <cinttypes>
#include <string>
#include <utility>
#include <vector>

namespace TS50 {

TTextureAtlas::TTextureAtlas() : m_data(std::make_unique<TTextureAtlasData>()) {}

TTextureAtlas::~TTextureAtlas() {
    if (!m_generatedName.IsEmpty())
        if (TAssetManager* manager = PeekAssetManager()) manager->RemoveAsset(m_generatedName);
}

const void* TTextureAtlas::GetTypeTag() {
    return reinterpret_cast<const void*>(&TTextureAtlas::GetTypeTag);
}

std::shared_ptr<TTextureAtlas> TTextureAtlas::Create(const str& name) {
    auto atlas = std::make_shared<TTextureAtlas>();
    str key = name;
    if (key.IsEmpty()) {
        // A later atlas may get the same address, so the destructor removes this entry from the
        // cache.
        key = str::Printf("atlas:%" PRIxPTR, reinterpret_cast<uintptr_t>(atlas.get()));
        atlas->m_generatedName = key;
    }
    if (TAssetManager* manager = PeekAssetManager()) manager->RegisterAsset(key, atlas, false);
    return atlas;
}

void TTextureAtlas::ReleaseResources() {
    m_data->ReleaseResources();
}

void TTextureAtlas::RestoreResources() {
    m_data->RestoreResources();
}

bool TTextureAtlas::DoLoad() {
    return m_data->Process();
}

float TTextureAtlas::GetProgress() {
    const int total = m_data->totalSteps.load();
    // An atlas closed without files has no steps and stays at 0, which also avoids dividing by
    // zero.
    if (!m_data->closed.load() || total == 0) return 0.0f;
    return static_cast<float>(m_data->doneSteps.load()) / static_cast<float>(total);
}

void TTextureAtlas::AddFile(const str& name) {
    TTextureAtlasData& data = *m_data;
    // The queues belong to the build once the atlas is closed.
    if (data.closed.load()) {
        TraceLog(
            str::Printf("TTextureAtlas::AddFile: [%s] ignored, the atlas is already closed", name.CStr()));
        return;
    }
    if (TAtlasAnimationSource* source = TEngineServices::Get().atlasAnimations.Peek()) {
        if (std::shared_ptr<TAtlasAnimation> animation =
                source->FindAnimation(AddAssetOptions(name, "slow,alpha,proxyload,keepsurface"))) {
            // From now on the frames wait for this atlas: its build binds them on the loader thread.
            animation->SetAtlasLink(shared_from_this());
            data.animationQueue.push_back(animation);
            // One step for packing and one more if the image must still be loaded: two unloaded
            // files and a loaded one give 5.
            data.totalSteps.fetch_add(animation->GetAnimationAsset().GetLoadState() == kLoaded ? 1 : 2);
            return;
        }
    }
    if (std::shared_ptr<TTexture> texture = TTexture::Get(AddAssetOptions(name, "slow,proxyload"))) {
        data.textureQueue.push_back(texture);
        data.totalSteps.fetch_add(texture->GetLoadState() == kLoaded ? 1 : 2);
    }
}

void TTextureAtlas::Close(bool wait) {
    TTextureAtlasData& data = *m_data;
    // The exchange lets only the first caller through.
    if (data.closed.exchange(true)) return;
    if (wait) {
        // Images that already failed are not tried again; the build skips them.
        for (const auto& texture : data.textureQueue)
            if (texture->GetLoadState() == kNotLoaded) texture->EnsureLoaded();
        for (const auto& animation : data.animationQueue) {
            TAsset& asset = animation->GetAnimationAsset();
            if (asset.GetLoadState() == kNotLoaded) asset.EnsureLoaded();
        }
    }
    QueueLoad(wait);
}

} // namespace TS50
