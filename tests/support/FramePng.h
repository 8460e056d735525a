#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace TS50::support {

// Screen frames as PNG files: pixels are 0xAARRGGBB words, rows top to bottom.
struct FramePng {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    bool Write(const std::string& path) const;
    // False, leaving the frame empty, when the file is missing or not a PNG.
    bool Read(const std::string& path);

    // Empty when every pixel not ignored equals the stored frame's, each channel within `tolerance`;
    // otherwise how many differ, by how much at most, and the first of them, for a test's failure
    // message.
    std::string DifferenceFrom(const FramePng& stored, const std::function<bool(size_t index)>& ignored = {},
                               int tolerance = 0) const;
};

} // namespace TS50::support
