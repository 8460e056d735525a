#pragma once

#include <functional>
#include <memory>

namespace TS50 {

class TTexture;
struct TTextureBinding;

// How drawing finds the pixels behind a texture. Animated textures (sprites) forward to the texture
// of their current frame; they install a hook so that the renderer and the texture tracker can follow
// them without knowing the class.

// Answers the current frame's texture of an animated texture (empty when it has none) and true; false
// for any other texture.
using TFrameTextureHook = std::function<bool(TTexture& texture, std::shared_ptr<TTexture>& frame)>;
void SetFrameTextureHook(TFrameTextureHook hook);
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
