#include "core/asset/ImageCodecSupport.h"

#include "core/base/TTraceLog.h"

#include <climits>

namespace TS50 {

size_t CheckedImageBytes(long long width, long long height, const str& path) {
    // Each side must fit a pitch in bytes, and the whole buffer an int byte count, so that no
    // row or buffer offset computed later can overflow.
    constexpr long long kMaxBytes = INT_MAX;
    if (width <= 0 || height <= 0 || width > kMaxBytes / 4 || height > kMaxBytes / 4 ||
        width * height > kMaxBytes / 4) {
        TraceLog(str::Printf("Image %s has an unusable size %lldx%lld", path.CStr(), width, height));
        return 0;
    }
    return static_cast<size_t>(width * height * 4);
}

} // namespace TS50
