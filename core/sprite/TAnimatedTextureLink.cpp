#include "core/sprite/TAnimatedTextureLink.h"

#include "core/sprite/TAnimatedTexture.h"

namespace TS50 {

std::shared_ptr<TAtlasAnimation> TAnimatedTextureLink::FindAnimation(const str& name) {
    return TAnimatedTexture::Get(name, false);
}

bool TAnimatedTextureLink::GetFrameTexture(TTexture& texture, std::shared_ptr<TTexture>& frame) {
    if (!texture.IsA(&TAnimatedTexture::GetTypeTag)) return false;
    frame = static_cast<TAnimatedTexture&>(texture).GetCurrentFrameTexture();
    return true;
}

} // namespace TS50
