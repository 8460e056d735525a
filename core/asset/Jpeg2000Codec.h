#pragma once

#include "core/base/str.h"

namespace TS50 {

// JPEG-2000 files (".jp2" boxes or a bare codestream) through the engine's file layer. Pixels are
// 4 bytes each in the order blue, green, red, alpha, rows top to bottom.

// Decodes the file. Colour images take red, green and blue from components 0, 1 and 2 and alpha
// from the component marked as opacity (else a fourth component); grey images take grey from
// component 0 and alpha from component 1; a palette is applied. alpha tells whether an alpha
// component was found. The buffer (width * height * 4 bytes) must be freed with FreeJpeg2000Pixels.
// False, with no buffer and one log line naming the file, for a missing, unknown, damaged, truncated
// or oversized file; for boxes that cannot be followed to the codestream; for headers that ask for
// more tiles, quality layers or decomposition levels than any picture needs, or for a set-up (the
// components a palette makes included) that would cost the decoder more work than a picture of the
// largest size (refused before the decoder reads it; Jpeg2000SetUp.h). The decode itself runs in
// the decoder program beside the executable (Jpeg2000DecoderReply.h), through the bound
// TCappedProcess, under the system's limits on its time and memory: a file past them, and a reply
// that is not exactly a picture, is refused. Safe to call from several threads at once.
bool LoadJpeg2000(const str& path, unsigned char*& pixels, int& width, int& height, bool& alpha);

void FreeJpeg2000Pixels(unsigned char* pixels);

} // namespace TS50
