#pragma once

#include "core/base/TRect.h"
#include "core/base/str.h"
#include "core/render/TImageInfo.h"

#include <memory>

namespace TS50 {

class TTexture;

// An image waiting for its place in an atlas page: the packer's record plus where its pixels
// come from and the name its packed copy is registered under.
class TTextureImageInfo : public TImageInfo {
public:
    TTextureImageInfo(int width, int height, bool noRotate, const std::shared_ptr<TTexture>& source,
                      const TRect& sourceRect, const str& name)
        : TImageInfo(width, height, noRotate), source(source), sourceRect(sourceRect), name(name) {}

    // Clamps the source rectangle to the source texture, with a log line when it reached outside.
    void Validate();

    std::shared_ptr<TTexture> source;
    TRect sourceRect; // a right edge of 0 means the whole source image
    str name;
};

} // namespace TS50
