#include "core/asset/Jpeg2000SetUp.h"
#include "tests/core/asset/Jpeg2000Shapes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>

#include <openjpeg.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TS_TEST_ALLOCATION_HOOKS 1
#endif
#endif
#if defined(TS_TEST_ALLOCATION_HOOKS)
#include <sanitizer/allocator_interface.h>
#endif

using namespace TS50;
using namespace TS50::jpeg2000shapes;

namespace {

Jpeg2000SetUp Counted(const Bytes& codestream) {
    Jpeg2000SetUp setUp;
    EXPECT_TRUE(CountJpeg2000SetUp(Jpeg2000MemoryBytes(codestream), 0, 1LL << 40, setUp));
    return setUp;
}

// The bytes allocated while the decoder reads a codestream, through the sanitizer's hooks.
std::atomic<bool> counting{false};
std::atomic<unsigned long long> allocated{0};

#if defined(TS_TEST_ALLOCATION_HOOKS)
void CountAllocation(const volatile void*, size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocated.fetch_add(size, std::memory_order_relaxed);
}
void IgnoreFree(const volatile void*) {}
#endif

struct MemoryStream {
    const Bytes* bytes;
    size_t position = 0;
};

OPJ_SIZE_T ReadMemory(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    if (stream->position >= stream->bytes->size()) return static_cast<OPJ_SIZE_T>(-1);
    count = std::min<OPJ_SIZE_T>(count, stream->bytes->size() - stream->position);
    std::memcpy(buffer, stream->bytes->data() + stream->position, count);
    stream->position += count;
    return count;
}

OPJ_OFF_T SkipMemory(OPJ_OFF_T count, void* user) {
    static_cast<MemoryStream*>(user)->position += static_cast<size_t>(count);
    return count;
}

OPJ_BOOL SeekMemory(OPJ_OFF_T offset, void* user) {
    static_cast<MemoryStream*>(user)->position = static_cast<size_t>(offset);
    return OPJ_TRUE;
}

// What the decoder allocates to decode the codestream, all of it, from the header read to the end.
unsigned long long DecoderAllocation(const Bytes& codestream) {
    MemoryStream memory{&codestream};
    allocated = 0;
    counting = true;
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    opj_stream_set_user_data(stream, &memory, nullptr);
    opj_stream_set_user_data_length(stream, codestream.size());
    opj_stream_set_read_function(stream, ReadMemory);
    opj_stream_set_skip_function(stream, SkipMemory);
    opj_stream_set_seek_function(stream, SeekMemory);
    opj_codec_t* codec = opj_create_decompress(OPJ_CODEC_J2K);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* image = nullptr;
    const bool decoded = opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image) &&
                         opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
    EXPECT_TRUE(decoded);
    opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(stream);
    counting = false;
    return allocated;
}

Shape Small(unsigned side) {
    Shape shape;
    shape.width = shape.height = side;
    return shape;
}

} // namespace

// The count is held to the decoder itself: on shapes each made of little but one thing the decoder
// sets up (samples, code blocks, precincts, packets, tiles), and on styles given for one component
// or in a tile's own header, the decoder allocates no more bytes than the work counted, nor far
// fewer (the budget would then refuse sound pictures).
TEST(Jpeg2000SetUpTest, TheDecoderAllocatesAboutTheWorkCountedAndNoMore) {
#if !defined(TS_TEST_ALLOCATION_HOOKS)
    GTEST_SKIP() << "counts allocations through the sanitizers' hooks";
#else
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree) != 0;
    ASSERT_TRUE(installed);

    Shape samples = Small(512);
    samples.components = {{8, 1, 1}, {8, 2, 1}, {8, 1, 3}};
    Shape codeBlocks = Small(512);
    codeBlocks.style.codeBlockWidth = codeBlocks.style.codeBlockHeight = 2;
    Shape precincts = Small(256);
    precincts.style.precincts = Precincts(5, 1);
    Shape packets = Small(256);
    packets.style.layers = 32;
    packets.style.order = 2; // resolution-position-component-layer: the iterator steps over positions
    packets.style.precincts = Precincts(5, 2);
    Shape tiles = Small(512);
    tiles.tileWidth = tiles.tileHeight = 16;
    tiles.components.resize(2);
    Shape componentStyle = Small(256);
    componentStyle.components.resize(2);
    componentStyle.componentStyles = {{1, precincts.style}};
    Shape tileStyle = Small(256);
    tileStyle.tileWidth = tileStyle.tileHeight = 128;
    tileStyle.style = precincts.style;
    tileStyle.styleInEveryTile = true;
    const std::pair<const char*, Shape> shapes[] = {{"samples", samples},
                                                    {"code blocks", codeBlocks},
                                                    {"precincts", precincts},
                                                    {"packets", packets},
                                                    {"tiles", tiles},
                                                    {"a component's style", componentStyle},
                                                    {"a tile's style", tileStyle}};
    for (const auto& [name, shape] : shapes) {
        SCOPED_TRACE(name);
        const Bytes codestream = Codestream(shape);
        const Jpeg2000SetUp setUp = Counted(codestream);
        const unsigned long long bytes = DecoderAllocation(codestream);
        EXPECT_LE(bytes, static_cast<unsigned long long>(setUp.Work()));
        EXPECT_GE(bytes * 3, static_cast<unsigned long long>(setUp.Work()));
    }
#endif
}

// The hostile shapes count what the decoder would set up, exactly where the geometry is plain: the
// 102-byte codestream's precincts of 2 x 2 make one code block of one sample in each precinct of
// each sub-band, four million of them.
TEST(Jpeg2000SetUpTest, PrecinctsOfTwoPixelsMakeACodeBlockEach) {
    const Jpeg2000SetUp setUp = Counted(Codestream(TinyPrecincts(1)));
    // Five levels: the top level's three bands of 1024 x 1024 in precincts of one sample, down to the
    // lowest band of 64 x 64 in precincts of 2 x 2 holding one code block of 2 x 2.
    const long long perLevel[] = {3 * 1024 * 1024, 3 * 512 * 512, 3 * 256 * 256, 3 * 128 * 128, 3 * 64 * 64};
    long long expected = 32 * 32;
    for (long long count : perLevel)
        expected += count;
    EXPECT_EQ(setUp.codeBlocks, expected);
    EXPECT_EQ(setUp.precincts, expected);
    EXPECT_GT(setUp.Work(), 10 * kJpeg2000WorkBudget);
}

// Sound pictures of the largest size with four components pass the budget whichever way an encoder
// cuts them: one tile with many layers, levels and code blocks of 16 x 16, subsampled colour
// components in user-defined precincts, and tiles of 64 x 64 with up to 32 layers.
TEST(Jpeg2000SetUpTest, SoundPicturesStayWithinTheBudget) {
    struct Case {
        const char* name;
        Shape shape;
    };
    Shape single;
    single.components.resize(4);
    single.style.layers = 32;
    single.style.levels = 11;
    single.style.codeBlockWidth = single.style.codeBlockHeight = 4;
    Shape subsampled;
    subsampled.components = {{8, 1, 1}, {8, 2, 2}, {8, 2, 2}, {8, 1, 1}};
    subsampled.style.precincts = Precincts(5, 7);
    subsampled.style.order = 4;
    const Case cases[] = {{"one tile, 32 layers, 11 levels, code blocks of 16 x 16", single},
                          {"subsampled, precincts of 128 x 128 in component order", subsampled},
                          {"tiles of 64 x 64, three components", SoundTiles(3, 1)},
                          {"tiles of 64 x 64, four components, 32 layers", SoundTiles(4, 32)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Jpeg2000SetUp setUp = Counted(Codestream(c.shape));
        EXPECT_LE(setUp.Work(), kJpeg2000WorkBudget);
        EXPECT_LE(setUp.tileComponents, kJpeg2000MaxTileComponents);
    }
}
