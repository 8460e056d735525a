// The build's picture repacker: the game decodes every kind of PNG to the same pixels after it as
// before, every row is stored unfiltered, and a file it cannot read is left as it was.
#include "core/asset/PngCodec.h"
#include "tests/support/TTestFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <png.h>
#include <sys/wait.h>
#include <zlib.h>

using namespace TS50;

namespace {

using Bytes = std::vector<unsigned char>;

// The tests run the built program through a shell, so it has to exist in the build's bin folder
// before they start.
const std::string kTool = std::string(TS_BINARY_DIR) + "/bin/pngrepack";

// A picture as a test writes it, with the encoder's default (adaptive) row filters.
struct Spec {
    const char* name;
    int colorType;
    int depth;
    int interlace = PNG_INTERLACE_NONE;
    bool palette = false;   // 4 entries, the first two partly transparent
    bool keyColour = false; // a transparent colour (tRNS) for grey or RGB
    double gamma = 0;       // a gAMA chunk when not 0
};

// Writes a 37 by 23 picture of the given kind. The odd width leaves part of a byte over at low
// depths: at 2 bits, 37 pixels take 74 bits, so a row fills 10 bytes with 6 bits to spare. The
// tests rely on the height of 23 when they count rows.
void WritePng(const std::filesystem::path& path, const Spec& spec) {
    constexpr int kWidth = 37;
    constexpr int kHeight = 23;
    FILE* file = std::fopen(path.c_str(), "wb");
    // A fatal assertion leaves only this helper. The calling test carries on, and notices a
    // picture that was not written when it decodes it.
    ASSERT_TRUE(file);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, kWidth, kHeight, spec.depth, spec.colorType, spec.interlace,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_color colours[4] = {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}, {90, 90, 90}};
    // Palette entries past the end of this list count as opaque, so the last two of the four
    // colours are solid.
    png_byte alphas[2] = {0, 128};
    png_color_16 key{};
    // All the fields are set because libpng reads the grey one for grey pictures and the other
    // three for RGB.
    key.red = key.green = key.blue = key.gray = 3;
    if (spec.palette) {
        png_set_PLTE(png, info, colours, 4);
        png_set_tRNS(png, info, alphas, 2, nullptr);
    }
    if (spec.keyColour) png_set_tRNS(png, info, nullptr, 0, &key);
    if (spec.gamma != 0) png_set_gAMA(png, info, spec.gamma);
    // The palette, transparency and gamma have to be set by now, since this call writes the chunks
    // that go before the image data.
    png_write_info(png, info);
    // Gives 7 passes for Adam7 and 1 otherwise. With it on, libpng wants the full rows again in
    // each pass and picks out the pixels of that pass itself.
    const int passes = png_set_interlace_handling(png);
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<Bytes> rows(kHeight, Bytes(rowBytes));
    // Palette bytes must stay within the four entries. At depth 8 a byte is one index, 0 to 3. At
    // depth 2 it holds four pixels, and the factor 0x55 repeats the index in each: 2 becomes 0xAA,
    // which is 10 10 10 10 in bits.
    for (int y = 0; y < kHeight; ++y)
        for (size_t i = 0; i < rowBytes; ++i)
            rows[y][i] =
                static_cast<unsigned char>(spec.palette ? ((i * 7 + y * 3) % 4) * (spec.depth == 8 ? 1 : 0x55)
                                                        : (i * 13 + y * 29 + i * y) & 0xFF);
    for (int pass = 0; pass < passes; ++pass)
        for (Bytes& row : rows)
            png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// A file that cannot be opened gives an empty result, not an error.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// What the game decodes: its pixels and whether it has alpha.
struct Decoded {
    Bytes pixels;
    bool alpha = false;
};

// Decodes through the game's own loader under the "user:" prefix, so the picture must lie in the
// test folder's "user" directory. A failed load returns no pixels, which the tests can tell from a
// real picture: 37 by 23 at 4 bytes a pixel is 3404 bytes.
Decoded Decode(const std::string& name) {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    Decoded decoded;
    if (!LoadPng(str(("user:" + name).c_str()), pixels, width, height, decoded.alpha)) return decoded;
    decoded.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height * 4);
    FreePngPixels(pixels);
    return decoded;
}

// The filter byte of every stored row, from the file's image data inflated.
std::vector<int> RowFilters(const Bytes& file) {
    Bytes compressed;
    uint32_t width = 0;
    uint32_t height = 0;
    int bitsPerPixel = 0;
    // Chunks start after the 8-byte signature. Each has a 4-byte length, a 4-byte type, its data
    // and a 4-byte checksum, hence the step of 12 plus the length.
    for (size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = (file[at] << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
        const std::string type(file.begin() + at + 4, file.begin() + at + 8);
        const unsigned char* data = file.data() + at + 8;
        if (type == "IHDR") {
            width = (data[0] << 24) | (data[1] << 16) | (data[2] << 8) | data[3];
            height = (data[4] << 24) | (data[5] << 16) | (data[6] << 8) | data[7];
            // Channels by PNG colour type; types 1 and 5 do not exist. Grey with alpha is type 4,
            // so at depth 8 it takes 2 times 8, or 16 bits a pixel.
            const int channels[] = {1, 0, 3, 1, 2, 0, 4};
            bitsPerPixel = data[8] * channels[data[9]];
        }
        // The image data is one zlib stream that may be cut into several chunks, so the pieces are
        // joined before inflating.
        if (type == "IDAT") compressed.insert(compressed.end(), data, data + length);
        at += 12 + length;
    }
    // One filter byte, then the row's bits rounded up to bytes: the 2-bit palette gives 1 + (74 +
    // 7) / 8 = 11. This describes rows that are not interlaced. An Adam7 file has more filter
    // bytes, fails the size check below and returns an empty list.
    const size_t stride = 1 + (static_cast<size_t>(width) * bitsPerPixel + 7) / 8;
    Bytes raw(stride * height);
    uLongf size = raw.size();
    if (uncompress(raw.data(), &size, compressed.data(), compressed.size()) != Z_OK || size != raw.size())
        return {};
    std::vector<int> filters;
    for (uint32_t y = 0; y < height; ++y)
        filters.push_back(raw[y * stride]);
    return filters;
}

// Passes the files to a single run and returns its exit code, or -1 if it did not exit normally.
// The quotes keep names with spaces, such as "interlaced rgba.png", in one argument.
int RunTool(const std::vector<std::filesystem::path>& files) {
    std::string command = kTool;
    for (const auto& file : files)
        command += " '" + file.string() + "'";
    const int status = std::system((command + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PngRepackTest : public ::testing::Test {
protected:
    // Must run before a picture is decoded, because the "user:" names resolve through these
    // mounts.
    void SetUp() override { folder.MountEngineFolders(); }
    support::TTestFolder folder{"pngrepack"};
};

TEST_F(PngRepackTest, EveryKindOfPictureDecodesAsBeforeFromUnfilteredRows) {
    const Spec specs[] = {
        {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"rgb", PNG_COLOR_TYPE_RGB, 8},
        {"interlaced rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_ADAM7},
        {"palette with transparency", PNG_COLOR_TYPE_PALETTE, 8, PNG_INTERLACE_NONE, true},
        {"2-bit palette", PNG_COLOR_TYPE_PALETTE, 2, PNG_INTERLACE_NONE, true},
        {"16-bit grey with a transparent grey", PNG_COLOR_TYPE_GRAY, 16, PNG_INTERLACE_NONE, false, true},
        {"rgb with a transparent colour", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, false, true},
        {"grey and alpha, linear gamma", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_INTERLACE_NONE, false, false, 1.0},
    };
    std::vector<std::filesystem::path> files;
    std::vector<Decoded> before;
    // Each picture is decoded before the tool runs, as the tool rewrites the files in place. The
    // check for empty pixels keeps two failed loads from comparing as equal later.
    for (const Spec& spec : specs) {
        const std::string name = std::string(spec.name) + ".png";
        WritePng(folder / "user" / name, spec);
        before.push_back(Decode(name));
        ASSERT_FALSE(before.back().pixels.empty()) << spec.name;
        files.push_back(folder / "user" / name);
    }
    ASSERT_EQ(RunTool(files), 0);
    for (size_t i = 0; i < std::size(specs); ++i) {
        SCOPED_TRACE(specs[i].name);
        const std::string name = std::string(specs[i].name) + ".png";
        const Decoded after = Decode(name);
        EXPECT_EQ(after.pixels, before[i].pixels);
        EXPECT_EQ(after.alpha, before[i].alpha);
        const std::vector<int> filters = RowFilters(ReadFile(folder / "user" / name));
        // Stops here when the data could not be inflated to the expected size, so the comparison
        // below only sees a complete list.
        ASSERT_EQ(filters.size(), 23u);
        EXPECT_EQ(filters, std::vector<int>(23, 0));
    }
}

TEST_F(PngRepackTest, AFileItCannotReadIsLeftAsItWasAndTheOthersAreStillDone) {
    const Spec rgba{"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8};
    WritePng(folder / "user" / "good.png", rgba);
    WritePng(folder / "user" / "cut.png", rgba);
    Bytes cut = ReadFile(folder / "user" / "cut.png");
    // Dropping the second half cuts the picture off before its end while keeping its signature.
    cut.resize(cut.size() / 2);
    {
        std::ofstream out(folder / "user" / "cut.png", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
    }
    const Decoded good = Decode("good.png");

    // The good file comes last, so it is only repacked if the tool goes on after both failures.
    // The exit code still has to report them.
    EXPECT_EQ(
        RunTool({folder / "user" / "cut.png", folder / "user" / "missing.png", folder / "user" / "good.png"}),
        1);
    // Compares bytes, not pixels, because the truncated file has to stay exactly as it was, with
    // no ".repack" file left next to it.
    EXPECT_EQ(ReadFile(folder / "user" / "cut.png"), cut);
    EXPECT_FALSE(std::filesystem::exists(folder / "user" / "missing.png"));
    EXPECT_FALSE(std::filesystem::exists(folder / "user" / "cut.png.repack"));
    EXPECT_EQ(Decode("good.png").pixels, good.pixels);
    EXPECT_EQ(RowFilters(ReadFile(folder / "user" / "good.png")), std::vector<int>(23, 0));
}

} // namespace
