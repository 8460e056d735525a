// The JPEG decoder on an arbitrary file.
#include "core/asset/JpegCodec.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"

#include <cstdint>

using namespace TS50;

// Puts the input behind a file name, since the decoder loads by name, and treats a refused picture
// as a normal result.
int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    FuzzInputFile input("fuzz.jpg", data, size);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    if (LoadJpeg(input.Name(), pixels, width, height)) {
        // Four bytes per pixel, so 16 x 12 reads index 767; volatile keeps the read, which touches
        // memory past a buffer smaller than the reported size.
        volatile unsigned char last = pixels[size_t(width) * size_t(height) * 4 - 1];
        (void)last;
        FreeJpegPixels(pixels);
    }
    return 0;
}
