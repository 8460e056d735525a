#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Screen frames as PNG files: pixels are 0xAARRGGBB words, rows top to bottom.
struct FramePng {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    bool Write(const std::string& path) const;
    // False, leaving the frame empty, when the file is missing or not a PNG.
    bool Read(const std::string& path);
};
