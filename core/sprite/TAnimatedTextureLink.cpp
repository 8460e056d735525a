/*
 * Connects animated textures to the renderer by finding them by name and replacing one with its
 * current frame, through one static instance bound to both engine slots.
 */
#include "core/sprite/TAnimatedTextureLink.h"

#include "core/base/TEngineServices.h"
#include "core/sprite/TAnimatedTexture.h"

namespace TS50 {

std::shared_ptr<TAtlasAnimation> TAnimatedTextureLink::FindAnimation(const str& name) {
    // Not forcing the load means a new texture may come back still unloaded.
    return TAnimatedTexture::Get(name, false);
}

bool TAnimatedTextureLink::GetFrameTexture(TTexture& texture, std::shared_ptr<TTexture>& frame) {
    // This tag check is what makes the static_cast below valid.
    if (!texture.IsA(&TAnimatedTexture::GetTypeTag)) return false;
    frame = static_cast<TAnimatedTexture&>(texture).GetCurrentFrameTexture();
    return true;
}

namespace {
TAnimatedTextureLink& Default() {
    static TAnimatedTextureLink link;
    return link;
}
} // namespace

void TAnimatedTextureLink::BindDefault() {
    TEngineServices::Get().atlasAnimations.Bind(&Default());
    TEngineServices::Get().frameTextures.Bind(&Default());
}

void TAnimatedTextureLink::UnbindDefault() {
    TEngineServices::Get().atlasAnimations.Unbind(&Default());
    TEngineServices::Get().frameTextures.Unbind(&Default());
}

} // namespace TS50
