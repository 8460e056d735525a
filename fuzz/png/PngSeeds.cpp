// Small PNG files of the colour types and depths the decoder expands; and pictures of one pixel
// carrying compressed text chunks that would each inflate to 8 MB.
#include <cstdio>
#include <functional>
#include <png.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

// Writes a PNG file through the library; `body` sets its header and writes its rows and chunks.
void WriteFile(const std::string& path, const std::function<void(png_structp, png_infop)>& body) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return;
    }
    png_init_io(png, file);
    body(png, info);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

void Write(const std::string& path, int width, int height, int colourType, int depth, bool withTransparency,
           bool withGamma, bool interlaced) {
    WriteFile(path, [&](png_structp png, png_infop info) {
        png_set_IHDR(png, info, width, height, depth, colourType,
                     interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        if (colourType == PNG_COLOR_TYPE_PALETTE) {
            png_color palette[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
            png_set_PLTE(png, info, palette, 4);
        }
        if (withTransparency) {
            png_byte alpha[4] = {0, 128, 255, 255};
            png_color_16 grey{};
            if (colourType == PNG_COLOR_TYPE_PALETTE)
                png_set_tRNS(png, info, alpha, 4, nullptr);
            else
                png_set_tRNS(png, info, nullptr, 0, &grey);
        }
        if (withGamma) png_set_gAMA(png, info, 0.45455);
        png_write_info(png, info);
        const int channels = png_get_channels(png, info);
        const size_t rowBytes = (size_t(width) * channels * depth + 7) / 8;
        std::vector<png_byte> row(rowBytes);
        const int passes = interlaced ? png_set_interlace_handling(png) : 1;
        for (int pass = 0; pass < passes; ++pass)
            for (int y = 0; y < height; ++y) {
                for (size_t i = 0; i < rowBytes; ++i)
                    row[i] = png_byte((i * 37 + y * 11) & 0xFF);
                png_write_row(png, row.data());
            }
    });
}

// A picture of one pixel with `count` chunks of the given type, each with nearly 8 MB of text
// compressed to under 8 kB (zTXt: keyword, method, data; iTXt: keyword, flag, method, language,
// translated keyword, data).
void WriteTextBombs(const std::string& path, const char* type, int count) {
    const std::string text(7900000, 'a');
    uLongf packedSize = compressBound(text.size());
    std::vector<png_byte> packed(packedSize);
    compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9);
    std::vector<png_byte> chunk = {'k', 0};
    if (std::string(type) == "iTXt")
        chunk.insert(chunk.end(), {1, 0, 0, 0});
    else
        chunk.push_back(0);
    chunk.insert(chunk.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
    WriteFile(path, [&](png_structp png, png_infop info) {
        png_set_IHDR(png, info, 1, 1, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int i = 0; i < count; ++i)
            png_write_chunk(png, reinterpret_cast<png_const_bytep>(type), chunk.data(), chunk.size());
        png_byte row[4] = {10, 20, 30, 255};
        png_write_row(png, row);
    });
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    Write(folder + "/rgba8.png", 5, 3, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, false);
    Write(folder + "/rgb16-gamma.png", 3, 2, PNG_COLOR_TYPE_RGB, 16, false, true, false);
    Write(folder + "/palette-trns.png", 4, 4, PNG_COLOR_TYPE_PALETTE, 2, true, false, false);
    Write(folder + "/grey1.png", 9, 2, PNG_COLOR_TYPE_GRAY, 1, false, false, false);
    Write(folder + "/grey-alpha-interlaced.png", 6, 6, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false, true);
    Write(folder + "/grey-trns.png", 2, 2, PNG_COLOR_TYPE_GRAY, 8, true, false, false);
    // 126 MB of text in 123 kB, read and kept by the library before its text chunks were skipped.
    WriteTextBombs(folder + "/ztxt-16-of-8mb.png", "zTXt", 16);
    WriteTextBombs(folder + "/itxt-16-of-8mb.png", "iTXt", 16);
    return 0;
}
