// The JPEG-2000 codec as the game runs it: the pre-read's refusals, then the decoder program beside
// the test program, capped by the system, and the checks on what it hands back.
#include "core/asset/Jpeg2000Codec.h"
#include "core/asset/Jpeg2000DecoderReply.h"
#include "platform/posix/TPosixCappedProcess.h"
#include "tests/core/asset/Jpeg2000Shapes.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <openjpeg.h>

using namespace TS50;
using namespace TS50::jpeg2000shapes;

namespace {

// Writes JPEG-2000 files into a scratch user folder, loads them through LoadJpeg2000, and compares
// the pixels, sizes and log lines that come back. Some files are patched byte by byte and one is
// encoded here with OpenJPEG. The loader starts its decoder through the process runner bound to
// TCappedProcess, a binding shared by the whole program: one test swaps in a canned runner and
// then none, so the fixture binds the default before and after each test. The log lives inside the
// folder, so the folder must be declared first.
class Jpeg2000CodecTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.MountEngineFolders();
        TPosixCappedProcess::BindDefault();
    }
    // Runs even when a fatal assertion leaves a test early, so a runner that lived on that test's
    // stack does not stay bound for the next one.
    void TearDown() override { TPosixCappedProcess::BindDefault(); }

    void WriteUserFile(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(folder / "user" / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Loads the file and checks that it is refused with one log line naming it and holding `logged`.
    void ExpectRefused(const std::string& name, const std::string& logged) {
        // The log grows over the whole test, so only the text after this mark belongs to this
        // load.
        const size_t before = traceLog.Size();
        // The outputs start at values a refusal must not leave behind, a non-null pointer and
        // sizes of -1, so the checks below show that the loader itself reset them. The pointer is
        // only compared, never followed.
        unsigned char* pixels = reinterpret_cast<unsigned char*>(1);
        int width = -1, height = -1;
        bool alpha = true;
        EXPECT_FALSE(LoadJpeg2000(str(("user:" + name).c_str()), pixels, width, height, alpha));
        EXPECT_EQ(pixels, nullptr);
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
        const std::string added = traceLog.Text().substr(before);
        EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
        EXPECT_NE(added.find("user:" + name), std::string::npos) << added;
        EXPECT_NE(added.find(logged), std::string::npos) << added;
    }

    support::TTestFolder folder{"jpeg2000-codec"};
    support::TTraceLogCapture traceLog{folder / "log"};
};

// One component of the given size whose packets are empty: every sample is the middle of its range,
// 128.
Bytes GreyCodestream(unsigned side) {
    Shape shape;
    shape.width = shape.height = side;
    return Codestream(shape);
}

// Overwrites in place on its own copy and never grows it, so `at` plus the length of `with` must
// stay within the bytes.
Bytes Patched(Bytes bytes, size_t at, const Bytes& with) {
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
}

// Gives the offset of the first match of a four-letter box type, or the size of the bytes if there
// is none. A box starts with a four-byte length before its type, so callers subtract 4 to reach
// the box's start and add 4 to reach its contents.
size_t Find(const Bytes& bytes, const char* type) {
    return static_cast<size_t>(std::search(bytes.begin(), bytes.end(), type, type + 4) - bytes.begin());
}

// The palette box moved out of the header box, to follow it: the decoder reads it there too.
Bytes PaletteAfterHeader(unsigned columns) {
    // The palette has to be the last box inside the header box, because whatever followed it there
    // would end up outside as well. The last argument leaves out the mapping.
    const Bytes inside = WithPalette(GreyCodestream(2048), 2048, 2048, columns, 1, false);
    const size_t pclr = Find(inside, "pclr") - 4;
    // Box lengths are big-endian and count the eight bytes of length and type too, so `pclr +
    // length` is the first byte after the palette box.
    const size_t length = (size_t(inside[pclr]) << 24) | (size_t(inside[pclr + 1]) << 16) |
                          (size_t(inside[pclr + 2]) << 8) | inside[pclr + 3];
    const size_t jp2h = Find(inside, "jp2h") - 4;
    Bytes out(inside.begin(), inside.begin() + static_cast<std::ptrdiff_t>(pclr));
    // The header box now ends where the palette begins, so its length shrinks to the distance
    // between the two starts. The bytes keep their order; only this length field turns the palette
    // from a child box into a sibling.
    const size_t header = out.size() - jp2h;
    out = Patched(out, jp2h,
                  {static_cast<unsigned char>(header >> 8 >> 16), static_cast<unsigned char>(header >> 16),
                   static_cast<unsigned char>(header >> 8), static_cast<unsigned char>(header)});
    out.insert(out.end(), inside.begin() + static_cast<std::ptrdiff_t>(pclr),
               inside.begin() + static_cast<std::ptrdiff_t>(pclr + length));
    out.insert(out.end(), inside.begin() + static_cast<std::ptrdiff_t>(pclr + length), inside.end());
    return out;
}

// Files whose headers are small but whose decode would take seconds and gigabytes: refused by the
// pre-read where it can count them, else by the system's limits on the decoder program.
TEST_F(Jpeg2000CodecTest, HostileFilesAreRefusedWithOneLogLine) {
    const Bytes palette = WithPalette(GreyCodestream(2048), 2048, 2048, 128, 1);
    // Both offsets point at a box's length field, which the cases below overwrite to make the box
    // claim a false size.
    const size_t jp2h = Find(palette, "jp2h") - 4;
    const size_t pclr = Find(palette, "pclr") - 4;
    struct Case {
        const char* name;
        Bytes bytes;
        const char* logged;
    };
    // Each patch breaks one thing. The cut-short palette claims 16 bytes, 8 of them its length and
    // type, and its column count at offset 10 (after the two-byte entry count) becomes 255, far
    // more columns than 8 bytes can describe. The codestream patch keeps the start marker FF 4F
    // but follows it with FF 90, the start of a tile part, where the picture's size segment must
    // stand. The coding-pass files have nothing for the pre-read to refuse, so they reach the
    // decoder and are stopped there.
    const std::vector<Case> cases = {
        // A palette of 128 or 255 columns makes as many components of the picture's size.
        {"palette of 128 columns", palette, "with 128 components made by a palette"},
        {"palette of 255 columns", WithPalette(GreyCodestream(2048), 2048, 2048, 255, 1),
         "with 255 components made by a palette"},
        {"palette without a mapping", WithPalette(GreyCodestream(2048), 2048, 2048, 128, 1, false),
         "with 128 components made by a palette"},
        {"palette after the header box", PaletteAfterHeader(128), "with 128 components made by a palette"},
        // Boxes that cannot be followed to the codestream.
        {"header box longer than the file", Patched(palette, jp2h, {0x7F, 0, 0, 0}),
         "refused: a box runs past the end of the file"},
        {"palette box longer than its header box", Patched(palette, pclr, {0, 1, 0, 0}),
         "refused: a box runs past the end of its header box"},
        {"palette box of 255 columns holding 8 bytes",
         Patched(Patched(palette, pclr, {0, 0, 0, 16}), pclr + 10, {255}),
         "refused: a palette box is cut short"},
        {"no codestream box",
         Bytes(palette.begin(), palette.begin() + static_cast<std::ptrdiff_t>(Find(palette, "jp2c") - 4)),
         "refused: no codestream box"},
        {"codestream box without a main header",
         Patched(palette, Find(palette, "jp2c") + 4, {0xFF, 0x4F, 0xFF, 0x90}),
         "refused: its main header cannot be read"},
        // Packet headers that give every code block 88 coding passes: cheap to set up, seconds to run.
        {"88 coding passes in four components (23 kB)", CodingPasses(4),
         "the decoder program was ended by a signal"},
        {"88 coding passes in eleven components (64 kB)", CodingPasses(11),
         "the decoder program was ended by a signal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteUserFile("hostile.jp2", c.bytes);
        ExpectRefused("hostile.jp2", c.logged);
    }
}

// Expands a palette the decoder applies into the pixels, as before it ran in a program of its own.
TEST_F(Jpeg2000CodecTest, SoundPaletteIsApplied) {
    WriteUserFile("palette.jp2", WithPalette(GreyCodestream(16), 16, 16, 3));
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // Starts true so that the check below shows the loader cleared it.
    bool alpha = true;
    // The expected bytes below are in the order blue, green, red, alpha: D0 comes from the third
    // column, 80 from the first, and FF is opaque.
    ASSERT_TRUE(LoadJpeg2000("user:palette.jp2", pixels, width, height, alpha)) << traceLog.Text();
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
    EXPECT_FALSE(alpha);
    // Every sample is 128: red, green and blue are entry 128 of the three columns.
    for (int i = 0; i < width * height; ++i)
        ASSERT_EQ(std::memcmp(pixels + i * 4, "\xD0\xA8\x80\xFF", 4), 0) << "pixel " << i;
    FreeJpeg2000Pixels(pixels);
}

// Lossless encoding of four 8-bit components of a picture, as a ".jp2" file.
Bytes EncodeRgba(int side, const std::function<int(int, int, int)>& sample) {
    // `sample` is called with component, x and y, and must return 0 to 255 to fit the 8 bits
    // declared here.
    std::vector<opj_image_cmptparm_t> parameters(4);
    for (auto& p : parameters) {
        p = {};
        p.dx = p.dy = 1;
        p.w = p.h = static_cast<OPJ_UINT32>(side);
        p.prec = 8;
    }
    opj_image_t* image = opj_image_create(4, parameters.data(), OPJ_CLRSPC_SRGB);
    // Creating the image sizes only its components; the picture's own area must be set to match,
    // with its origin left at 0.
    image->x1 = image->y1 = static_cast<OPJ_UINT32>(side);
    for (int c = 0; c < 4; ++c) {
        // Marks the fourth component as opacity, which is what the loader later reports as alpha.
        image->comps[c].alpha = c == 3;
        for (int i = 0; i < side * side; ++i)
            image->comps[c].data[i] = sample(c, i % side, i / side);
    }
    opj_cparameters_t encoder;
    opj_set_default_encoder_parameters(&encoder);
    // One quality layer with a rate of 0 means no size target, so nothing is dropped and the
    // samples come back exactly.
    encoder.tcp_numlayers = 1;
    encoder.tcp_rates[0] = 0;
    encoder.cp_disto_alloc = 1;
    // A growing buffer that acts as a file with a write position. The encoder goes back to fill in
    // box lengths it learns late, so a write may land on existing bytes and the buffer grows only
    // past its end: with 100 bytes and the position at 90, writing 20 makes it 110.
    struct Memory {
        Bytes data;
        size_t at = 0;
    } memory;
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE);
    // No release function is given, since the buffer is a local of this function and must outlive
    // the stream.
    opj_stream_set_user_data(stream, &memory, nullptr);
    opj_stream_set_write_function(stream, [](void* buffer, OPJ_SIZE_T count, void* user) -> OPJ_SIZE_T {
        auto* m = static_cast<Memory*>(user);
        if (m->at + count > m->data.size()) m->data.resize(m->at + count);
        std::memcpy(m->data.data() + m->at, buffer, count);
        m->at += count;
        return count;
    });
    opj_stream_set_skip_function(stream, [](OPJ_OFF_T count, void* user) -> OPJ_OFF_T {
        auto* m = static_cast<Memory*>(user);
        m->at += static_cast<size_t>(count);
        // Skipping past the end fills the gap with zeros, so the bytes stay contiguous for later
        // writes.
        if (m->at > m->data.size()) m->data.resize(m->at);
        return count;
    });
    opj_stream_set_seek_function(stream, [](OPJ_OFF_T offset, void* user) -> OPJ_BOOL {
        static_cast<Memory*>(user)->at = static_cast<size_t>(offset);
        return OPJ_TRUE;
    });
    // The steps must run in this order, and the chain stops at the first that fails. The check
    // after it is not fatal, because a fatal one cannot be used in a function that returns a
    // value; the objects are released either way.
    const bool ok = opj_setup_encoder(codec, &encoder, image) && opj_start_compress(codec, image, stream) &&
                    opj_encode(codec, stream) && opj_end_compress(codec, stream);
    EXPECT_TRUE(ok) << "could not build the fixture";
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return memory.data;
}

// A pattern that differs by component, column and row, so swapped channels or shifted rows show
// up. For component 3 at x 100, y 0 it is 400 + 0 + 4 = 404, which wraps to 148.
int Sample(int c, int x, int y) {
    return (x * (c + 1) + y * 3 + ((x ^ y) & 15)) & 0xFF;
}

// A sound picture of the largest size with four components decodes whole within the program's
// limits, every pixel as encoded.
TEST_F(Jpeg2000CodecTest, SoundRgbaPictureOfTheLargestSizeDecodes) {
    WriteUserFile("large.jp2", EncodeRgba(2048, Sample));
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    bool alpha = false;
    ASSERT_TRUE(LoadJpeg2000("user:large.jp2", pixels, width, height, alpha)) << traceLog.Text();
    ASSERT_EQ(width, 2048);
    ASSERT_EQ(height, 2048);
    EXPECT_TRUE(alpha);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = pixels + (size_t(y) * width + x) * 4;
            // Pixels are stored blue, green, red, alpha, so component 2 comes first and component
            // 0 third.
            const unsigned char want[4] = {
                static_cast<unsigned char>(Sample(2, x, y)), static_cast<unsigned char>(Sample(1, x, y)),
                static_cast<unsigned char>(Sample(0, x, y)), static_cast<unsigned char>(Sample(3, x, y))};
            ASSERT_EQ(std::memcmp(p, want, 4), 0) << "pixel " << x << "," << y;
        }
    FreeJpeg2000Pixels(pixels);
}

// Stands in for the decoder program with a given outcome and reply.
class CannedProcess : public TCappedProcess {
public:
    Result result;
    // Ignores the program, input and limits, so a reply over the limit still reaches the loader
    // and its own checks must catch it.
    Result Run(const std::string&, const std::vector<unsigned char>&, size_t, int) override { return result; }
};

// Builds the 16-byte head, the magic and three little-endian numbers, followed by filler pixels. A
// width of 2049 is written as 01 08 00 00. The pixel count is given apart from the sizes so that
// the two can disagree.
Bytes Reply(uint32_t width, uint32_t height, uint32_t flags, long long pixelBytes) {
    Bytes out(jpeg2000decoder::kReplyMagic, jpeg2000decoder::kReplyMagic + 4);
    for (uint32_t value : {width, height, flags})
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    out.insert(out.end(), static_cast<size_t>(std::max(pixelBytes, 0LL)), 0x77);
    return out;
}

// The decoder program's output is outside bytes too: whatever it hands back, and however it ends,
// anything but a whole reply is refused with one log line.
TEST_F(Jpeg2000CodecTest, DecoderProgramsOutputIsChecked) {
    // The file itself must be sound, or the pre-read would refuse it before the canned runner is
    // asked.
    WriteUserFile("sound.jp2", GreyCodestream(16));
    using Outcome = TCappedProcess::Outcome;
    struct Case {
        const char* name;
        Outcome outcome;
        int code;
        Bytes output;
        const char* logged;
    };
    const Bytes head = Reply(4, 4, 0, 0);
    Bytes wrongMagic = Reply(4, 4, 0, 64);
    wrongMagic[0] = 'X';
    // A 4 x 4 picture needs 64 pixel bytes, so 63 and 65 are each wrong by one. The 2049 x 2048
    // reply carries all the bytes it promises, so only the size limit can refuse it. 65536 x 65536
    // x 4 is 2 to the 34th, which is 0 in 32 bits and would match an empty body if multiplied
    // there. The whole reply with a failing status shows that the outcome counts before the
    // content.
    const std::vector<Case> cases = {
        {"nothing", Outcome::kFinished, 0, {}, "reply is malformed"},
        {"a head cut short", Outcome::kFinished, 0, Bytes(head.begin(), head.end() - 1),
         "reply is malformed"},
        {"a wrong magic", Outcome::kFinished, 0, wrongMagic, "reply is malformed"},
        {"an empty picture", Outcome::kFinished, 0, Reply(0, 4, 0, 0), "reply is malformed"},
        {"2049 x 2048 pixels", Outcome::kFinished, 0, Reply(2049, 2048, 0, 2049LL * 2048 * 4),
         "reply is malformed"},
        {"65536 x 65536 pixels wrapping to none", Outcome::kFinished, 0, Reply(65536, 65536, 0, 0),
         "reply is malformed"},
        {"an unknown flag", Outcome::kFinished, 0, Reply(4, 4, 2, 64), "reply is malformed"},
        {"a byte short", Outcome::kFinished, 0, Reply(4, 4, 0, 63), "reply is malformed"},
        {"a byte over", Outcome::kFinished, 0, Reply(4, 4, 0, 65), "reply is malformed"},
        {"a whole reply and a failure", Outcome::kFailed, jpeg2000decoder::kExitDecode, Reply(4, 4, 0, 64),
         "found it damaged or past its limits (status 4)"},
        {"killed", Outcome::kKilled, 9, {}, "was ended by a signal"},
        {"out of time", Outcome::kTimedOut, 0, {}, "ran past its time"},
        {"too much", Outcome::kTooMuchOutput, 0, {}, "wrote too much"},
        {"no program", Outcome::kNotStarted, 0, {}, "could not be started"},
    };
    CannedProcess canned;
    TCappedProcess::Bind(&canned);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canned.result = {c.outcome, c.code, c.output};
        ExpectRefused("sound.jp2", c.logged);
    }
    // A whole reply is taken as it stands.
    canned.result = {Outcome::kFinished, 0, Reply(2, 1, jpeg2000decoder::kFlagAlpha, 8)};
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    bool alpha = false;
    ASSERT_TRUE(LoadJpeg2000("user:sound.jp2", pixels, width, height, alpha));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    EXPECT_TRUE(alpha);
    EXPECT_EQ(std::memcmp(pixels, "\x77\x77\x77\x77\x77\x77\x77\x77", 8), 0);
    FreeJpeg2000Pixels(pixels);

    // With no runner bound, the load must still end as an ordinary refusal.
    TCappedProcess::Bind(nullptr);
    ExpectRefused("sound.jp2", "no decoder program");
}

// The process runner's own bounds, on the real decoder program.
TEST_F(Jpeg2000CodecTest, DecoderProgramIsStoppedAtItsBounds) {
    TPosixCappedProcess runner;
    const Bytes sound = WithPalette(GreyCodestream(16), 16, 16, 3);
    using Outcome = TCappedProcess::Outcome;
    struct Case {
        const char* name;
        std::string program;
        Bytes input;
        size_t outputLimit;
        int wallMilliseconds;
        Outcome outcome;
    };
    // The sound file's reply is 16 + 16 x 16 x 4 = 1040 bytes, well under 1 << 20 but over the
    // limit of 100. The same slow file appears twice: 50 ms of wall time ends it first in one
    // case, while 60 seconds leave the processor limit to end it in the other. The last case names
    // a program by path, which the runner must refuse to start.
    const std::vector<Case> cases = {
        {"a sound file", jpeg2000decoder::kProgramName, sound, 1 << 20, 60000, Outcome::kFinished},
        {"a file of another format",
         jpeg2000decoder::kProgramName,
         {'h', 'e', 'l', 'l', 'o'},
         1 << 20,
         60000,
         Outcome::kFailed},
        {"more output than asked for", jpeg2000decoder::kProgramName, sound, 100, 60000,
         Outcome::kTooMuchOutput},
        {"past the wall-time bound", jpeg2000decoder::kProgramName, CodingPasses(4), 1 << 20, 50,
         Outcome::kTimedOut},
        {"past the CPU time", jpeg2000decoder::kProgramName, CodingPasses(4), 1 << 20, 60000,
         Outcome::kKilled},
        {"a program not in the program folder", "no-such-decoder", sound, 1 << 20, 60000,
         Outcome::kNotStarted},
        {"a path", "/bin/cat", sound, 1 << 20, 60000, Outcome::kNotStarted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TCappedProcess::Result result =
            runner.Run(c.program, c.input, c.outputLimit, c.wallMilliseconds);
        EXPECT_EQ(static_cast<int>(result.outcome), static_cast<int>(c.outcome));
        // Output counts only for a finished run; a run that was stopped or failed hands back
        // nothing, not a partial reply.
        EXPECT_EQ(result.output.size(), c.outcome == Outcome::kFinished ? 16u + 16 * 16 * 4 : 0u);
    }
}

// The loader threads decode at once, each with a program of its own; a hostile file among them
// costs only its own load.
TEST_F(Jpeg2000CodecTest, LoaderThreadsDecodeAtOnce) {
    WriteUserFile("palette.jp2", WithPalette(GreyCodestream(16), 16, 16, 3));
    WriteUserFile("passes.j2k", CodingPasses(4));
    // The threads only count, and the totals are checked after they have been joined.
    std::atomic<int> decoded{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&decoded, &wrong, t] {
            for (int i = 0; i < 3; ++i) {
                unsigned char* pixels = nullptr;
                int width = 0, height = 0;
                bool alpha = false;
                // Exactly one of the twelve loads gets the slow file, so it runs while the other
                // threads decode theirs.
                if (t == 0 && i == 0) {
                    if (LoadJpeg2000("user:passes.j2k", pixels, width, height, alpha)) ++wrong;
                    continue;
                }
                if (!LoadJpeg2000("user:palette.jp2", pixels, width, height, alpha)) {
                    ++wrong;
                    continue;
                }
                // The sizes are compared first, so the last pixel, at 255 x 4 = 1020, is read only
                // from a buffer of the expected size. A wrong picture still counts as decoded,
                // which is why both totals are checked.
                if (width != 16 || height != 16 || std::memcmp(pixels + 1020, "\xD0\xA8\x80\xFF", 4) != 0)
                    ++wrong;
                ++decoded;
                FreeJpeg2000Pixels(pixels);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Four threads with three loads each, less the one refused.
    EXPECT_EQ(decoded.load(), 11);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(traceLog.Count("passes.j2k"), 1u) << traceLog.Text();
}

} // namespace
