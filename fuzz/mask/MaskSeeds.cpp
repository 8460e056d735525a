// Seeds for the mask harness: a PNG or JPEG picture and a PNG or JPEG mask, of equal and of
// different sizes, in the harness's framing.
#include <cstdint>
#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// libpng calls this for each piece of output; the io pointer is the vector that Png registers, so
// pieces are appended in order.
void PngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

Bytes Png(int width, int height) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngWrite, nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    Bytes row(size_t(width) * 4);
    for (int y = 0; y < height; ++y) {
        // Values wrap modulo 256, alpha included: the first row starts 0, 40, 80, 120, and its
        // eighth byte is 280, stored as 24.
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<unsigned char>(i * 40 + y * 90);
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes Jpeg(int width, int height) {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // The error manager must be set before jpeg_create_compress, which may already report through
    // it; the standard one ends the process on a fatal error.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    Bytes row(size_t(width) * 3);
    // jpeg_write_scanlines advances next_scanline, which both ends this loop and shifts the
    // pattern from row to row.
    while (info.next_scanline < info.image_height) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<unsigned char>(i * 20 + info.next_scanline * 50);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // buffer and size are final only after jpeg_finish_compress; the library leaves the memory to
    // the caller, hence the copy and then free.
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return out;
}

void Write(const std::string& path, unsigned char formats, const Bytes& image, const Bytes& mask) {
    // Braces make a vector of one byte; parentheses would make one of that many zeros.
    Bytes file{formats};
    // Low byte first: 300 bytes are stored as 44, 1, 0, 0. The mask needs no length, being
    // whatever follows the image.
    for (int i = 0; i < 4; ++i)
        file.push_back(static_cast<unsigned char>(image.size() >> (8 * i)));
    file.insert(file.end(), image.begin(), image.end());
    file.insert(file.end(), mask.begin(), mask.end());
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    // The number must match the encoders called: 1 for a JPEG image plus 2 for a JPEG mask.
    Write(folder + "/png-png", 0, Png(6, 5), Png(6, 5));
    Write(folder + "/jpeg-png-smaller-mask", 1, Jpeg(9, 8), Png(4, 3));
    Write(folder + "/png-jpeg-larger-mask", 2, Png(3, 3), Jpeg(16, 8));
    Write(folder + "/jpeg-jpeg", 3, Jpeg(8, 8), Jpeg(8, 8));
    return 0;
}
