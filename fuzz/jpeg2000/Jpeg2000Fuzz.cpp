// The JPEG-2000 codec on an arbitrary file (".jp2" boxes or a bare codestream), as the game runs it:
// the pre-read in this process, under the harness's cost check, then the decoder program beside the
// harness, capped by the system.
#include "core/asset/Jpeg2000Codec.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"
#include "platform/posix/TPosixCappedProcess.h"

#include <cstdint>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    TPosixCappedProcess::BindDefault();
    FuzzInputFile input("fuzz.jp2", data, size);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    bool alpha = false;
    if (LoadJpeg2000(input.Name(), pixels, width, height, alpha)) {
        volatile unsigned char last = pixels[size_t(width) * size_t(height) * 4 - 1];
        (void)last;
        FreeJpeg2000Pixels(pixels);
    }
    return 0;
}
