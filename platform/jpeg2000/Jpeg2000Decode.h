#pragma once

#include <cstdint>
#include <vector>

namespace TS50 {

// A decoded picture: width * height pixels of 4 bytes (blue, green, red, alpha), rows top to bottom.
struct Jpeg2000Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    bool alpha = false;
    std::vector<unsigned char> pixels;
};

enum class Jpeg2000DecodeResult { kDecoded, kUnknownFormat, kRefused, kUnusableSize };

// Decodes a whole ".jp2" file or bare codestream held in memory. Colour images take red, green and
// blue from components 0, 1 and 2 and alpha from the component marked as opacity (else a fourth
// component); grey images take grey from component 0 and alpha from component 1. A picture past
// `largestPixels` pixels is refused before its data is decoded.
Jpeg2000DecodeResult DecodeJpeg2000(const std::vector<unsigned char>& file, long long largestPixels,
                                    Jpeg2000Picture& picture);

} // namespace TS50
