#pragma once

#include "core/render/TGfxBaseTexture.h"

namespace TS50 {

// A cube texture: six square faces (Gfx::CUBE_POSX ... Gfx::CUBE_NEGZ), each with its levels.
class TGfxCubeTexture : public TGfxBaseTexture {
public:
    bool IsCube() const override { return true; }

    virtual TGfxResult GetLevelDesc(uint32_t level, TGfxSurfaceDesc& desc) const = 0;
    virtual TGfxResult LockRect(uint32_t face, uint32_t level, TGfxLockedRect& locked, const TGfxRect* rect,
                                uint32_t flags) = 0;
    virtual TGfxResult UnlockRect(uint32_t face, uint32_t level) = 0;
};

} // namespace TS50
