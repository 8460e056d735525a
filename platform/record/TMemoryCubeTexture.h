/*
 * Declares a cube texture held in memory, whose surfaces are locked and unlocked by face and level
 * and whose layout is fixed at construction.
 */
#pragma once

#include "core/render/TGfxCubeTexture.h"
#include "platform/record/TMemorySurface.h"

#include <memory>
#include <vector>

namespace TS50 {

// A cube texture of the fake devices: six faces of memory surfaces.
class TMemoryCubeTexture : public TGfxCubeTexture {
public:
    // levels 0 asks for the full chain down to 1x1.
    TMemoryCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, uint32_t format, uint32_t pool);

    uint32_t GetLevelCount() const override { return m_levelCount; }
    void PreLoad() override {}
    TGfxResult GetLevelDesc(uint32_t level, TGfxSurfaceDesc& desc) const override;
    TGfxResult LockRect(uint32_t face, uint32_t level, TGfxLockedRect& locked, const TGfxRect* rect,
                        uint32_t flags) override;
    TGfxResult UnlockRect(uint32_t face, uint32_t level) override;

    // The texture keeps ownership of the surface; null when face or level is out of range.
    TMemorySurface* Face(uint32_t face, uint32_t level);

private:
    uint32_t m_levelCount;
    std::vector<std::shared_ptr<TMemorySurface>> m_surfaces; // face * levels + level
};

} // namespace TS50
