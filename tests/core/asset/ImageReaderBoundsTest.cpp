// What the PNG and JPEG readers read of a file: only what the picture needs, whatever the other
// chunks and markers claim, and every picture of the largest size in the layouts the formats allow.
#include "core/asset/JpegCodec.h"
#include "core/asset/PngCodec.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

using namespace TS50;

namespace {

using Bytes = std::vector<unsigned char>;

class ImageReaderBoundsTest : public ::testing::Test {
protected:
    void SetUp() override { folder.MountEngineFolders(); }

    void WriteUserFile(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(folder / "user" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // The log lines written since `from`.
    std::string LogSince(size_t from) const { return traceLog.Text().substr(from); }
    size_t LogSize() const { return traceLog.Size(); }

    support::TTestFolder folder{"image-reader-bounds"};
    support::TTraceLogCapture traceLog{folder / "log"};
};

size_t LineCount(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// --- PNG files put together chunk by chunk ------------------------------------------------------------

void AppendBigEndian(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

// A chunk whose length field says `claimed` (its data's length unless given).
Bytes PngChunk(const std::string& type, const Bytes& data, int64_t claimed = -1) {
    Bytes chunk;
    AppendBigEndian(chunk, static_cast<uint32_t>(claimed >= 0 ? claimed : int64_t(data.size())));
    chunk.insert(chunk.end(), type.begin(), type.end());
    chunk.insert(chunk.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
    if (!data.empty())
        crc = crc32(crc, data.data(), static_cast<uInt>(data.size())); // a null start resets it
    AppendBigEndian(chunk, static_cast<uint32_t>(crc));
    return chunk;
}

// An RGBA picture of 2 x 1 pixels with `extra` between its header and its data.
Bytes PngWith(const Bytes& extra) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    AppendBigEndian(header, 2);
    AppendBigEndian(header, 1);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    const Bytes rows = {0, 10, 20, 30, 40, 50, 60, 70, 80};
    uLongf packedSize = compressBound(rows.size());
    Bytes packed(packedSize);
    compress(packed.data(), &packedSize, rows.data(), rows.size());
    packed.resize(packedSize);
    for (const Bytes& part :
         {PngChunk("IHDR", header), extra, PngChunk("IDAT", packed), PngChunk("IEND", {})})
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// --- JPEG files -------------------------------------------------------------------------------------

struct JpegSpec {
    int width;
    int height;
    int components = 3; // 1 grey, 3 colour, 4 CMYK
    bool progressive = false;
    int lumaSampling = 1; // the first component's sampling factor on each side
};

Bytes EncodeJpeg(const JpegSpec& spec) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &memory, &size);
    cinfo.image_width = spec.width;
    cinfo.image_height = spec.height;
    cinfo.input_components = spec.components;
    cinfo.in_color_space = spec.components == 1 ? JCS_GRAYSCALE : spec.components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    cinfo.comp_info[0].h_samp_factor = spec.lumaSampling;
    cinfo.comp_info[0].v_samp_factor = spec.lumaSampling;
    if (spec.progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    Bytes row(static_cast<size_t>(spec.width) * spec.components);
    while (cinfo.next_scanline < cinfo.image_height) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<unsigned char>((i / 64 + cinfo.next_scanline / 64) * 40);
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&cinfo, &rowPointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(memory, memory + size);
    jpeg_destroy_compress(&cinfo);
    std::free(memory);
    return out;
}

// A marker segment whose length field says `claimed` (its data's length and the field's own two
// bytes unless given).
Bytes JpegSegment(int marker, size_t dataSize, int claimed = -1) {
    const int length = claimed >= 0 ? claimed : static_cast<int>(dataSize + 2);
    Bytes segment = {0xFF, static_cast<unsigned char>(marker), static_cast<unsigned char>(length >> 8),
                     static_cast<unsigned char>(length)};
    segment.insert(segment.end(), dataSize, 0xA5);
    return segment;
}

} // namespace

// Every chunk the picture does not need, known or unknown, with contents the library would refuse or
// larger than the library lets a chunk be, is skipped: the picture loads as without it. The same
// chunk claiming 2 GB, in a file of a hundred bytes, is followed to the file's end and refused then,
// with one log line; the library never sees its length, so it allocates nothing for it. The seeds of
// the png fuzz harness replay these shapes under its cost bound.
TEST_F(ImageReaderBoundsTest, PngChunksThePictureDoesNotNeedAreSkippedUnread) {
    const Bytes plainPixels = {30, 20, 10, 40, 70, 60, 50, 80};
    const char* unused[] = {"pCAL", "sCAL", "sPLT", "hIST", "sBIT", "cHRM", "bKGD", "pHYs", "oFFs",
                            "tIME", "eXIf", "iCCP", "iTXt", "zTXt", "tEXt", "sRGB", "sTER", "vpAg"};
    for (const char* type : unused) {
        SCOPED_TRACE(type);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        bool alpha = false;
        WriteUserFile("skipped.png", PngWith(PngChunk(type, Bytes(5000, 0xEE))));
        ASSERT_TRUE(LoadPng("user:skipped.png", pixels, w, h, alpha)) << traceLog.Text();
        EXPECT_EQ(Bytes(pixels, pixels + 8), plainPixels);
        EXPECT_TRUE(alpha);
        FreePngPixels(pixels);

        WriteUserFile("claiming.png", PngWith(PngChunk(type, {1, 2, 3}, 0x7FFFFFF0)));
        const size_t logBefore = LogSize();
        EXPECT_FALSE(LoadPng("user:claiming.png", pixels, w, h, alpha));
        EXPECT_EQ(pixels, nullptr);
        const std::string logged = LogSince(logBefore);
        EXPECT_EQ(LineCount(logged), 1u) << logged;
        EXPECT_NE(logged.find("Could not read PNG file user:claiming.png: Read Error"), std::string::npos)
            << logged;
    }
}

// A chunk the picture needs that claims more than the file holds is followed to the file's end
// (the library reads it in pieces, it never allocates what a chunk claims), and a chunk that must be
// understood to draw the picture, but is not known, is refused rather than skipped.
TEST_F(ImageReaderBoundsTest, PngChunksThatCannotBeFollowedAreRefusedWithOneLine) {
    struct Case {
        const char* name;
        Bytes file;
        const char* why;
    };
    const Bytes png = PngWith({});
    Bytes idatClaiming = png;
    const std::string idatType = "IDAT";
    const size_t idat =
        std::search(png.begin(), png.end(), idatType.begin(), idatType.end()) - png.begin() - 4;
    idatClaiming[idat] = 0x7F;
    const std::vector<Case> cases = {
        {"a palette claiming 2 GB", PngWith(PngChunk("PLTE", {1, 2, 3}, 0x7FFFFFF0)), "Read Error"},
        {"a transparency chunk claiming 2 GB", PngWith(PngChunk("tRNS", {1, 2, 3}, 0x7FFFFFF0)),
         "Read Error"},
        {"data claiming 2 GB", idatClaiming, "Read Error"},
        {"an unknown critical chunk", PngWith(PngChunk("CRIt", {1})), "unknown critical chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteUserFile("refused.png", c.file);
        const size_t logBefore = LogSize();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        bool alpha = false;
        EXPECT_FALSE(LoadPng("user:refused.png", pixels, w, h, alpha));
        const std::string logged = LogSince(logBefore);
        EXPECT_EQ(LineCount(logged), 1u) << logged;
        EXPECT_NE(logged.find("Could not read PNG file user:refused.png: "), std::string::npos) << logged;
        EXPECT_NE(logged.find(c.why), std::string::npos) << logged;
    }
}

// The library's memory limit leaves room for every picture within the size bound, including one of
// several scans, which keeps all of its coefficients until the last (it was refused as "Backing store
// not supported"); a four-component picture, which has no colour conversion to BGRA, is refused.
TEST_F(ImageReaderBoundsTest, JpegPicturesOfTheLargestSizeDecodeInEveryLayout) {
    struct Case {
        const char* name;
        JpegSpec spec;
        bool loads;
    };
    const std::vector<Case> cases = {
        {"progressive colour of 2048 x 2048", {2048, 2048, 3, true}, true},
        {"progressive colour of 4096 x 1024", {4096, 1024, 3, true}, true},
        {"progressive colour of 2048 x 2048, luma sampled 2 x 2", {2048, 2048, 3, true, 2}, true},
        {"progressive grey of 2048 x 2048", {2048, 2048, 1, true}, true},
        {"baseline colour of 2048 x 2048", {2048, 2048, 3, false}, true},
        {"progressive CMYK of 2048 x 2048", {2048, 2048, 4, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteUserFile("large.jpg", EncodeJpeg(c.spec));
        const size_t logBefore = LogSize();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        EXPECT_EQ(LoadJpeg("user:large.jpg", pixels, w, h), c.loads) << LogSince(logBefore);
        if (!c.loads) {
            EXPECT_NE(LogSince(logBefore).find("Could not read JPEG file user:large.jpg: "),
                      std::string::npos);
            EXPECT_EQ(LineCount(LogSince(logBefore)), 1u) << LogSince(logBefore);
            continue;
        }
        EXPECT_EQ(w, c.spec.width);
        EXPECT_EQ(h, c.spec.height);
        // The last pixel is decoded: opaque, of the last rows' shade.
        const size_t last = (size_t(w) * h - 1) * 4;
        EXPECT_EQ(pixels[last + 3], 255);
        FreeJpegPixels(pixels);
        EXPECT_EQ(LogSince(logBefore).find("JPEG"), std::string::npos) << LogSince(logBefore);
    }
}

// Application markers and comments are skipped by their length: a picture behind a megabyte of them
// decodes as without them, and one whose marker claims more than the file holds ends at the file's
// end, refused.
TEST_F(ImageReaderBoundsTest, JpegMarkersThePictureDoesNotNeedAreSkipped) {
    const Bytes plain = EncodeJpeg({16, 16});
    Bytes padded(plain.begin(), plain.begin() + 2);
    for (int copy = 0; copy < 4; ++copy)
        for (int marker = JPEG_APP0; marker <= JPEG_COM; ++marker)
            if (marker <= JPEG_APP0 + 15 || marker == JPEG_COM) {
                const Bytes segment = JpegSegment(marker, 65533);
                padded.insert(padded.end(), segment.begin(), segment.end());
            }
    padded.insert(padded.end(), plain.begin() + 2, plain.end());
    unsigned char* plainPixels = nullptr;
    unsigned char* paddedPixels = nullptr;
    int w = 0, h = 0;
    WriteUserFile("plain.jpg", plain);
    WriteUserFile("padded.jpg", padded);
    ASSERT_TRUE(LoadJpeg("user:plain.jpg", plainPixels, w, h));
    ASSERT_TRUE(LoadJpeg("user:padded.jpg", paddedPixels, w, h));
    EXPECT_EQ(Bytes(paddedPixels, paddedPixels + 16 * 16 * 4), Bytes(plainPixels, plainPixels + 16 * 16 * 4));
    FreeJpegPixels(plainPixels);
    FreeJpegPixels(paddedPixels);

    Bytes cut(plain.begin(), plain.begin() + 2);
    const Bytes claiming = JpegSegment(JPEG_APP0 + 1, 10, 0xFFFF);
    cut.insert(cut.end(), claiming.begin(), claiming.end());
    WriteUserFile("cut.jpg", cut);
    const size_t logBefore = LogSize();
    EXPECT_FALSE(LoadJpeg("user:cut.jpg", plainPixels, w, h));
    EXPECT_EQ(plainPixels, nullptr);
    EXPECT_NE(LogSince(logBefore).find("Could not read JPEG file user:cut.jpg: "), std::string::npos);
    EXPECT_EQ(LineCount(LogSince(logBefore)), 1u) << LogSince(logBefore);
}
