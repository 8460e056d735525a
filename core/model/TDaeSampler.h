#pragma once

#include "core/render/TTextureSampling.h"

#include <memory>

namespace TS50 {

class TTexture;

// A COLLADA effect's texture sampler: the image it reads and how (unknown until it says).
struct TDaeSampler {
    std::shared_ptr<TTexture> texture;
    TTextureFilter filter = kFilterUnknown;
    TTextureAddress addressU = kAddressUnknown;
    TTextureAddress addressV = kAddressUnknown;
};

} // namespace TS50
