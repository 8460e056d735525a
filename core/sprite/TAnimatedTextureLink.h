#pragma once

#include "core/render/TAtlasAnimationSource.h"
#include "core/render/TFrameTextureSource.h"

namespace TS50 {

// Animated textures as the renderer meets them: atlases find animations by name, and drawing
// follows an animated texture to its current frame.
class TAnimatedTextureLink : public TAtlasAnimationSource, public TFrameTextureSource {
public:
    std::shared_ptr<TAtlasAnimation> FindAnimation(const str& name) override;
    bool GetFrameTexture(TTexture& texture, std::shared_ptr<TTexture>& frame) override;

    // Binds one process-wide instance as the engine's atlas animation source and frame texture
    // source; Unbind empties both slots again when they hold it.
    static void BindDefault();
    static void UnbindDefault();
};

} // namespace TS50
