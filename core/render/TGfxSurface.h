#pragma once

#include "core/render/TGfxResource.h"
#include "core/render/TGfxTypes.h"

namespace TS50 {

// A two-dimensional image of the device: a texture level, the back buffer, a depth surface or a plain
// off-screen surface in system memory. Pixels are 32-bit words in the surface's format, rows top to
// bottom.
class TGfxSurface : public TGfxResource {
public:
    virtual TGfxResult GetDesc(TGfxSurfaceDesc& desc) const = 0;

    // Hands out the pixels of the whole surface (rect null) or of a rectangle of it. Only surfaces
    // whose memory the CPU can reach lock: texture levels, off-screen surfaces; not the back buffer,
    // depth surfaces or render targets (read those back with GetRenderTargetData).
    virtual TGfxResult LockRect(TGfxLockedRect& locked, const TGfxRect* rect, uint32_t flags) = 0;
    virtual TGfxResult UnlockRect() = 0;
};

} // namespace TS50
