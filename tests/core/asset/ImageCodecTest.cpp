/*
 * Checks the PNG, JPEG and JPEG-2000 loaders and the PNG and JPEG writers against pictures whose
 * pixels are known. Fixtures are built in memory with libpng, libjpeg and OpenJPEG, or by patching
 * and cutting good files, then written to the user folder and read back through "user:" names.
 * Decoded pixels are expected as tightly packed blue, green, red, alpha bytes, and a buffer a
 * loader hands out goes back through the free function of the same format. Refusals are judged by
 * the return value, by the outputs being reset and by the text added to the trace log.
 */
#include "core/asset/Jpeg2000Codec.h"
#include "core/asset/JpegCodec.h"
#include "core/asset/PngCodec.h"
#include "platform/posix/TPosixCappedProcess.h"
#include "tests/core/asset/Jpeg2000Shapes.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>
#include <zlib.h>

using namespace TS50;

namespace {

using Bytes = std::vector<unsigned char>;

// Runs every test against a fresh user folder, with the trace log in a folder of its own.
class ImageCodecTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.MountEngineFolders();
        // JPEG-2000 files are decoded by the decoder program beside the test program.
        TPosixCappedProcess::BindDefault();
    }

    // Binary mode keeps the bytes as they are, and an existing file is replaced. The table-driven
    // tests count on that, since they write case after case under one name.
    void WriteUserFile(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(folder / "user" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The stream buffer iterators take each byte, white space included. A file that cannot be
    // opened reads as an empty vector.
    Bytes ReadUserFile(const std::string& name) const {
        std::ifstream in(folder / "user" / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    std::string LogText() const { return traceLog.Text(); }
    // Taken before a call, this serves as the offset from which LogText() is searched, so that
    // lines of earlier calls do not count.
    size_t LogSize() const { return traceLog.Size(); }

    // Must stay declared before traceLog, whose path is made from it. Members are built in this
    // order and destroyed in reverse, so the folder also outlives the capture.
    support::TTestFolder folder{"image-codecs"};
    support::TTraceLogCapture traceLog{folder / "log"};
};

// A BGRA test picture whose every channel varies across the image.
Bytes MakePicture(int width, int height, int pitch, bool varyAlpha) {
    // With a pitch above width * 4 the spare bytes at the end of each row keep 0xCD, so a writer
    // that took them for pixels would spoil the comparison.
    Bytes pixels(static_cast<size_t>(pitch) * height, 0xCD);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[static_cast<size_t>(y) * pitch + x * 4];
            // The values wrap at 256: at x = 36, y = 22 blue is 36 * 7 + 22 = 274, stored as 18.
            // The jumps this makes suit lossless formats, while the JPEG tolerance test uses
            // MakeGradient instead.
            p[0] = static_cast<unsigned char>(x * 7 + y);
            p[1] = static_cast<unsigned char>(y * 11);
            p[2] = static_cast<unsigned char>(x * 3 + y * 5);
            p[3] = varyAlpha ? static_cast<unsigned char>(x * 13 + y * 17) : 255;
        }
    return pixels;
}

// A smooth picture: JPEG keeps such content close to the original.
Bytes MakeGradient(int width, int height) {
    // Width and height must be at least 2, because the ramps divide by width - 1 and height - 1.
    Bytes pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = static_cast<unsigned char>(x * 255 / (width - 1));
            p[1] = static_cast<unsigned char>(y * 255 / (height - 1));
            // The division keeps red close to the middle: at 64 x 48 it runs from 117 (x = 0, y =
            // 47) to 143 (x = 63, y = 0).
            p[2] = static_cast<unsigned char>(128 + (x - y) / 4);
            p[3] = 255;
        }
    return pixels;
}

// --- PNG fixtures written with the library directly -----------------------------------------------

struct PngSpec {
    // One of libpng's PNG_COLOR_TYPE values. It decides how rawRows is read: palette indices, grey
    // samples or colour samples, with or without alpha.
    int colorType;
    int depth;
    int width;
    int height;
    Bytes rawRows = {}; // packed rows as the file stores them
    std::vector<png_color> palette = {};
    // One alpha value per palette entry, from entry 0 on. PNG takes entries beyond the end of this
    // list as opaque.
    Bytes paletteAlpha = {};
    png_color_16 transparentColour = {};
    bool hasTransparentColour = false;
    // Zero leaves the gAMA chunk out, so the file then says nothing about its gamma.
    double gamma = 0;
    std::vector<std::pair<std::string, Bytes>> chunks = {}; // written raw after the header
};

// Output callback for libpng. The io pointer is the vector passed to png_set_write_fn, and libpng
// calls this many times per file, so each piece is appended.
void CollectBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Writes the spec's rows exactly as given, with no conversion, so a case controls the bits stored
// in the file. On an error it records a test failure and returns an empty vector.
Bytes EncodePng(const PngSpec& spec) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where setjmp then returns non-zero. The jump
    // has to be armed before the first call that may fail.
    if (setjmp(png_jmpbuf(png))) {
        ADD_FAILURE() << "could not build the PNG fixture";
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, CollectBytes, nullptr);
    png_set_IHDR(png, info, spec.width, spec.height, spec.depth, spec.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    if (!spec.paletteAlpha.empty())
        png_set_tRNS(png, info, spec.paletteAlpha.data(), static_cast<int>(spec.paletteAlpha.size()),
                     nullptr);
    if (spec.hasTransparentColour)
        png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16*>(&spec.transparentColour));
    if (spec.gamma > 0) png_set_gAMA(png, info, spec.gamma);
    // Writes the header together with the palette, transparency and gamma set above, so those have
    // to be set by now. The raw chunks below then land between these and the image data.
    png_write_info(png, info);
    // libpng adds the length and checksum but does not look into the data, which lets a case store
    // a colour profile that is not one.
    for (const auto& [type, data] : spec.chunks)
        png_write_chunk(png, reinterpret_cast<png_const_bytep>(type.c_str()), data.data(), data.size());
    // The row size follows from the data: two pixels of 2-bit grey are one byte, one pixel of
    // 16-bit RGB is six. The height must not be zero and rawRows must hold whole rows.
    size_t rowBytes = spec.rawRows.size() / spec.height;
    for (int y = 0; y < spec.height; ++y)
        png_write_row(png, spec.rawRows.data() + y * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// --- JPEG fixtures ---------------------------------------------------------------------------------

// A grey JPEG of the pixels `shade` gives; with a scan script, a progressive one of those scans.
Bytes EncodeGreyJpeg(int width, int height, const std::function<unsigned char(int x, int y)>& shade,
                     std::vector<jpeg_scan_info> script = {}) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it. The standard one ends the process on a fatal error, so a broken fixture stops
    // the whole test program.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    // Given a null pointer, libjpeg allocates the buffer itself and replaces it as the output
    // grows. Both variables are valid results only after jpeg_finish_compress, and the buffer is
    // then the caller's to free.
    jpeg_mem_dest(&cinfo, &memory, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    // Reads in_color_space, so that must be set before. It also resets the other parameters, so
    // quality and scan script have to come after.
    jpeg_set_defaults(&cinfo);
    if (script.empty()) {
        jpeg_set_quality(&cinfo, 95, TRUE);
    } else {
        // libjpeg keeps this pointer and does not copy the script. The vector is this function's
        // own parameter, so it lives until compression is finished.
        cinfo.scan_info = script.data();
        cinfo.num_scans = static_cast<int>(script.size());
    }
    jpeg_start_compress(&cinfo, TRUE);
    Bytes row(width);
    // jpeg_write_scanlines advances next_scanline, which makes it both the loop counter and the y
    // passed to shade.
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < width; ++x)
            row[x] = shade(x, static_cast<int>(cinfo.next_scanline));
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&cinfo, &rowPointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    // Copied after finishing, when the size is final, and before the buffer is freed.
    Bytes out(memory, memory + size);
    jpeg_destroy_compress(&cinfo);
    std::free(memory);
    return out;
}

// A grey ramp from left to right.
Bytes EncodeGreyJpeg(int width, int height) {
    // Runs from 0 at the left to exactly 255 at the right; with 32 columns x = 1 gives 8 and x =
    // 31 gives 255. The width must be at least 2.
    return EncodeGreyJpeg(width, height,
                          [width](int x, int) { return static_cast<unsigned char>(x * 255 / (width - 1)); });
}

// A progressive grey JPEG of the given scans: the DC coefficients in one scan (or, for 65, in a
// first scan and its refinement), then each AC coefficient in a scan of its own.
Bytes EncodeJpegOfScans(int width, int height, int scans) {
    std::vector<jpeg_scan_info> script;
    // Appends one scan of component 0. It covers the coefficients first to last, and high and low
    // are the bit positions of successive approximation: a high of 0 marks the first pass over
    // those coefficients.
    const auto scan = [&](int first, int last, int high, int low) {
        jpeg_scan_info info = {};
        info.comps_in_scan = 1;
        info.Ss = first;
        info.Se = last;
        info.Ah = high;
        info.Al = low;
        script.push_back(info);
    };
    // One DC scan and the 63 AC scans below make 64. To reach 65 the DC scan is split: the first
    // pass leaves out the lowest bit, the second supplies it. Any other number asked for also
    // yields 64.
    if (scans == 65) {
        scan(0, 0, 0, 1);
        scan(0, 0, 1, 0);
    } else {
        scan(0, 0, 0, 0);
    }
    // Coefficient 0 is the DC one handled above, which leaves 1 to 63.
    for (int k = 1; k < 64; ++k)
        scan(k, k, 0, 0);
    return EncodeGreyJpeg(
        width, height, [](int x, int y) { return static_cast<unsigned char>((x * 9 + y * 5) & 0xFF); },
        std::move(script));
}

// --- JPEG-2000 fixtures, made with the library's encoder --------------------------------------------

struct Jp2Component {
    // Row by row, one value per pixel. EncodeJpeg2000 copies the whole vector into a plane of
    // width * height values, so it must not be longer than that.
    std::vector<int> samples;
    int precision = 8;
    // Marks the component as opacity in the encoder's image.
    bool alpha = false;
};

// An output file in memory for OpenJPEG. The position is kept apart from the size because the
// encoder may go back and overwrite bytes written earlier, such as a length it knows only at the
// end.
struct MemoryStream {
    Bytes data;
    size_t position = 0;
};

// Overwrites from the current position and grows the data just as far as needed: with 100 bytes
// stored, writing 20 at position 90 leaves 110. It reports the full count, as it has no way to
// write less.
OPJ_SIZE_T MemoryWrite(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    auto* bytes = static_cast<unsigned char*>(buffer);
    if (stream->position + count > stream->data.size()) stream->data.resize(stream->position + count);
    std::copy(bytes, bytes + count, stream->data.begin() + static_cast<std::ptrdiff_t>(stream->position));
    stream->position += count;
    return count;
}

// Skipping past the end fills the gap with zeros, so the size covers the position afterwards.
OPJ_OFF_T MemorySkip(OPJ_OFF_T count, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    stream->position += static_cast<size_t>(count);
    if (stream->position > stream->data.size()) stream->data.resize(stream->position);
    return count;
}

// Moves the position without changing the size; a later write or skip grows the data if needed.
OPJ_BOOL MemorySeek(OPJ_OFF_T offset, void* user) {
    static_cast<MemoryStream*>(user)->position = static_cast<size_t>(offset);
    return OPJ_TRUE;
}

// Lossless encoding of the components, as a ".jp2" file or a bare codestream.
Bytes EncodeJpeg2000(int width, int height, const std::vector<Jp2Component>& components,
                     OPJ_COLOR_SPACE space, bool boxed) {
    std::vector<opj_image_cmptparm_t> parameters(components.size());
    for (size_t i = 0; i < components.size(); ++i) {
        parameters[i] = {};
        // A step of one in both directions: no component is subsampled, so each has the full width
        // and height.
        parameters[i].dx = parameters[i].dy = 1;
        parameters[i].w = width;
        parameters[i].h = height;
        parameters[i].prec = components[i].precision;
        // Unsigned samples, so an 8-bit component holds 0 to 255.
        parameters[i].sgnd = 0;
    }
    opj_image_t* image =
        opj_image_create(static_cast<OPJ_UINT32>(components.size()), parameters.data(), space);
    // opj_image_create sets up the components but not the extent of the image. The encoder takes
    // the picture size from these, with the origin left at zero.
    image->x1 = width;
    image->y1 = height;
    for (size_t i = 0; i < components.size(); ++i) {
        image->comps[i].alpha = components[i].alpha ? 1 : 0;
        // The plane was allocated by opj_image_create from the width and height in the parameters.
        std::copy(components[i].samples.begin(), components[i].samples.end(), image->comps[i].data);
    }
    opj_cparameters_t encoder;
    opj_set_default_encoder_parameters(&encoder);
    // One layer with a rate of 0 asks for no size limit, which together with the encoder's default
    // reversible transform keeps the samples exact. The tests compare decoded pixels for equality,
    // so any loss would fail them.
    encoder.tcp_numlayers = 1;
    encoder.tcp_rates[0] = 0;
    encoder.cp_disto_alloc = 1;
    encoder.numresolution = 1; // the test pictures are smaller than the default resolution levels allow
    opj_codec_t* codec = opj_create_compress(boxed ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    // An encoder message becomes a test failure, so a broken fixture is not mistaken for a fault
    // of the loader.
    opj_set_error_handler(
        codec, [](const char* message, void*) { ADD_FAILURE() << message; }, nullptr);
    MemoryStream memory;
    // OPJ_FALSE opens the stream for writing. The functions below have to be attached before
    // opj_start_compress makes use of them.
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    // No free function is passed, as the memory is a local variable here and is read after the
    // stream is destroyed.
    opj_stream_set_user_data(stream, &memory, nullptr);
    opj_stream_set_write_function(stream, MemoryWrite);
    opj_stream_set_skip_function(stream, MemorySkip);
    opj_stream_set_seek_function(stream, MemorySeek);
    // Each step needs the one before it, so the first failure skips the rest. The objects are
    // still destroyed below, and whatever was written is returned after the failed expectation.
    bool ok = opj_setup_encoder(codec, &encoder, image) && opj_start_compress(codec, image, stream) &&
              opj_encode(codec, stream) && opj_end_compress(codec, stream);
    EXPECT_TRUE(ok) << "could not build the JPEG-2000 fixture";
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return memory.data;
}

// Lays the samples out row by row, so pixel (x, y) sits at y * width + x, as both the encoder and
// the comparisons below expect.
std::vector<int> Plane(int width, int height, const std::function<int(int, int)>& sample) {
    std::vector<int> plane;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            plane.push_back(sample(x, y));
    return plane;
}

} // namespace

// --- PNG ---------------------------------------------------------------------------------------------

TEST_F(ImageCodecTest, PngRoundTripIsExactAndHonoursThePitch) {
    // The pitch is 37 * 4 + 12 = 160 bytes, so each source row ends in 12 bytes that are not part
    // of the picture.
    const int width = 37, height = 23, pitch = width * 4 + 12;
    Bytes picture = MakePicture(width, height, pitch, true);
    ASSERT_TRUE(SavePng("user:round.png", width, height, pitch, picture.data()));

    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    bool alpha = false;
    ASSERT_TRUE(LoadPng("user:round.png", pixels, w, h, alpha));
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_TRUE(alpha);
    // Compared row by row because the two buffers differ in layout: loaded rows follow each other
    // every 148 bytes, source rows every 160.
    for (int y = 0; y < height; ++y)
        ASSERT_EQ(0, std::memcmp(pixels + y * width * 4, picture.data() + y * pitch, width * 4))
            << "row " << y;
    FreePngPixels(pixels);
}

// Every PNG colour type comes out as blue, green, red, alpha bytes.
TEST_F(ImageCodecTest, PngColourTypesDecodeToBgra) {
    // Each case pairs a stored form with the exact bytes it must decode to and the alpha flag the
    // loader must report.
    struct Case {
        const char* name;
        PngSpec spec;
        Bytes expected; // BGRA of the pixels
        bool alpha;
    };
    png_color_16 transparentRed = {};
    transparentRed.red = 255;
    // Text, compressed text and a colour profile (whose data is not one) are skipped unread.
    const auto packed = [](Bytes head, const std::string& text) {
        // compressBound gives the largest size the result may need; compress then sets size to
        // what was really used, and just that part is appended. The head stays uncompressed in
        // front of it.
        uLongf size = compressBound(text.size());
        Bytes out(size);
        compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size());
        head.insert(head.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size));
        return head;
    };
    // Each head starts with a one-letter keyword and its zero byte. For zTXt and iCCP the
    // compression method follows; for iTXt the compression flag, the method and two empty strings
    // for language and translated keyword.
    const std::vector<std::pair<std::string, Bytes>> textChunks = {
        {"tEXt", {'k', 0, 'v'}},
        {"zTXt", packed({'k', 0, 0}, std::string(100000, 'z'))},
        {"iTXt", packed({'k', 0, 1, 0, 0, 0}, "text")},
        {"iCCP", packed({'p', 0, 0}, std::string(5000, 'p'))}};
    // The expected bytes follow from the stored ones. In 2-bit grey 0xB0 holds the samples 2 and
    // 3, scaled by 85 to 170 and 255. Of 16-bit samples the high byte stays, so 0x1234 becomes
    // 0x12. Palette index 1 picks {4, 5, 6}, stored in reverse as 6, 5, 4. A transparent colour
    // makes the matching pixel's alpha 0, yet the loader is expected to report no alpha there,
    // unlike for a palette with transparency.
    std::vector<Case> cases = {
        {"rgb",
         {PNG_COLOR_TYPE_RGB, 8, 2, 1, {10, 20, 30, 40, 50, 60}},
         {30, 20, 10, 255, 60, 50, 40, 255},
         false},
        {"rgba", {PNG_COLOR_TYPE_RGB_ALPHA, 8, 1, 1, {10, 20, 30, 40}}, {30, 20, 10, 40}, true},
        {"grey", {PNG_COLOR_TYPE_GRAY, 8, 2, 1, {0, 200}}, {0, 0, 0, 255, 200, 200, 200, 255}, false},
        {"grey with alpha", {PNG_COLOR_TYPE_GRAY_ALPHA, 8, 1, 1, {90, 7}}, {90, 90, 90, 7}, true},
        {"2-bit grey",
         {PNG_COLOR_TYPE_GRAY, 2, 2, 1, {0xB0}},
         {170, 170, 170, 255, 255, 255, 255, 255},
         false},
        {"16-bit rgb",
         {PNG_COLOR_TYPE_RGB, 16, 1, 1, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}},
         {0x9A, 0x56, 0x12, 255},
         false},
        {"palette",
         {PNG_COLOR_TYPE_PALETTE, 8, 2, 1, {1, 0}, {{1, 2, 3}, {4, 5, 6}}},
         {6, 5, 4, 255, 3, 2, 1, 255},
         false},
        {"palette with transparency",
         {PNG_COLOR_TYPE_PALETTE, 8, 2, 1, {1, 0}, {{1, 2, 3}, {4, 5, 6}}, {255, 0}},
         {6, 5, 4, 0, 3, 2, 1, 255},
         true},
        {"rgb with transparent colour",
         {PNG_COLOR_TYPE_RGB, 8, 2, 1, {255, 0, 0, 0, 255, 0}, {}, {}, transparentRed, true},
         {0, 0, 255, 0, 0, 255, 0, 255},
         false},
        {"rgba with text and a colour profile",
         {PNG_COLOR_TYPE_RGB_ALPHA, 8, 1, 1, {10, 20, 30, 40}, {}, {}, {}, false, 0, textChunks},
         {30, 20, 10, 40},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteUserFile("type.png", EncodePng(c.spec));
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        // Starts as the opposite of what is expected, so the check below fails if the loader
        // leaves it unset.
        bool alpha = !c.alpha;
        ASSERT_TRUE(LoadPng("user:type.png", pixels, w, h, alpha));
        EXPECT_EQ(w, c.spec.width);
        EXPECT_EQ(h, c.spec.height);
        EXPECT_EQ(alpha, c.alpha);
        // Comparing w * h * 4 bytes in one go also shows that the rows come without padding.
        EXPECT_EQ(Bytes(pixels, pixels + w * h * 4), c.expected);
        FreePngPixels(pixels);
    }
}

TEST_F(ImageCodecTest, PngGammaIsCorrectedForTheDisplay) {
    // A file gamma of 1/2.2 matches the display: values stay; a linear file (gamma 1.0) brightens.
    PngSpec matching{PNG_COLOR_TYPE_GRAY, 8, 1, 1, {64}};
    matching.gamma = 1 / 2.2;
    // Same stored sample of 64, so any difference between the two results comes from the gamma
    // alone.
    PngSpec linear = matching;
    linear.gamma = 1.0;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    bool alpha = false;

    WriteUserFile("gamma.png", EncodePng(matching));
    ASSERT_TRUE(LoadPng("user:gamma.png", pixels, w, h, alpha));
    // One byte is enough here, as a grey pixel has equal colour bytes. The tolerance of 1 leaves
    // room for rounding in the correction and in the gamma, which the file stores in steps of
    // 1/100000.
    EXPECT_NEAR(pixels[0], 64, 1);
    FreePngPixels(pixels);

    WriteUserFile("gamma.png", EncodePng(linear));
    ASSERT_TRUE(LoadPng("user:gamma.png", pixels, w, h, alpha));
    EXPECT_NEAR(pixels[0], 136, 2); // 255 * (64/255)^(1/2.2)
    FreePngPixels(pixels);
}

// --- JPEG --------------------------------------------------------------------------------------------

TEST_F(ImageCodecTest, JpegRoundTripStaysWithinTolerance) {
    // The picture stays away from sharp edges, which is what makes a fixed tolerance meaningful
    // for a lossy format.
    const int width = 64, height = 48;
    Bytes picture = MakeGradient(width, height);
    // Alpha is not stored: scribble on it to show that the encoder ignores it.
    for (size_t i = 3; i < picture.size(); i += 4)
        picture[i] = static_cast<unsigned char>(i);
    ASSERT_TRUE(SaveJpeg("user:round.jpg", 0.95f, width, height, width * 4, picture.data()));

    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(LoadJpeg("user:round.jpg", pixels, w, h));
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    // Tolerance at quality 95 on a smooth gradient: no channel off by more than 6.
    int worst = 0;
    // Every fourth byte is alpha and must come back as 255, whatever was scribbled into the
    // source. The other bytes feed the worst difference, which is tested once at the end.
    for (size_t i = 0; i < picture.size(); ++i) {
        if (i % 4 == 3) {
            ASSERT_EQ(pixels[i], 255) << "alpha at byte " << i;
            continue;
        }
        worst = std::max(worst, std::abs(pixels[i] - picture[i]));
    }
    EXPECT_LE(worst, 6);
    FreeJpegPixels(pixels);
}

// JPEG stores one grey component here, and the loader has to spread it over blue, green and red
// and add an opaque alpha.
TEST_F(ImageCodecTest, GreyscaleJpegLoadsWithEqualColourBytes) {
    WriteUserFile("grey.jpg", EncodeGreyJpeg(32, 8));
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(LoadJpeg("user:grey.jpg", pixels, w, h));
    ASSERT_EQ(w, 32);
    for (int i = 0; i < w * h; ++i) {
        const unsigned char* p = pixels + i * 4;
        ASSERT_EQ(p[0], p[1]);
        ASSERT_EQ(p[1], p[2]);
        ASSERT_EQ(p[3], 255);
    }
    // Byte 124 is the blue of the last pixel in the first row, 255 in the source. A bound of 240
    // leaves room for the loss of compression.
    EXPECT_GT(pixels[31 * 4], 240); // the ramp's bright end survived
    FreeJpegPixels(pixels);
}

// 0.755 and 0.75 both come down to 75 percent, and equal settings give byte-identical files. The
// file at 80 shows that the comparison can tell qualities apart.
TEST_F(ImageCodecTest, JpegQualityIsTruncatedToWholePercent) {
    Bytes picture = MakePicture(40, 40, 160, false);
    ASSERT_TRUE(SaveJpeg("user:q755.jpg", 0.755f, 40, 40, 160, picture.data()));
    ASSERT_TRUE(SaveJpeg("user:q75.jpg", 0.75f, 40, 40, 160, picture.data()));
    ASSERT_TRUE(SaveJpeg("user:q80.jpg", 0.8f, 40, 40, 160, picture.data()));
    EXPECT_EQ(ReadUserFile("q755.jpg"), ReadUserFile("q75.jpg"));
    EXPECT_NE(ReadUserFile("q80.jpg"), ReadUserFile("q75.jpg"));
}

TEST_F(ImageCodecTest, JpegEncoderErrorsReturnFalse) {
    Bytes picture = MakePicture(4, 4, 16, false);
    size_t logBefore = LogSize();
    EXPECT_FALSE(SaveJpeg("user:empty.jpg", 0.9f, 0, 4, 16, picture.data()));
    // A row of 70000 pixels is wider than libjpeg accepts. It would take 280000 bytes where the
    // picture holds 64, so the refusal has to come before any row is read.
    EXPECT_FALSE(SaveJpeg("user:huge.jpg", 0.9f, 70000, 1, 16, picture.data()));
    EXPECT_GT(LogSize(), logBefore);
    // The process goes on and the encoder still works afterwards.
    EXPECT_TRUE(SaveJpeg("user:fine.jpg", 0.9f, 4, 4, 16, picture.data()));
}

TEST_F(ImageCodecTest, WritersFailWhenTheFileCannotBeOpened) {
    Bytes picture = MakePicture(4, 4, 16, false);
    // The names carry no "user:" prefix, and the writers have to answer with false.
    EXPECT_FALSE(SavePng("no-such-prefix-file.png", 4, 4, 16, picture.data()));
    EXPECT_FALSE(SaveJpeg("no-such-prefix-file.jpg", 0.9f, 4, 4, 16, picture.data()));
}

// --- JPEG-2000 ---------------------------------------------------------------------------------------

TEST_F(ImageCodecTest, Jpeg2000ComponentsMapToBgra) {
    // The planes differ from one another, so swapped components show up. Pixel (3, 1) has red 150,
    // green 100, blue 225 and opacity 80, and must decode to 225, 100, 150, 80.
    const int width = 5, height = 3;
    auto red = Plane(width, height, [](int x, int y) { return x * 50; });
    auto green = Plane(width, height, [](int x, int y) { return y * 100; });
    auto blue = Plane(width, height, [](int x, int y) { return 255 - x * y * 10; });
    auto opacity = Plane(width, height, [](int x, int y) { return (x + y) * 20; });
    struct Case {
        const char* name;
        std::vector<Jp2Component> components;
        OPJ_COLOR_SPACE space;
        bool alpha;
        // expected BGRA of pixel (x, y)
        std::function<std::array<int, 4>(int, int)> expected;
    };
    // Captured by reference by the expectations below, as are the planes, so all of them must
    // outlive the cases.
    auto at = [&](const std::vector<int>& plane, int x, int y) { return plane[y * width + x]; };
    std::vector<Case> cases = {
        {"rgb",
         {{red}, {green}, {blue}},
         OPJ_CLRSPC_SRGB,
         false,
         [&](int x, int y) {
             return std::array<int, 4>{at(blue, x, y), at(green, x, y), at(red, x, y), 255};
         }},
        {"rgb with opacity",
         {{red}, {green}, {blue}, {opacity, 8, true}},
         OPJ_CLRSPC_SRGB,
         true,
         [&](int x, int y) {
             return std::array<int, 4>{at(blue, x, y), at(green, x, y), at(red, x, y), at(opacity, x, y)};
         }},
        {"grey",
         {{red}},
         OPJ_CLRSPC_GRAY,
         false,
         [&](int x, int y) {
             return std::array<int, 4>{at(red, x, y), at(red, x, y), at(red, x, y), 255};
         }},
        {"grey with opacity",
         {{green}, {opacity, 8, true}},
         OPJ_CLRSPC_GRAY,
         true,
         [&](int x, int y) {
             return std::array<int, 4>{at(green, x, y), at(green, x, y), at(green, x, y), at(opacity, x, y)};
         }},
        {"4-bit grey is scaled up",
         {{Plane(width, height, [](int x, int) { return x * 3; }), 4}},
         OPJ_CLRSPC_GRAY,
         false,
         [&](int x, int) {
             // A 4-bit sample is moved up by four bits: x = 4 stores 12, which becomes 192, or 4 *
             // 48. Stretching the range to 255 would give 204 instead.
             return std::array<int, 4>{x * 48, x * 48, x * 48, 255};
         }},
    };
    for (const Case& c : cases) {
        // A bare codestream has no boxes to say which component is opacity, yet both forms must
        // give the same pixels and the same alpha flag.
        for (bool boxed : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (boxed ? " (jp2)" : " (codestream)"));
            WriteUserFile("image.jp2", EncodeJpeg2000(width, height, c.components, c.space, boxed));
            unsigned char* pixels = nullptr;
            int w = 0, h = 0;
            // Preset to the wrong answer, so that the loader has to write it.
            bool alpha = !c.alpha;
            ASSERT_TRUE(LoadJpeg2000("user:image.jp2", pixels, w, h, alpha));
            ASSERT_EQ(w, width);
            ASSERT_EQ(h, height);
            EXPECT_EQ(alpha, c.alpha);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    auto want = c.expected(x, y);
                    const unsigned char* p = pixels + (y * width + x) * 4;
                    // Widened to int to match the expected arrays and to print as numbers when
                    // they differ.
                    ASSERT_EQ((std::array<int, 4>{p[0], p[1], p[2], p[3]}), want)
                        << "pixel " << x << "," << y;
                }
            FreeJpeg2000Pixels(pixels);
        }
    }
}

// --- Damaged files -----------------------------------------------------------------------------------

namespace {

// Lays out a chunk as PNG stores it: length, type, data, checksum. The length counts the data
// alone, and the type must have at least four characters.
Bytes PngChunk(const char* type, const Bytes& data) {
    Bytes chunk = {static_cast<unsigned char>(data.size() >> 24),
                   static_cast<unsigned char>(data.size() >> 16),
                   static_cast<unsigned char>(data.size() >> 8), static_cast<unsigned char>(data.size())};
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    // Most significant byte first, like the length at the front.
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.push_back(static_cast<unsigned char>(crc >> shift));
    return chunk;
}

// For example, 40000 is 0x9C40 and comes out as 00 00 9C 40.
Bytes BigEndian(uint32_t value) {
    return {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
            static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
}

// A PNG whose header claims the given size, with hardly any data behind it.
Bytes PngClaiming(uint32_t width, uint32_t height) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header = BigEndian(width);
    for (unsigned char b : BigEndian(height))
        header.push_back(b);
    // Bit depth 8, colour type 6 (RGB with alpha), then compression, filter and interlace method
    // 0. With the two sizes this makes the 13 bytes IHDR must have.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    for (const Bytes& chunk :
         {PngChunk("IHDR", header), PngChunk("IDAT", {0x78, 0x9C, 0x03, 0x00}), PngChunk("IEND", {})})
        out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

// The number of bytes to keep must not exceed the size of the input.
Bytes Truncated(const Bytes& bytes, size_t keep) {
    return Bytes(bytes.begin(), bytes.begin() + keep);
}

// Overwrites in place, so the size and the offsets behind the patch stay as they were; the new
// bytes must fit before the end. It works on a copy, so one good file serves many cases.
Bytes Patched(Bytes bytes, size_t at, const Bytes& with) {
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

// Moves everything behind the insertion, so a length stored in the file that spans this point has
// to be corrected by the caller.
Bytes Inserted(Bytes bytes, size_t at, const Bytes& with) {
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), with.begin(), with.end());
    return bytes;
}

// Gives the offset of the first match, or bytes.size() if there is none. The offsets built on it
// hold only when the marker is really there.
size_t FindMarker(const Bytes& bytes, const Bytes& marker) {
    auto it = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
    return static_cast<size_t>(it - bytes.begin());
}

} // namespace

// Good files are made first, then each case damages a copy at an offset found from a marker. The
// loaders have to refuse every case, clear their outputs and write to the log.
TEST_F(ImageCodecTest, DamagedFilesAreRefusedWithALogLine) {
    const int width = 24, height = 16;
    Bytes picture = MakePicture(width, height, width * 4, true);
    ASSERT_TRUE(SavePng("user:good.png", width, height, width * 4, picture.data()));
    ASSERT_TRUE(SaveJpeg("user:good.jpg", 0.9f, width, height, width * 4, picture.data()));
    Bytes png = ReadUserFile("good.png");
    Bytes jpeg = ReadUserFile("good.jpg");
    auto plane = Plane(width, height, [](int x, int y) { return x * 10 + y; });
    Bytes jp2 = EncodeJpeg2000(width, height, {{plane}, {plane}, {plane}}, OPJ_CLRSPC_SRGB, true);
    Bytes j2k = EncodeJpeg2000(width, height, {{plane}, {plane}, {plane}}, OPJ_CLRSPC_SRGB, false);

    // Points at the chunk's type, not at the length in front of it, so the data begins at +4 and a
    // cut at +20 leaves 16 bytes of it.
    size_t idat = FindMarker(png, {'I', 'D', 'A', 'T'});
    // In the frame header the precision is at +4, the height at +5 and the width at +7, two bytes
    // each for the sizes.
    size_t sof = FindMarker(jpeg, {0xFF, 0xC0});
    // The width of the picture is at +6, behind the marker, the length and the capabilities, two
    // bytes each. The patches for picture and tile size start there.
    size_t siz = FindMarker(j2k, {0xFF, 0x51});
    // The coding style (COD: marker, length, Scod, order, then the layers at +6 and the levels at
    // +9) and the first tile part (SOT, 12 bytes, its length at +6).
    size_t cod = FindMarker(j2k, {0xFF, 0x52});
    size_t jp2Cod = FindMarker(jp2, {0xFF, 0x52});
    size_t sot = FindMarker(j2k, {0xFF, 0x90});
    // A coding style that differs by its 100 layers. Its length field says 12 because it does not
    // count the marker, so 14 bytes are inserted.
    const Bytes tilePartCod = {0xFF, 0x52, 0, 12, 0, 0, 0, 100, 0, 0, 4, 4, 0, 1};
    // Placed right behind the 12 bytes of the SOT segment, which puts it in the header of the tile
    // part and so makes it apply to that tile.
    Bytes tileCoded = Inserted(j2k, sot + 12, tilePartCod);
    const uint32_t tilePartLength = (uint32_t(j2k[sot + 6]) << 24) | (uint32_t(j2k[sot + 7]) << 16) |
                                    (uint32_t(j2k[sot + 8]) << 8) | j2k[sot + 9];
    // The stored length runs from the SOT marker to the end of the tile part, so it has to grow by
    // the 14 inserted bytes or the part would end too early.
    tileCoded = Patched(tileCoded, sot + 6, BigEndian(tilePartLength + 14));
    // The codestream's image and tile size (Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz).
    const auto sizes = [](uint32_t w, uint32_t h) {
        Bytes out;
        // The tile is given the size of the image, so the picture stays a single tile and just its
        // size is at issue.
        for (uint32_t v : {w, h, 0u, 0u, w, h})
            for (unsigned char b : BigEndian(v))
                out.push_back(b);
        return out;
    };

    // Like sizes, but with a tile size of its own. A picture of 5 x 66055 in tiles of 5 x 7 needs
    // 66055 / 7, rounded up, or 9437 tiles.
    const auto tiles = [](uint32_t w, uint32_t h, uint32_t tileWidth, uint32_t tileHeight) {
        Bytes out;
        for (uint32_t v : {w, h, 0u, 0u, tileWidth, tileHeight})
            for (unsigned char b : BigEndian(v))
                out.push_back(b);
        return out;
    };

    // Codestreams whose headers set up far more than their size.
    const jpeg2000shapes::Shape tinyPrecincts = jpeg2000shapes::TinyPrecincts(1);
    jpeg2000shapes::Shape manyComponents;
    manyComponents.components.resize(64);
    jpeg2000shapes::Shape tilePrecincts = tinyPrecincts;
    // The style moves from the main header into the tiles, so a check of the main header alone
    // would not see it.
    tilePrecincts.styleInEveryTile = true;
    jpeg2000shapes::Shape componentPrecincts;
    componentPrecincts.components.resize(3);
    // Here the costly style is attached to one component, while the main style keeps its default.
    componentPrecincts.componentStyles = {{2, tinyPrecincts.style}};

    enum Format { kPng, kJpeg, kJpeg2000 };
    struct Case {
        const char* name;
        Format format;
        Bytes bytes;
        const char* logged = nullptr; // a text the log line must hold
        bool oneLine = false;         // refused with that line alone
    };
    // The sizes sit close to or far above the limit: 2049 x 2048 is 2048 pixels more than 2048 x
    // 2048. In the JPEG patches the height comes first, 0xFDE8 being 65000 and 0x1004 being 4100.
    // The component style inserted before the first tile part is 11 bytes, 9 of them counted by
    // its length field, and its seventh byte holds the 13 levels.
    std::vector<Case> cases = {
        {"empty png", kPng, {}},
        {"png signature only", kPng, Truncated(png, 8)},
        {"png cut in its header", kPng, Truncated(png, 20)},
        {"png cut in its data", kPng, Truncated(png, idat + 20)},
        {"png data with a bad checksum", kPng, Patched(png, idat + 10, {0x00, 0xFF, 0x00, 0xFF})},
        {"png of 40000 x 40000 pixels", kPng, PngClaiming(40000, 40000), "unusable size 40000x40000"},
        // More pixels than the largest texture holds, though each side alone might fit one.
        {"png of 2049 x 2048 pixels", kPng, PngClaiming(2049, 2048), "unusable size 2049x2048"},
        {"text named .png", kPng, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"empty jpeg", kJpeg, {}},
        {"jpeg start marker only", kJpeg, Truncated(jpeg, 2)},
        {"jpeg cut in its tables", kJpeg, Truncated(jpeg, sof - 10)},
        {"jpeg with a broken frame header", kJpeg, Patched(jpeg, sof + 4, {0x55, 0x00, 0x00, 0x00, 0x00})},
        {"jpeg of 65000 x 65000 pixels", kJpeg, Patched(jpeg, sof + 5, {0xFD, 0xE8, 0xFD, 0xE8}),
         "unusable size 65000x65000"},
        {"jpeg of 4100 x 4100 pixels", kJpeg, Patched(jpeg, sof + 5, {0x10, 0x04, 0x10, 0x04}),
         "unusable size 4100x4100"},
        {"text named .jpg", kJpeg, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        // Each scan is a pass over every coefficient: a few bytes repeated would cost seconds.
        {"progressive jpeg of 65 scans", kJpeg, EncodeJpegOfScans(16, 16, 65), "refused: more than 64 scans",
         true},
        {"empty jpeg-2000", kJpeg2000, {}},
        {"jp2 cut in its boxes", kJpeg2000, Truncated(jp2, 40)},
        {"jp2 cut in its data", kJpeg2000, Truncated(jp2, jp2.size() * 3 / 4)},
        {"codestream cut in its data", kJpeg2000, Truncated(j2k, j2k.size() / 2)},
        {"codestream of 60000 x 60000 pixels", kJpeg2000, Patched(j2k, siz + 6, sizes(60000, 60000)),
         "unusable size 60000x60000", true},
        {"codestream of 5963782 x 5 pixels", kJpeg2000, Patched(j2k, siz + 6, sizes(5963782, 5)),
         "unusable size 5963782x5"},
        // A picture small enough whose header cuts it into thousands of tiny tiles: refused before
        // the decoder sets up every tile.
        {"codestream of 5 x 66055 pixels in tiles of 5 x 7", kJpeg2000,
         Patched(j2k, siz + 6, tiles(5, 66055, 5, 7)), "9437 tiles of 5x7", true},
        // The decoder sets up every tile's packets for each layer of each resolution level.
        {"codestream of 65535 quality layers", kJpeg2000, Patched(j2k, cod + 6, {0xFF, 0xFF}),
         "refused: 65535 quality layers", true},
        {"jp2 of 33 quality layers", kJpeg2000, Patched(jp2, jp2Cod + 6, {0, 33}),
         "refused: 33 quality layers", true},
        {"codestream of 27 decomposition levels", kJpeg2000, Patched(j2k, cod + 9, {27}),
         "refused: 27 decomposition levels", true},
        {"a component's style of 13 decomposition levels", kJpeg2000,
         Inserted(j2k, sot, {0xFF, 0x53, 0, 9, 0, 0, 13, 4, 4, 0, 1}), "refused: 13 decomposition levels",
         true},
        {"a tile's style of 100 quality layers", kJpeg2000, tileCoded, "refused: 100 quality layers", true},
        // Within those bounds, headers that ask the decoder to set up millions of code blocks,
        // precincts or samples: refused for the work they set up, before the decoder runs.
        {"2048 x 2048 in precincts of 2 x 2 (102 bytes)", kJpeg2000,
         jpeg2000shapes::Codestream(tinyPrecincts),
         "refused: setting it up would cost the decoder more than 201326592 units of work", true},
        {"the same with two components", kJpeg2000,
         jpeg2000shapes::Codestream(jpeg2000shapes::TinyPrecincts(2)), "refused: setting it up", true},
        {"four components of 2048 x 2048 in code blocks of 4 x 4 and 32 layers", kJpeg2000,
         jpeg2000shapes::Codestream(jpeg2000shapes::TinyCodeBlocks()), "refused: setting it up", true},
        {"64 components of 2048 x 2048", kJpeg2000, jpeg2000shapes::Codestream(manyComponents),
         "refused: setting it up", true},
        {"a tile's style of precincts of 2 x 2 under a main one of the largest", kJpeg2000,
         jpeg2000shapes::Codestream(tilePrecincts), "refused: setting it up", true},
        {"a component's style of precincts of 2 x 2", kJpeg2000,
         jpeg2000shapes::Codestream(componentPrecincts), "refused: setting it up", true},
        {"1024 tiles of 64 x 64 with five components", kJpeg2000,
         jpeg2000shapes::Codestream(jpeg2000shapes::SoundTiles(5, 1)),
         "1024 tiles of 64x64 with 5 components", true},
        {"text named .jp2", kJpeg2000, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name has no extension, since the case's format, not the name, picks the loader.
        WriteUserFile("damaged", c.bytes);
        size_t logBefore = LogSize();
        // The outputs start with values no refusal should leave behind: a pointer that is not null
        // and is never read, and sizes of -1. The checks below thus show that a refusing loader
        // resets them.
        unsigned char* pixels = reinterpret_cast<unsigned char*>(1);
        int w = -1, h = -1;
        bool alpha = true;
        bool loaded = true;
        switch (c.format) {
        case kPng:
            loaded = LoadPng("user:damaged", pixels, w, h, alpha);
            break;
        case kJpeg:
            loaded = LoadJpeg("user:damaged", pixels, w, h);
            break;
        case kJpeg2000:
            loaded = LoadJpeg2000("user:damaged", pixels, w, h, alpha);
            break;
        }
        EXPECT_FALSE(loaded);
        EXPECT_EQ(pixels, nullptr);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        EXPECT_GT(LogSize(), logBefore) << "no log line";
        if (c.logged) {
            // The search starts where the log ended before the call, so a like message from an
            // earlier case cannot satisfy it.
            EXPECT_NE(LogText().find(c.logged, logBefore), std::string::npos) << LogText();
        }
        if (c.oneLine) {
            // One newline in the added text means one log line, so the decoder added no messages
            // of its own. The line must also name the file.
            const std::string added = LogText().substr(logBefore);
            EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
            EXPECT_NE(added.find("user:damaged"), std::string::npos) << added;
        }
    }
}

// The bounds themselves pass: a JPEG of 64 scans decodes, a codestream of 32 quality layers and 12
// decomposition levels is left to the decoder, and pictures of the largest size cut into tiles of
// 64 x 64 decode, with four components and 32 quality layers too.
TEST_F(ImageCodecTest, PicturesAtTheDecodersBoundsAreNotRefused) {
    WriteUserFile("scans.jpg", EncodeJpegOfScans(16, 16, 64));
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(LoadJpeg("user:scans.jpg", pixels, w, h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    FreeJpegPixels(pixels);

    const int width = 24, height = 16;
    auto plane = Plane(width, height, [](int x, int y) { return x * 10 + y; });
    Bytes j2k = EncodeJpeg2000(width, height, {{plane}}, OPJ_CLRSPC_GRAY, false);
    const size_t cod = FindMarker(j2k, {0xFF, 0x52});
    // Sets the layers to 32 and the levels to 12 in the header, while the data behind it was
    // encoded with one layer and no decomposition.
    WriteUserFile("styles.j2k", Patched(Patched(j2k, cod + 6, {0, 32}), cod + 9, {12}));
    bool alpha = false;
    // With header and data at odds the decoder may fail or succeed, so the result is not checked,
    // and the pixels are freed if there are any. What counts is that no refusal was logged.
    if (LoadJpeg2000("user:styles.j2k", pixels, w, h, alpha)) FreeJpeg2000Pixels(pixels);
    EXPECT_EQ(LogText().find("refused"), std::string::npos) << LogText();

    // The cheapest and the most demanding combination of components and layers tried here. The
    // refusal test uses the same shape with five components.
    for (const auto& [components, layers] : {std::pair{3u, 1u}, std::pair{4u, 32u}}) {
        SCOPED_TRACE(std::to_string(components) + " components in " + std::to_string(layers) + " layers");
        WriteUserFile("tiles.j2k",
                      jpeg2000shapes::Codestream(jpeg2000shapes::SoundTiles(components, layers)));
        ASSERT_TRUE(LoadJpeg2000("user:tiles.j2k", pixels, w, h, alpha)) << LogText();
        EXPECT_EQ(w, 2048);
        EXPECT_EQ(h, 2048);
        // Every packet is empty: each sample is the middle of its range.
        const size_t last = (size_t(w) * h - 1) * 4;
        // Looks at the colour bytes of the first pixel and the red byte of the very last one, at
        // offset 16777212 + 2, to show that the buffer is filled to its end. For 8-bit samples the
        // middle is 128.
        EXPECT_EQ((std::array<int, 4>{pixels[0], pixels[1], pixels[2], pixels[last + 2]}),
                  (std::array<int, 4>{128, 128, 128, 128}));
        // The fourth component is taken as opacity.
        EXPECT_EQ(alpha, components == 4);
        FreeJpeg2000Pixels(pixels);
    }
    EXPECT_EQ(LogText().find("refused"), std::string::npos) << LogText();
}

// A JPEG cut short decodes to its end (the rest of the picture filled in by the decoder), with the
// decoder's warning in the log.
TEST_F(ImageCodecTest, TruncatedJpegDecodesWithAWarning) {
    const int width = 64, height = 256; // so that the cut lies well after the first rows' data
    Bytes picture = MakePicture(width, height, width * 4, false);
    ASSERT_TRUE(SaveJpeg("user:whole.jpg", 0.9f, width, height, width * 4, picture.data()));
    const Bytes whole = ReadUserFile("whole.jpg");
    // Three quarters of the file keeps all headers and a good part of the picture data, unlike the
    // cut inside the tables, which is refused.
    WriteUserFile("cut.jpg", Truncated(whole, whole.size() * 3 / 4));

    unsigned char* full = nullptr;
    unsigned char* cut = nullptr;
    int w = 0, h = 0;
    ASSERT_TRUE(LoadJpeg("user:whole.jpg", full, w, h));
    // Taken after the whole file was loaded, so the warning found below comes from the cut one.
    const size_t logBefore = LogSize();
    ASSERT_TRUE(LoadJpeg("user:cut.jpg", cut, w, h));
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_NE(LogText().find("Premature end of JPEG file", logBefore), std::string::npos) << LogText();
    // The rows before the cut are the same as in the whole file.
    EXPECT_EQ(std::memcmp(full, cut, width * 4), 0);
    // Both buffers are separate allocations of the loader, so each is freed.
    FreeJpegPixels(full);
    FreeJpegPixels(cut);
}

// The pointer starts as null and is shared by the three calls, so the last check shows that none
// of them handed out a buffer.
TEST_F(ImageCodecTest, MissingFilesAreRefused) {
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    bool alpha = false;
    EXPECT_FALSE(LoadPng("user:missing.png", pixels, w, h, alpha));
    EXPECT_FALSE(LoadJpeg("user:missing.jpg", pixels, w, h));
    EXPECT_FALSE(LoadJpeg2000("user:missing.jp2", pixels, w, h, alpha));
    EXPECT_EQ(pixels, nullptr);
}
