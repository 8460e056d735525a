#pragma once

#include "core/base/TEngineServices.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTextureResolver.h"

#include <map>
#include <memory>

namespace TS50 {

// Stand-ins for textures in back-end tests: opaque handles the back end only passes to its texture
// resolver, which this helper is while it lives, each mapped to a device texture and a size.
class GfxTestTextures : public TTextureResolver {
public:
    GfxTestTextures() { TEngineServices::Get().textureResolver.Bind(this); }
    ~GfxTestTextures() override { TEngineServices::Get().textureResolver.Unbind(this); }

    TTextureBinding Resolve(const std::shared_ptr<TTexture>& texture) override {
        auto found = m_bindings.find(texture.get());
        return found == m_bindings.end() ? TTextureBinding{} : found->second;
    }

    // A handle for a device texture; textures made with the same key share their pixel owner.
    std::shared_ptr<TTexture> Make(const std::shared_ptr<TGfxTexture>& device, uint32_t width,
                                   uint32_t height, bool renderTarget = false,
                                   std::shared_ptr<const void> key = nullptr) {
        auto owner = std::make_shared<int>(0);
        // Never dereferenced: the handle only has to be a distinct pointer that keeps its owner alive.
        std::shared_ptr<TTexture> handle(owner, reinterpret_cast<TTexture*>(owner.get()));
        m_bindings[handle.get()] = TTextureBinding{key ? key : std::shared_ptr<const void>(owner), device,
                                                   width, height, renderTarget};
        return handle;
    }

private:
    std::map<const void*, TTextureBinding> m_bindings;
};

} // namespace TS50
