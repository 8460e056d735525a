/*
 * Finds which surface texture really owns the pixels that a texture shows, and describes them for
 * binding. Type tags are checked before each static_cast, and the storage key made here serves
 * both the binding and the upload tracker.
 */
#include "core/render/TexturePixelOwner.h"

#include "core/base/TEngineServices.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TFrameTextureSource.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureData.h"

namespace TS50 {

bool GetFrameTexture(TTexture& texture, std::shared_ptr<TTexture>& frame) {
    // Cleared first, so that with no source bound the caller gets null and not an earlier frame.
    frame.reset();
    TFrameTextureSource* source = TEngineServices::Get().frameTextures.Peek();
    return source && source->GetFrameTexture(texture, frame);
}

bool IsSurfaceTexture(const TTexture* texture) {
    return texture != nullptr && texture->IsA(&TSurfaceTexture::GetTypeTag);
}

// The result points at the storage but owns the texture, so holding it keeps both alive. Null and
// textures that are not surfaces give null.
std::shared_ptr<const void> GetPixelStorage(const std::shared_ptr<TTexture>& texture) {
    if (!IsSurfaceTexture(texture.get())) return nullptr;
    auto* surface = static_cast<TSurfaceTexture*>(texture.get());
    // Shares the texture's ownership record, so every reference to one storage is the same key.
    return std::shared_ptr<const void>(texture, &surface->GetData());
}

TTextureBinding GetTextureBinding(const std::shared_ptr<TTexture>& texture) {
    std::shared_ptr<TTexture> owner = texture;
    // Proxies draw with their source's pixels; a proxy's source is always a surface texture.
    for (int depth = 0; depth < 8 && owner && owner->IsA(&TProxyTexture::GetTypeTag); ++depth)
        owner = static_cast<TProxyTexture*>(owner.get())->GetSource();
    // Reached with a null texture, a proxy without a source or another kind of texture: the caller
    // gets a default binding. The depth limit above keeps a chain of proxies from looping forever.
    if (!IsSurfaceTexture(owner.get())) return TTextureBinding{};
    TTextureData& data = static_cast<TSurfaceTexture*>(owner.get())->GetData();
    TTextureBinding binding;
    binding.key = GetPixelStorage(owner);
    // A storage of another type leaves the binding's device as it was initialised, while the key
    // and sizes are still filled in.
    if (auto* device = dynamic_cast<TDxTextureData*>(&data)) binding.device = device->GetDeviceTexture();
    // The image size, not the surface size, which may be larger.
    binding.width = data.imageWidth;
    binding.height = data.imageHeight;
    binding.renderTarget = (data.flagsA & TTextureData::kRenderTarget) != 0;
    return binding;
}

} // namespace TS50
