// pngrepack FILE...
//
// Writes each PNG file again with no row filters and the fastest compression. The SVG renderer
// writes its pictures with adaptive filters, whose undoing is most of what decoding costs: the game
// reads these in about half the time, which is time before its first frame. The files grow by a
// few per cent. The pixels, their format and the chunks that change how they are read (palette,
// transparency, gamma) stay as they were; the other chunks are dropped. A file that cannot be read
// is left alone and named on stderr, and the exit status is 1; the new file replaces the old one
// only once it is written whole.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Picture {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colorType = 0;
    std::vector<png_color> palette;
    std::vector<png_byte> transparency;
    png_color_16 transparentColor{};
    bool hasTransparency = false;
    bool hasGamma = false;
    png_fixed_point gamma = 0;
    bool hasSrgb = false;
    int srgbIntent = 0;
    std::vector<std::vector<png_byte>> rows;
    // Where libpng writes the rows. Kept here, with the caller, so that a jump back from an error
    // finds the pointers' storage where it was put.
    std::vector<png_bytep> rowPointers;
};

struct Failure {
    std::string message;
};

void OnError(png_structp png, png_const_charp message) {
    static_cast<Failure*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

bool Read(const std::string& path, Picture& picture, Failure& failure) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        failure.message = "cannot open it";
        return false;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        if (failure.message.empty()) failure.message = "out of memory";
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    int interlace = 0;
    png_get_IHDR(png, info, &picture.width, &picture.height, &picture.depth, &picture.colorType, &interlace,
                 nullptr, nullptr);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_colorp palette = nullptr;
    int colours = 0;
    if (png_get_PLTE(png, info, &palette, &colours)) picture.palette.assign(palette, palette + colours);
    png_bytep alphas = nullptr;
    int count = 0;
    png_color_16p colour = nullptr;
    if (png_get_tRNS(png, info, &alphas, &count, &colour)) {
        picture.hasTransparency = true;
        if (alphas) picture.transparency.assign(alphas, alphas + count);
        if (colour) picture.transparentColor = *colour;
    }
    picture.hasGamma = png_get_gAMA_fixed(png, info, &picture.gamma) != 0;
    picture.hasSrgb = png_get_sRGB(png, info, &picture.srgbIntent) != 0;
    picture.rows.assign(picture.height, std::vector<png_byte>(png_get_rowbytes(png, info)));
    for (auto& row : picture.rows)
        picture.rowPointers.push_back(row.data());
    png_read_image(png, picture.rowPointers.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

bool Write(const std::string& path, Picture& picture, Failure& failure) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        failure.message = "cannot write " + path;
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        if (failure.message.empty()) failure.message = "out of memory";
        return false;
    }
    png_init_io(png, file);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, picture.width, picture.height, picture.depth, picture.colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (!picture.palette.empty())
        png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
    if (picture.hasTransparency)
        png_set_tRNS(png, info, picture.transparency.empty() ? nullptr : picture.transparency.data(),
                     static_cast<int>(picture.transparency.size()), &picture.transparentColor);
    if (picture.hasGamma) png_set_gAMA_fixed(png, info, picture.gamma);
    if (picture.hasSrgb) png_set_sRGB(png, info, picture.srgbIntent);
    png_write_info(png, info);
    for (auto& row : picture.rows)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 || (failure.message = "cannot write " + path, false);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pngrepack FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        const std::string written = path + ".repack";
        Picture picture;
        Failure failure;
        if (!Read(path, picture, failure) || !Write(written, picture, failure) ||
            std::rename(written.c_str(), path.c_str()) != 0) {
            std::remove(written.c_str());
            std::fprintf(stderr, "pngrepack: %s: %s\n", path.c_str(),
                         failure.message.empty() ? "cannot replace it" : failure.message.c_str());
            status = 1;
        }
    }
    return status;
}
