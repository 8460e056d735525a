/*
 * Copies a locked texture into a tightly packed vector, dropping whatever padding the texture
 * keeps at the end of its rows.
 */
#include "platform/sdl/CursorPixels.h"

#include "core/render/TTexture.h"

#include <algorithm>

namespace TS50 {

bool ReadCursorPixels(const std::shared_ptr<TTexture>& texture, std::vector<uint32_t>& pixels, int& width,
                      int& height) {
    if (!texture) return false;
    width = texture->GetWidth();
    height = texture->GetHeight();
    uint32_t* source = nullptr;
    int pitch = 0;
    if (width <= 0 || height <= 0 || !texture->Lock(source, pitch, TTexture::kLockReadOnly)) return false;
    // Pitch counts pixels, not bytes, because it steps a uint32_t pointer: with width 30 and pitch
    // 32, row 2 is read from source + 64 and written at index 60.
    const bool readable = source && pitch >= width;
    if (readable) {
        pixels.resize(static_cast<size_t>(width) * height);
        for (int row = 0; row < height; ++row)
            std::copy_n(source + static_cast<size_t>(row) * pitch, width,
                        pixels.begin() + static_cast<size_t>(row) * width);
    }
    texture->Unlock();
    return readable;
}

} // namespace TS50
