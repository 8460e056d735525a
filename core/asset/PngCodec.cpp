#include "core/asset/PngCodec.h"

#include "core/asset/ImageCodecSupport.h"
#include "core/base/TTraceLog.h"
#include "core/files/FileFunctions.h"

#include <algorithm>
#include <cstdint>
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

// The file as the library sees it: the chunks the program uses pass whole, and every other chunk,
// known or not, is skipped by its length before the library sees its header, so that nothing it
// claims can make the library allocate or inflate. A skipped chunk costs reading its bytes, at most
// the file's size whatever its length field claims.
class PngUsedChunks {
public:
    explicit PngUsedChunks(TFile* file) : m_file(file) {}

    // Hands out the next `length` bytes of the used chunks. Null, or why it cannot: the file ends
    // first, or a chunk that must be understood to draw the picture is not one the decoder knows.
    const char* Read(unsigned char* data, size_t length) {
        while (length > 0) {
            if (m_headerLeft == 0 && m_bodyLeft == 0) {
                if (const char* refusal = NextUsedChunk()) return refusal;
            }
            size_t count = 0;
            if (m_headerLeft > 0) {
                count = std::min(length, m_headerLeft);
                std::memcpy(data, m_header + (sizeof(m_header) - m_headerLeft), count);
                m_headerLeft -= count;
            } else {
                count = static_cast<size_t>(std::min<uint64_t>(length, m_bodyLeft));
                if (FileRead(m_file, data, static_cast<uint32_t>(count)) != count) return kFileEnded;
                m_bodyLeft -= count;
            }
            data += count;
            length -= count;
        }
        return nullptr;
    }

private:
    static constexpr const char* kFileEnded = "Read Error";

    // The picture's header, palette, transparency, gamma, data and end: all that the decoding uses.
    static bool IsUsed(const unsigned char* type) {
        static const char kUsed[][5] = {"IHDR", "PLTE", "tRNS", "gAMA", "IDAT", "IEND"};
        for (const char* used : kUsed)
            if (std::memcmp(type, used, 4) == 0) return true;
        return false;
    }

    const char* NextUsedChunk() {
        for (;;) {
            if (FileRead(m_file, m_header, sizeof(m_header)) != sizeof(m_header)) return kFileEnded;
            const uint64_t length = png_get_uint_32(m_header);
            if (IsUsed(m_header + 4)) {
                m_headerLeft = sizeof(m_header);
                m_bodyLeft = length + 4; // and its checksum
                return nullptr;
            }
            // A critical chunk (upper case first letter) changes how the picture is drawn.
            if ((m_header[4] & 0x20) == 0) return "unknown critical chunk";
            if (!Skip(length + 4)) return kFileEnded;
        }
    }

    bool Skip(uint64_t count) {
        unsigned char scrap[4096];
        while (count > 0) {
            const uint32_t part = static_cast<uint32_t>(std::min<uint64_t>(count, sizeof(scrap)));
            if (FileRead(m_file, scrap, part) != part) return false;
            count -= part;
        }
        return true;
    }

    TFile* m_file;
    unsigned char m_header[8] = {}; // length and type of the chunk being handed out
    size_t m_headerLeft = 0;        // bytes of m_header not yet handed out
    uint64_t m_bodyLeft = 0;        // bytes of its data and checksum not yet handed out
};

void PngReadData(png_structp png, png_bytep data, png_size_t length) {
    auto* chunks = static_cast<PngUsedChunks*>(png_get_io_ptr(png));
    if (const char* refusal = chunks->Read(data, length)) png_error(png, refusal);
}

// The library's own bounds, behind the filter above: the picture's size (refused from the header);
// a chunk bound of the largest chunk it reads other than the data, a full palette of 768 bytes (the
// data has a bound of its own, from the picture's size; the library only warns past either when
// reading, and the handlers of the chunks used read no more than their fixed sizes, skipping the
// rest in pieces); and no room in its cache of text, suggested palettes and unknown chunks, which
// never reach it.
void LimitLibrary(png_structp png) {
    constexpr png_alloc_size_t kLargestUsedChunk = 1024;
    png_set_user_limits(png, static_cast<png_uint_32>(kLargestImagePixels),
                        static_cast<png_uint_32>(kLargestImagePixels));
    png_set_chunk_malloc_max(png, kLargestUsedChunk);
    png_set_chunk_cache_max(png, 1);
    // Were a chunk to pass the filter unused, the library would still skip it unread: every chunk it
    // knows but the ones the program uses, and every unknown one.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte kGamma[] = "gAMA";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kGamma, 1);
}

void PngWriteData(png_structp png, png_bytep data, png_size_t length) {
    auto* file = static_cast<TFile*>(png_get_io_ptr(png));
    if (FileWrite(file, data, static_cast<uint32_t>(length)) != length) png_error(png, "Write Error");
}

void PngFlush(png_structp) {}

// Decodes an open file whose 8 signature bytes were read and checked. Only plain data lives in
// this frame, so that a library error may jump back into it.
bool ReadPngFile(PngUsedChunks* file, const str& path, unsigned char*& pixels, int& width, int& height,
                 bool& alpha) {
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
    LimitLibrary(png);
    png_read_info(png, info);

    png_uint_32 w = png_get_image_width(png, info);
    png_uint_32 h = png_get_image_height(png, info);
    int depth = png_get_bit_depth(png, info);
    int colorType = png_get_color_type(png, info);
    bool hasTransparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Checked before the library sets up its rows for the size.
    size_t bytes = CheckedImageBytes(w, h, path);
    if (bytes == 0) png_error(png, "unusable image size");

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
    if (FileRead(file, signature, 8) == 8 && png_sig_cmp(signature, 0, 8) == 0) {
        PngUsedChunks chunks(file);
        ok = ReadPngFile(&chunks, path, pixels, width, height, alpha);
    } else {
        TraceLog(str::Printf("Could not read PNG file %s: not a PNG file", path.CStr()));
    }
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
