#pragma once

#include "core/render/TGfxResource.h"
#include "core/render/TGfxTypes.h"

namespace TS50 {

// What every device texture (plain or cube) answers.
class TGfxBaseTexture : public TGfxResource {
public:
    virtual uint32_t GetLevelCount() const = 0;

    // Asks the device to make the texture resident now. A hint; may do nothing.
    virtual void PreLoad() = 0;

    virtual bool IsCube() const = 0;
};

} // namespace TS50
