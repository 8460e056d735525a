#include "core/asset/PngCodec.h"

#include "core/asset/ImageCodecSupport.h"
#include "core/base/TTraceLog.h"
#include "core/files/FileFunctions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>

namespace TS50 {

namespace {

constexpr double kDisplayGamma = 2.2;

// Where the library's error routine leaves its message before jumping back.
struct PngErrorText {
    char text[256];
};

void PngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<PngErrorText*>(png_get_error_ptr(png));
    std::snprintf(error->text, sizeof(error->text), "%s", message ? message : "");
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngReadData(png_structp png, png_bytep data, png_size_t length) {
    auto* file = static_cast<TFile*>(png_get_io_ptr(png));
    if (FileRead(file, data, static_cast<uint32_t>(length)) != length) png_error(png, "Read Error");
}

void PngWriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* file = static_cast<TFile*>(png_get_io_ptr(png));
    if (FileWrite(file, data, static_cast<uint32_t>(length)) != length) png_error(png, "Write Error");
}

void PngFlush(png_structp) {}

// Decodes an open file whose 8 signature bytes were read and checked. Only plain data lives in
// this frame, so that a library error may jump back into it.
bool ReadPngFile(TFile* file, const str& path, unsigned char*& pixels, int& width, int& height, bool& alpha) {
    PngErrorText error = {};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, PngError, PngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    unsigned char* volatile buffer = nullptr;
    png_bytep* volatile rows = nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(rows);
        std::free(buffer);
        TraceLog(str::Printf("Could not read PNG file %s: %s", path.CStr(), error.text));
        return false;
    }
    png_set_read_fn(png, file, PngReadData);
    png_set_sig_bytes(png, 8);
    // Text and colour profiles are never used: skipped unread. The library would inflate each
    // compressed one (up to 8 MB, a thousand times its size) and keep it.
    static const png_byte kUnused[] = "iCCP\0iTXt\0tEXt\0zTXt";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kUnused, sizeof(kUnused) / 5);
    png_read_info(png, info);

    png_uint_32 w = png_get_image_width(png, info);
    png_uint_32 h = png_get_image_height(png, info);
    int depth = png_get_bit_depth(png, info);
    int colorType = png_get_color_type(png, info);
    bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

    if (depth == 16) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE || depth < 8 || hasTransparency) png_set_expand(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // Fills only rows that are still without alpha after expansion.
    if ((colorType & PNG_COLOR_MASK_ALPHA) == 0) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    double fileGamma = 0;
    if (png_get_gAMA(png, info, &fileGamma)) png_set_gamma(png, kDisplayGamma, fileGamma);
    png_set_interlace_handling(png);

    bool hasAlpha =
        (colorType & PNG_COLOR_MASK_ALPHA) != 0 || (colorType == PNG_COLOR_TYPE_PALETTE && hasTransparency);

    png_read_update_info(png, info);
    size_t bytes = CheckedImageBytes(w, h, path);
    if (bytes == 0) png_error(png, "unusable image size");
    size_t rowBytes = static_cast<size_t>(w) * 4;
    if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "unexpected row layout");

    buffer = static_cast<unsigned char*>(std::calloc(bytes, 1));
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * h));
    if (buffer == nullptr || rows == nullptr) png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = buffer + y * rowBytes;
    png_read_image(png, rows);
    png_read_end(png, nullptr);

    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    pixels = buffer;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    alpha = hasAlpha;
    return true;
}

bool WritePngFile(TFile* file, const str& path, int width, int height, int pitch,
                  const unsigned char* pixels) {
    PngErrorText error = {};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, PngError, PngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    png_bytep* volatile rows = nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::free(rows);
        TraceLog(str::Printf("Could not write PNG file %s: %s", path.CStr(), error.text));
        return false;
    }
    png_set_write_fn(png, file, PngWriteData, PngFlush);
    if (width <= 0 || height <= 0) png_error(png, "empty image");
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * static_cast<size_t>(height)));
    if (rows == nullptr) png_error(png, "out of memory");
    for (int y = 0; y < height; ++y)
        rows[y] = const_cast<unsigned char*>(pixels) + static_cast<ptrdiff_t>(y) * pitch;
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    std::free(rows);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool LoadPng(const str& path, unsigned char*& pixels, int& width, int& height, bool& alpha) {
    pixels = nullptr;
    width = 0;
    height = 0;
    alpha = false;
    TFile* file = FileOpen(path, kFileRead);
    if (file == nullptr) return false;
    unsigned char signature[8];
    bool ok = false;
    if (FileRead(file, signature, 8) == 8 && png_sig_cmp(signature, 0, 8) == 0)
        ok = ReadPngFile(file, path, pixels, width, height, alpha);
    else
        TraceLog(str::Printf("Could not read PNG file %s: not a PNG file", path.CStr()));
    FileClose(file);
    return ok;
}

bool SavePng(const str& path, int width, int height, int pitch, const unsigned char* pixels) {
    if (pixels == nullptr) return false;
    TFile* file = FileOpen(path, kFileWrite);
    if (file == nullptr) return false;
    bool ok = WritePngFile(file, path, width, height, pitch, pixels);
    FileClose(file);
    return ok;
}

void FreePngPixels(unsigned char* pixels) {
    std::free(pixels);
}

} // namespace TS50
