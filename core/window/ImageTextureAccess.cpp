/*
 * Forwards image windows' texture requests to TTexture, choosing the masked lookup when a mask is
 * named. Drawing builds a fresh TDrawState for each call, so nothing carries over between draws.
 */
#include "core/window/ImageTextureAccess.h"

#include "core/render/TDrawState.h"
#include "core/render/TTexture.h"

namespace TS50 {

std::shared_ptr<TTexture> LoadImageTexture(const str& image, const str& mask) {
    if (image.IsEmpty()) return nullptr;
    return mask.IsEmpty() ? TTexture::Get(image) : TTexture::GetWithMask(image, mask);
}

bool ImageTextureHasAlpha(TTexture& texture) {
    return texture.HasAlpha();
}

void GetImageTextureSize(TTexture& texture, int& width, int& height) {
    width = texture.GetWidth();
    height = texture.GetHeight();
}

void DrawImageTexture(TTexture& texture, float alpha, float scale, int drawFlags, bool rotate) {
    TDrawState state(TVec2(0, 0), alpha, scale, 0);
    state.flags |= drawFlags | TDrawState::kOriginAtPivot;
    if (rotate) {
        // The offset is the texture's height before scaling, and it is set before the quarter turn
        // (pi/2) is applied.
        state.transform[2] = TVec3(0, static_cast<float>(texture.GetHeight()), 1.0f);
        state.transform.Rotate(1.5707964f);
    }
    texture.Draw(state);
}

} // namespace TS50
