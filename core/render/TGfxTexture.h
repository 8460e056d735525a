#pragma once

#include "core/render/TGfxBaseTexture.h"
#include "core/render/TGfxSurface.h"

#include <memory>

namespace TS50 {

// A plain device texture. Textures that are not render targets keep their pixels in memory the CPU
// can reach: they may be locked and filled on any thread, and the device takes the pixels when the
// texture is next drawn with. Render targets live on the device: lock their level 0 only through
// GetRenderTargetData into an off-screen surface, on the main thread.
class TGfxTexture : public TGfxBaseTexture {
public:
    bool IsCube() const override { return false; }

    virtual TGfxResult GetLevelDesc(uint32_t level, TGfxSurfaceDesc& desc) const = 0;

    // The surface of one level (for render targets: the surface to set as the device's target).
    virtual TGfxResult GetSurfaceLevel(uint32_t level, std::shared_ptr<TGfxSurface>& surface) = 0;

    virtual TGfxResult LockRect(uint32_t level, TGfxLockedRect& locked, const TGfxRect* rect,
                                uint32_t flags) = 0;
    virtual TGfxResult UnlockRect(uint32_t level) = 0;

    // Takes `pixels` as the level's contents in place of a copy written through a lock: the level's
    // width x height pixels of 4 bytes, rows packed, as the level's format stores them. `release`
    // frees them once the texture is done with them. False, with nothing taken, where a texture
    // cannot; the caller then writes them through a lock.
    virtual bool TakeLevelPixels(uint32_t level, uint8_t* pixels, void (*release)(uint8_t*)) { return false; }
};

} // namespace TS50
