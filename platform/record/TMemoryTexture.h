#pragma once

#include "core/render/TGfxTexture.h"
#include "platform/record/TMemorySurface.h"

#include <memory>
#include <vector>

namespace TS50 {

// A plain texture of the fake devices: one memory surface per level.
class TMemoryTexture : public TGfxTexture {
public:
    // levels 0 means the full chain; an automatically made chain shows one level, as on a real device.
    TMemoryTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                   uint32_t pool);

    uint32_t GetLevelCount() const override { return static_cast<uint32_t>(m_levels.size()); }
    void PreLoad() override {}
    TGfxResult GetLevelDesc(uint32_t level, TGfxSurfaceDesc& desc) const override;
    TGfxResult GetSurfaceLevel(uint32_t level, std::shared_ptr<TGfxSurface>& surface) override;
    TGfxResult LockRect(uint32_t level, TGfxLockedRect& locked, const TGfxRect* rect,
                        uint32_t flags) override;
    TGfxResult UnlockRect(uint32_t level) override;

    TMemorySurface* Level(uint32_t level) {
        return level < m_levels.size() ? m_levels[level].get() : nullptr;
    }

    // The number of levels of a full chain down to 1x1.
    static uint32_t FullChainLength(uint32_t width, uint32_t height);

private:
    std::vector<std::shared_ptr<TMemorySurface>> m_levels;
};

} // namespace TS50
