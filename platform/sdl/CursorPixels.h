#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace TS50 {

class TTexture;

// The pixels of a cursor texture (bytes blue, green, red, alpha per pixel), rows top down
// without padding; false when the texture has no readable pixels.
bool ReadCursorPixels(const std::shared_ptr<TTexture>& texture, std::vector<uint32_t>& pixels, int& width,
                      int& height);

} // namespace TS50
