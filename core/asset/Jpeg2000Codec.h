#pragma once

#include "core/base/str.h"

namespace TS50 {

// JPEG-2000 files (".jp2" boxes or a bare codestream) through the engine's file layer. Pixels are
// 4 bytes each in the order blue, green, red, alpha, rows top to bottom.

// Decodes the file. Colour images take red, green and blue from components 0, 1 and 2 and alpha
// from the component marked as opacity (else a fourth component); grey images take grey from
// component 0 and alpha from component 1. alpha tells whether an alpha component was found. The
// buffer (width * height * 4 bytes) must be freed with FreeJpeg2000Pixels. False, with no buffer,
// for a missing, unknown, damaged, truncated or oversized file, and for one whose headers ask for
// more tiles, quality layers or decomposition levels than any picture needs, or for a set-up that
// would cost the decoder more work than a picture of the largest size (refused before the decoder
// reads it, with a log line naming it; Jpeg2000SetUp.h).
bool LoadJpeg2000(const str& path, unsigned char*& pixels, int& width, int& height, bool& alpha);

void FreeJpeg2000Pixels(unsigned char* pixels);

} // namespace TS50
