#pragma once

// The texture work of image windows as plain functions, for widgets that hold textures without
// reaching into the texture classes themselves.
#include "core/base/str.h"

#include <memory>

namespace TS50 {

class TTexture;

// The texture of a name (with a separate mask image when `mask` is not empty); null when none.
std::shared_ptr<TTexture> LoadImageTexture(const str& image, const str& mask);
bool ImageTextureHasAlpha(TTexture& texture);
void GetImageTextureSize(TTexture& texture, int& width, int& height);
// Draws at the window origin: the draw flags plus origin-at-pivot, at the alpha and scale, turned
// a quarter turn when `rotate` is set.
void DrawImageTexture(TTexture& texture, float alpha, float scale, int drawFlags, bool rotate);

} // namespace TS50
