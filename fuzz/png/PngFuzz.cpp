// The PNG decoder on an arbitrary file.
#include "core/asset/PngCodec.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"

#include <cstdint>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    FuzzInputFile input("fuzz.png", data, size);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    bool alpha = false;
    if (LoadPng(input.Name(), pixels, width, height, alpha)) {
        // Touch the last pixel: the buffer must hold the whole image.
        volatile unsigned char last = pixels[size_t(width) * size_t(height) * 4 - 1];
        (void)last;
        FreePngPixels(pixels);
    }
    return 0;
}
