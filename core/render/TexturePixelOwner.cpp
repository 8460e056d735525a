#include "core/render/TexturePixelOwner.h"

#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"

namespace TS50 {

namespace {

TFrameTextureHook& FrameHook() {
    static TFrameTextureHook hook;
    return hook;
}

} // namespace

void SetFrameTextureHook(TFrameTextureHook hook) { FrameHook() = std::move(hook); }

bool GetFrameTexture(TTexture& texture, std::shared_ptr<TTexture>& frame) {
    frame.reset();
    const TFrameTextureHook& hook = FrameHook();
    return hook && hook(texture, frame);
}

bool IsSurfaceTexture(const TTexture* texture) {
    return texture != nullptr && texture->IsA(&TSurfaceTexture::GetTypeTag);
}

std::shared_ptr<const void> GetPixelStorage(const std::shared_ptr<TTexture>& texture) {
    if (!IsSurfaceTexture(texture.get())) return nullptr;
    auto* surface = static_cast<TSurfaceTexture*>(texture.get());
    // Shares the texture's ownership record, so every reference to one storage is the same key.
    return std::shared_ptr<const void>(texture, &surface->GetData());
}

} // namespace TS50
