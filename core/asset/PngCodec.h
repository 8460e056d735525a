#pragma once

#include "core/base/str.h"

namespace TS50 {

// PNG files through the engine's file layer. Pixels are 4 bytes each in the order blue, green,
// red, alpha, rows top to bottom.

// Decodes a PNG file of any colour type and depth (16-bit samples are cut to 8, palettes and
// greys expanded, a missing alpha filled with 255, the file's gamma corrected for 2.2). alpha tells
// whether the file has an alpha channel (a palette with a transparency chunk counts). The buffer
// (width * height * 4 bytes, no row padding) must be freed with FreePngPixels. False, with no
// buffer, for a missing, damaged, truncated or oversized file.
bool LoadPng(const str& path, unsigned char*& pixels, int& width, int& height, bool& alpha);

// Writes pixels (rows pitch bytes apart) as an 8-bit RGBA PNG. False when the file cannot be written.
bool SavePng(const str& path, int width, int height, int pitch, const unsigned char* pixels);

void FreePngPixels(unsigned char* pixels);

} // namespace TS50
