/*
 * Keeps the six faces of a cube texture as one flat list of memory surfaces and forwards each lock
 * to the surface chosen by face and level. Face answers null when either is out of range, which
 * the lock calls turn into ERR_INVALIDCALL.
 */
#include "platform/record/TMemoryCubeTexture.h"

#include "platform/record/TMemoryTexture.h"

#include <algorithm>

namespace TS50 {

TMemoryCubeTexture::TMemoryCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format,
                                       uint32_t pool)
    : m_levelCount(levels == 0 ? TMemoryTexture::FullChainLength(edge, edge) : levels) {
    for (uint32_t face = 0; face < 6; ++face) {
        for (uint32_t i = 0; i < m_levelCount; ++i) {
            // The side halves with each level but stops at 1: an edge of 4 gives 4, 2, 1.
            const uint32_t side = std::max(edge >> i, 1u);
            m_surfaces.push_back(std::make_shared<TMemorySurface>(side, side, format, usage, pool, true));
        }
    }
}

TMemorySurface* TMemoryCubeTexture::Face(uint32_t face, uint32_t level) {
    if (face >= 6 || level >= m_levelCount) return nullptr;
    // A face's levels lie together: with 3 levels, face 2 level 1 is entry 2 * 3 + 1 = 7.
    return m_surfaces[face * m_levelCount + level].get();
}

TGfxResult TMemoryCubeTexture::GetLevelDesc(uint32_t level, TGfxSurfaceDesc& desc) const {
    if (level >= m_levelCount) return Gfx::ERR_INVALIDCALL;
    // The level alone indexes face 0, which can speak for the others since all faces are made
    // alike.
    return m_surfaces[level]->GetDesc(desc);
}

TGfxResult TMemoryCubeTexture::LockRect(uint32_t face, uint32_t level, TGfxLockedRect& locked,
                                        const TGfxRect* rect, uint32_t flags) {
    TMemorySurface* surface = Face(face, level);
    return surface ? surface->LockRect(locked, rect, flags) : Gfx::ERR_INVALIDCALL;
}

TGfxResult TMemoryCubeTexture::UnlockRect(uint32_t face, uint32_t level) {
    TMemorySurface* surface = Face(face, level);
    return surface ? surface->UnlockRect() : Gfx::ERR_INVALIDCALL;
}

} // namespace TS50
