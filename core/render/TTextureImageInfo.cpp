/*
 * Brings an image's source rectangle inside its source texture, and leaves the record alone when
 * there is no source.
 */
#include "core/render/TTextureImageInfo.h"

#include "core/base/TTraceLog.h"
#include "core/render/TTexture.h"

#include <algorithm>

namespace TS50 {

void TTextureImageInfo::Validate() {
    if (!source) return;
    const int width = source->GetWidth();
    const int height = source->GetHeight();
    TRect& r = sourceRect;
    if (r.left < 0 || r.top < 0 || r.right > width || r.bottom > height) {
        TraceLog(str::Printf("Bad TTextureInfo [%s] sourceRect[%d,%d][%d,%d] sourceTexture %d,%d",
                             name.CStr(), r.left, r.top, r.right, r.bottom, width, height));
        // On a 64 by 64 source, [-4,0][70,64] becomes [0,0][64,64]. A right edge of 0 stays 0 and
        // keeps its special meaning.
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, width);
        r.bottom = std::min(r.bottom, height);
    }
}

} // namespace TS50
