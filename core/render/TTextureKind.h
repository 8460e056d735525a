#pragma once

namespace TS50 {

// What a blank texture is made for (TTexture::CreateEmpty).
enum class TTextureKind : int {
    kPlain = 0,
    // Drawn into by the renderer.
    kRenderTarget = 1,
    // Its pixels change often.
    kDynamic = 2,
    // Kept in memory and drawn without the device (as a picture larger than it takes).
    kSlow = 3,
    // Keeps a copy of its pixels in memory.
    kKeepsPixels = 4,
    kKeepsPixelsDynamic = 5,
};

} // namespace TS50
