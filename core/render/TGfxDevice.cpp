/*
 * Draws quads as an indexed triangle list over the caller's vertices, taking the indices from one
 * table that is built on first use and then kept, so its pointer stays valid between draws.
 */
#include "core/render/TGfxDevice.h"

#include <vector>

namespace TS50 {

const uint16_t* TGfxDevice::GetQuadIndices() {
    static const std::vector<uint16_t> indices = [] {
        std::vector<uint16_t> list;
        list.reserve(static_cast<size_t>(kMaxQuadsPerDraw) * 6);
        for (uint32_t q = 0; q < kMaxQuadsPerDraw; ++q) {
            // The last quad, 16382, starts at 65528, so its highest index, 65531, still fits 16
            // bits.
            const auto d = static_cast<uint16_t>(q * 4);
            for (uint16_t index :
                 {d, uint16_t(d + 1), uint16_t(d + 2), uint16_t(d + 1), uint16_t(d + 3), uint16_t(d + 2)})
                list.push_back(index);
        }
        return list;
    }();
    return indices.data();
}

TGfxResult TGfxDevice::DrawQuadsUP(uint32_t quadCount, const void* vertices, uint32_t stride) {
    if (quadCount == 0 || quadCount > kMaxQuadsPerDraw) return Gfx::ERR_INVALIDCALL;
    return DrawIndexedPrimitiveUP(Gfx::PT_TRIANGLELIST, 0, quadCount * 4, quadCount * 2, GetQuadIndices(),
                                  Gfx::FMT_INDEX16, vertices, stride);
}

} // namespace TS50
