#pragma once

#include "core/base/str.h"

namespace TS50 {

// JPEG files through the engine's file layer. Pixels are 4 bytes each in the order blue, green,
// red, alpha, rows top to bottom.

// Decodes a JPEG file; greyscale images come out with blue = green = red, alpha is always 255.
// The buffer (width * height * 4 bytes, no row padding) must be freed with FreeJpegPixels.
// False, with no buffer, for a missing, damaged or oversized file, or one of more scans than any
// picture needs (refused with a log line naming it).
bool LoadJpeg(const str& path, unsigned char*& pixels, int& width, int& height);

// Writes pixels (rows pitch bytes apart; the alpha byte is ignored) as a baseline JPEG at
// quality * 100, truncated. False when the file cannot be written or the encoder fails.
bool SaveJpeg(const str& path, float quality, int width, int height, int pitch, const unsigned char* pixels);

void FreeJpegPixels(unsigned char* pixels);

} // namespace TS50
