#pragma once

#include "core/system/TNullPlatformData.h"

namespace TS50::support {

// A headless application object whose device is always ready to draw.
class TReadyPlatformData : public TNullPlatformData {
public:
    bool HasDevice() const override { return true; }
};

} // namespace TS50::support
