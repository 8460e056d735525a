#pragma once

#include "core/base/str.h"

#include <cstddef>

namespace TS50 {

// The most pixels a decoded image may have: as many as the largest texture holds (the renderer's
// maximum texture size, 2048 on each side). A larger image could never be shown whole, and
// decoding a forged header would take long and much memory, so it is refused before decoding.
constexpr long long kLargestImagePixels = 2048LL * 2048;

// Byte size of a decoded image of 4-byte pixels, or 0 (after a trace-log line naming the file) when
// the size is empty or has more than kLargestImagePixels pixels.
size_t CheckedImageBytes(long long width, long long height, const str& path);

} // namespace TS50
