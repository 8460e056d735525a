// Small PNG files of the colour types and depths the decoder expands; pictures of one pixel carrying
// compressed text chunks that would each inflate to 8 MB; and pictures of a hundred bytes holding a
// chunk whose length field claims up to 2 GB, of every kind the decoder does not use and of the ones
// it does.
#include <cctype>
#include <cstdint>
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

void AppendBigEndian(std::vector<png_byte>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<png_byte>(value >> shift));
}

void AppendChunk(std::vector<png_byte>& out, const char* type, const std::vector<png_byte>& data,
                 uint32_t claimed) {
    AppendBigEndian(out, claimed);
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    if (!data.empty())
        crc = crc32(crc, data.data(), static_cast<uInt>(data.size())); // a null start resets it
    AppendBigEndian(out, static_cast<uint32_t>(crc));
}

void AppendChunk(std::vector<png_byte>& out, const char* type, const std::vector<png_byte>& data) {
    AppendChunk(out, type, data, static_cast<uint32_t>(data.size()));
}

// A grey picture of 1 x 1 pixel with `count` chunks of `type` between its header and its data, each
// of `size` bytes (of a pattern) whose length field claims `claimed` bytes.
void WriteChunks(const std::string& path, const char* type, uint32_t claimed, size_t size, int count = 1) {
    std::vector<png_byte> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    AppendChunk(out, "IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0, 0});
    std::vector<png_byte> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<png_byte>(i * 13);
    for (int i = 0; i < count; ++i)
        AppendChunk(out, type, data, claimed);
    AppendChunk(out, "IDAT", {0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01});
    AppendChunk(out, "IEND", {});
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(out.data(), 1, out.size(), file);
        std::fclose(file);
    }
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
    // The library allocated (and zeroed) what these chunks claim before it read their data: 2 GB,
    // 15 s for the first, in a file of about a hundred bytes. Now the chunks the picture does not
    // need never reach it, and those it needs are held to its own chunk bound.
    WriteChunks(folder + "/pcal-claiming-2gb.png", "pCAL", 0x7FFFFFF0, 40);
    WriteChunks(folder + "/scal-claiming-1gb.png", "sCAL", 0x40000000, 40);
    WriteChunks(folder + "/splt-claiming-256mb.png", "sPLT", 0x10000000, 40);
    for (const char* type : {"hIST", "sBIT", "cHRM", "bKGD", "pHYs", "oFFs", "tIME", "eXIf", "iCCP", "sRGB",
                             "sTER", "vpAg", "PLTE", "tRNS", "gAMA", "IDAT"}) {
        std::string name = type;
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        WriteChunks(folder + "/" + name + "-claiming-2gb.png", type, 0x7FFFFFF0, 40);
    }
    // Skipped chunks as the file holds them: 4,000 empty unknown ones, and 60 kB of one.
    WriteChunks(folder + "/unknown-4000-empty.png", "vpAg", 0, 0, 4000);
    WriteChunks(folder + "/exif-60kb.png", "eXIf", 60000, 60000);
    return 0;
}
