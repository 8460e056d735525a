#include "core/asset/ImageCodecSupport.h"

#include "core/base/TTraceLog.h"

namespace TS50 {

size_t CheckedImageBytes(long long width, long long height, const str& path) {
    // Each side is checked first, so that the product cannot overflow.
    if (width <= 0 || height <= 0 || width > kLargestImagePixels || height > kLargestImagePixels ||
        width * height > kLargestImagePixels) {
        TraceLog(str::Printf("Image %s has an unusable size %lldx%lld", path.CStr(), width, height));
        return 0;
    }
    return static_cast<size_t>(width * height * 4);
}

} // namespace TS50
