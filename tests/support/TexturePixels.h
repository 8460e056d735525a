#pragma once

#include "core/render/TTexture.h"

#include <cstdint>
#include <vector>

namespace TS50::support {

// Every pixel of a texture, row by row, read through a read-only lock; empty when it cannot be locked.
inline std::vector<uint32_t> ReadTexturePixels(TTexture& texture) {
    uint32_t* pixels = nullptr;
    int pitch = 0;
    std::vector<uint32_t> out;
    if (!texture.Lock(pixels, pitch, TTexture::kLockReadOnly)) return out;
    for (int y = 0; y < texture.GetHeight(); ++y)
        out.insert(out.end(), pixels + y * pitch, pixels + y * pitch + texture.GetWidth());
    texture.Unlock();
    return out;
}

} // namespace TS50::support
