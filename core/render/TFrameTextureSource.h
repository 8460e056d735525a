#pragma once

#include <memory>

namespace TS50 {

class TTexture;

// How drawing finds the pixels behind an animated texture: the current frame's texture (sprites
// implement it: TAnimatedTextureLink), so that the renderer and the texture tracker can follow
// animated textures without knowing the class.
class TFrameTextureSource {
public:
    virtual ~TFrameTextureSource() = default;

    // True for an animated texture, with frame its current frame's texture (empty when it has
    // none); false for any other texture.
    virtual bool GetFrameTexture(TTexture& texture, std::shared_ptr<TTexture>& frame) = 0;
};

} // namespace TS50
