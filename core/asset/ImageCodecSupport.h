#pragma once

#include "core/base/str.h"

#include <cstddef>

namespace TS50 {

// Byte size of a decoded image of 4-byte pixels, or 0 (after a trace-log line naming the file) when
// the size is empty or too large to address with the engine's int pitches.
size_t CheckedImageBytes(long long width, long long height, const str& path);

} // namespace TS50
