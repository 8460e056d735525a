/*
 * Makes a chain of memory surfaces of falling size and passes the level calls on to them after a
 * range check. Ownership is shared, so a surface from GetSurfaceLevel outlives the texture if the
 * caller keeps it.
 */
#include "platform/record/TMemoryTexture.h"

#include <algorithm>

namespace TS50 {

uint32_t TMemoryTexture::FullChainLength(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    // The longer side decides, halved with rounding down: 5x3 goes 5, 2, 1 and has 3 levels.
    for (uint32_t side = std::max(width, height); side > 1; side /= 2)
        ++levels;
    return levels;
}

TMemoryTexture::TMemoryTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                               uint32_t format, uint32_t pool) {
    // The automatic chain overrides whatever count was asked for, so just the top level is stored.
    if (usage & Gfx::USAGE_AUTOGENMIPMAP) levels = 1;
    if (levels == 0) levels = FullChainLength(width, height);
    const bool lockable = !(usage & Gfx::USAGE_RENDERTARGET);
    for (uint32_t i = 0; i < levels; ++i) {
        // The shorter side stops at 1 while the longer goes on: 16x4 gives 16x4, 8x2, 4x1, 2x1,
        // 1x1.
        m_levels.push_back(std::make_shared<TMemorySurface>(
            std::max(width >> i, 1u), std::max(height >> i, 1u), format, usage, pool, lockable));
    }
}

TGfxResult TMemoryTexture::GetLevelDesc(uint32_t level, TGfxSurfaceDesc& desc) const {
    if (level >= m_levels.size()) return Gfx::ERR_INVALIDCALL;
    return m_levels[level]->GetDesc(desc);
}

TGfxResult TMemoryTexture::GetSurfaceLevel(uint32_t level, std::shared_ptr<TGfxSurface>& surface) {
    if (level >= m_levels.size()) return Gfx::ERR_INVALIDCALL;
    surface = m_levels[level];
    return Gfx::OK;
}

TGfxResult TMemoryTexture::LockRect(uint32_t level, TGfxLockedRect& locked, const TGfxRect* rect,
                                    uint32_t flags) {
    if (level >= m_levels.size()) return Gfx::ERR_INVALIDCALL;
    return m_levels[level]->LockRect(locked, rect, flags);
}

TGfxResult TMemoryTexture::UnlockRect(uint32_t level) {
    if (level >= m_levels.size()) return Gfx::ERR_INVALIDCALL;
    return m_levels[level]->UnlockRect();
}

} // namespace TS50
