#pragma once

#include "core/render/TGfxSurface.h"

#include <cstdint>
#include <vector>

namespace TS50 {

// A surface whose pixels are plain memory: the levels of the fake devices' textures, their back
// buffer, depth and off-screen surfaces. Render targets, the back buffer and depth surfaces refuse
// to lock, as a real device's would; their memory is reached through GetRenderTargetData.
class TMemorySurface : public TGfxSurface {
public:
    TMemorySurface(uint32_t width, uint32_t height, uint32_t format, uint32_t usage, uint32_t pool,
                   bool lockable);

    TGfxResult GetDesc(TGfxSurfaceDesc& desc) const override;
    TGfxResult LockRect(TGfxLockedRect& locked, const TGfxRect* rect, uint32_t flags) override;
    TGfxResult UnlockRect() override;

    // Direct access for the fake devices (copies between surfaces) and for tests.
    uint8_t* Bits() { return m_pixels.data(); }
    uint32_t Pitch() const { return m_pitch; }
    const TGfxSurfaceDesc& Desc() const { return m_desc; }
    bool IsLocked() const { return m_locked; }

private:
    TGfxSurfaceDesc m_desc;
    uint32_t m_pitch;
    bool m_lockable;
    bool m_locked = false;
    std::vector<uint8_t> m_pixels;
};

} // namespace TS50
