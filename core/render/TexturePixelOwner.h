#pragma once

#include <memory>

namespace TS50 {

class TTexture;
struct TTextureBinding;

// How drawing finds the pixels behind a texture. Animated textures (sprites) forward to the texture
// of their current frame, through the bound frame texture source (TFrameTextureSource).

// True when the texture is animated; frame then holds its current frame's texture.
bool GetFrameTexture(TTexture& texture, std::shared_ptr<TTexture>& frame);

// True for a texture that owns its pixels (a surface texture).
bool IsSurfaceTexture(const TTexture* texture);
// The pixel storage of a surface texture as a shared reference that shares the texture's ownership;
// empty for any other texture.
std::shared_ptr<const void> GetPixelStorage(const std::shared_ptr<TTexture>& texture);

// What the back end binds for a texture: a surface texture's device texture, a proxy's source's;
// nothing for other textures. The renderer installs it as the back end's texture resolver.
TTextureBinding GetTextureBinding(const std::shared_ptr<TTexture>& texture);

} // namespace TS50
