// Ogg Vorbis data sources: streamed and in-memory decoding agree, reads seek, short sounds are
// kept as PCM, and damaged files are refused or end cleanly.

#include "core/sound/TMemDataSource.h"
#include "core/sound/TOggDataSource.h"
#include "core/sound/TOggDataSourceBuilder.h"
#include "core/sound/TSoundInstanceData.h"
#include "tests/core/sound/SoundTestSupport.h"
#include "tests/support/OggVorbisHeaders.h"

#include <random>

namespace TS50::test {
namespace {

class OggDataSourceTest : public SoundTest {
protected:
    static std::vector<uint8_t> ReadAll(TSoundDataSource& source) {
        std::vector<uint8_t> bytes;
        uint8_t chunk[10000];
        for (uint32_t got; (got = source.Read(chunk, uint32_t(bytes.size()), sizeof chunk)) > 0;)
            bytes.insert(bytes.end(), chunk, chunk + got);
        return bytes;
    }
    static std::vector<size_t> PageOffsets(const std::string& ogg) {
        std::vector<size_t> offsets;
        for (size_t at = ogg.find("OggS"); at != std::string::npos; at = ogg.find("OggS", at + 1))
            offsets.push_back(at);
        return offsets;
    }
    // A tone with noise in it: it fills many pages, as real sounds do.
    static std::string NoisyOgg(double seconds, int channels, int rate) {
        std::vector<float> samples = SineWave(440.0, seconds, 0.4f, channels, rate);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
        for (float& sample : samples)
            sample += noise(random);
        return EncodeOgg(samples, channels, rate, 0.3f);
    }
    static std::string RandomBytes(size_t n, unsigned seed) {
        std::mt19937 random(seed);
        std::string bytes(n, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        return bytes;
    }
};

TEST_F(OggDataSourceTest, StreamedAndInMemoryDecodingGiveTheSameSoundFromAnyPosition) {
    sounds.Write("tone.ogg", EncodeOgg(SineWave(440.0, 1.0, 0.5f, 2, 44100), 2, 44100));
    TOggDataSource streamed, image;
    ASSERT_TRUE(streamed.Open("tone", true)) << "the name without its extension";
    ASSERT_TRUE(image.Open("tone.ogg", false));
    TMemDataSource pcm(image);
    for (TSoundDataSource* source : std::initializer_list<TSoundDataSource*>{&streamed, &pcm}) {
        EXPECT_EQ(source->GetSize(), 44100u * 4);
        EXPECT_EQ(source->GetChannels(), 2);
        EXPECT_EQ(source->GetSampleRate(), 44100);
        EXPECT_NEAR(source->GetLength(), 1.0f, 0.001f);
    }
    const std::vector<uint8_t> all = ReadAll(streamed);
    ASSERT_EQ(all.size(), 44100u * 4);
    EXPECT_EQ(ReadAll(image), all);
    EXPECT_EQ(ReadAll(pcm), all);

    // Out of order, as instances sharing the source read it: each read seeks first.
    for (uint32_t position : {120000u, 4000u, 176396u, 0u}) {
        std::vector<uint8_t> part(400, 0xee);
        const uint32_t got = streamed.Read(part.data(), position, 400);
        part.resize(got);
        EXPECT_EQ(part, std::vector<uint8_t>(all.begin() + position, all.begin() + position + got))
            << position;
    }
    // A position past the end cannot be sought: nothing is delivered, and reading goes on.
    uint8_t frame[4] = {};
    EXPECT_EQ(streamed.Read(frame, 44100 * 4 + 40000, 4), 0u);
    EXPECT_EQ(streamed.Read(frame, 8, 4), 4u);
    EXPECT_EQ(std::vector<uint8_t>(frame, frame + 4),
              std::vector<uint8_t>(all.begin() + 8, all.begin() + 12));
}

// A sound of 1.5 s decodes to its whole length whatever its channels: kept in memory as PCM, and
// streamed through an instance's ring, whose halves hold whole frames (65,536 bytes and a half of
// 262,144 are not whole frames of 3 or 6 channels).
TEST_F(OggDataSourceTest, SoundsOfAnyChannelCountDecodeToTheirWholeLength) {
    constexpr uint32_t kFrames = 66150; // 1.5 s
    for (int channels : {1, 2, 3, 6, 8}) {
        SCOPED_TRACE(std::to_string(channels) + " channels");
        const std::string name = "tone" + std::to_string(channels);
        sounds.Write(name + ".ogg",
                     EncodeOgg(SineWave(440.0, 1.5, 0.5f, channels, 44100), channels, 44100, 0.0f));
        const uint32_t size = kFrames * uint32_t(channels) * 2;

        auto memory = TOggDataSourceBuilder::GetInstance().Create(str((name + ".ogg").c_str()), false);
        ASSERT_TRUE(dynamic_cast<TMemDataSource*>(memory.get()));
        EXPECT_EQ(memory->GetSize(), size);
        const std::vector<uint8_t> pcm = ReadAll(*memory);
        ASSERT_EQ(pcm.size(), size);

        const std::vector<uint8_t> played = PlayThrough(name);
        const uint32_t half = TSoundInstanceData::HalfSizeFor({uint32_t(channels), 44100, 16});
        EXPECT_EQ(sounds.Device().CreatedFormats().back().channels, uint32_t(channels));
        EXPECT_EQ(played.size() % half, 0u);
        ASSERT_GE(played.size(), size);
        EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), played.begin())) << "the streamed sound is the same";
        EXPECT_TRUE(std::all_of(played.begin() + size, played.end(), [](uint8_t b) { return b == 0; }))
            << "and silence behind its end";
        EXPECT_LT(played.size() - size, 2u * half);
    }
}

TEST_F(OggDataSourceTest, SoundsKeptInMemoryUnderTwoSecondsAreDecodedOnce) {
    sounds.Write("short.ogg", EncodeOgg(SineWave(440.0, 1.5, 0.5f, 1, 8000), 1, 8000, 0.1f));
    sounds.Write("long.ogg", EncodeOgg(SineWave(440.0, 10.0, 0.5f, 1, 8000), 1, 8000, 0.1f));
    struct Case {
        const char* file;
        bool streaming;
        bool keepUncompressed;
        bool pcm;
    };
    const Case cases[] = {
        {"short.ogg", false, false, true}, {"long.ogg", false, false, false}, {"long.ogg", false, true, true},
        {"short.ogg", true, false, false}, {"short.ogg", true, true, false},
    };
    for (const Case& c : cases) {
        SetSetting("keepogguncompressed", c.keepUncompressed ? "1" : "0");
        auto source = TOggDataSourceBuilder::GetInstance().Create(c.file, c.streaming);
        ASSERT_TRUE(source) << c.file;
        EXPECT_EQ(dynamic_cast<TMemDataSource*>(source.get()) != nullptr, c.pcm)
            << c.file << " streaming " << c.streaming << " keep " << c.keepUncompressed;
    }
}

TEST_F(OggDataSourceTest, DamagedFilesAreRefusedOrEndCleanly) {
    const std::string good = NoisyOgg(2.0, 2, 22050);
    const std::vector<size_t> pages = PageOffsets(good);
    ASSERT_GE(pages.size(), 5u);
    const size_t headerEnd = pages[2]; // identification, then comment and codebooks
    struct Case {
        const char* name;
        std::string bytes;
        bool refused;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"noise", RandomBytes(30000, 1), true},
        {"headers only", good.substr(0, headerEnd), false},
        {"garbage after the headers", good.substr(0, headerEnd) + RandomBytes(30000, 2), false},
        {"truncated", good.substr(0, good.size() / 2), false},
        {"cut inside the headers", good.substr(0, headerEnd - 100), true},
    };
    for (const Case& c : cases) {
        for (bool streaming : {true, false}) {
            sounds.Write("bad.ogg", c.bytes);
            TOggDataSource source;
            const bool opened = source.Open("bad.ogg", streaming);
            if (c.refused) {
                EXPECT_FALSE(opened) << c.name;
                continue;
            }
            if (!opened) continue; // refusing is as good as ending cleanly
            const std::vector<uint8_t> all = ReadAll(source);
            EXPECT_LE(all.size(), source.GetSize()) << c.name;
            EXPECT_EQ(all.size() % 4, 0u) << c.name << ": whole frames only";
            TMemDataSource pcm(source);
            EXPECT_EQ(pcm.GetSize(), all.size()) << c.name << ": no byte that was not decoded";
        }
    }
    EXPECT_GE(Occurrences(LogText(), "OGG file could not be opened"), 6u);
}

// Headers are charged for what they make the decoder set up before it decodes a sample: files
// whose few bytes ask for megabytes (or, for a codebook of 2^20 entries, for more stack than a
// thread has: the decoder crashes) are refused with one line; so are chained streams, whose
// failed open leaks in the library, and channels without a speaker order. The largest format
// read, 8 channels of 8,192-sample blocks, and a lattice codebook within the bound open.
TEST_F(OggDataSourceTest, HeadersAskingMoreThanTheFileMaySetUpAreRefused) {
    auto crafted = [](int serial, int channels, int longBlock, const TVorbisSetup& setup) {
        return OggStream(serial, VorbisIdPacket(channels, 44100, 256, longBlock), VorbisCommentPacket(),
                         VorbisSetupPacket(setup), 16, longBlock);
    };
    TVorbisSetup wide, huge, lattice, partitioned;
    wide.books.assign(16, TVorbisSetup::TBook{1, 65536, 16, 0});
    huge.books = {TVorbisSetup::TBook{1, 1 << 20, 20, 0}};
    lattice.books = {TVorbisSetup::TBook{2, 65536, 16, 1}};
    partitioned.books = {TVorbisSetup::TBook{2, 4096, 12, 0}};
    partitioned.residues = 64;
    partitioned.residuePartitions = 64;
    const std::string tone = EncodeOgg(SineWave(440.0, 0.3, 0.5f, 2, 22050), 2, 22050, 0.0f);
    const std::string second = crafted(77, 1, 2048, TVorbisSetup{});
    const std::string third = crafted(78, 1, 2048, TVorbisSetup{});
    struct Case {
        const char* name;
        std::string bytes;
        const char* refusal; // null: it opens
    };
    const Case cases[] = {
        {"8 channels of 8192-sample blocks", crafted(1, 8, 8192, TVorbisSetup{}), nullptr},
        {"a lattice of 65536 pairs", crafted(1, 2, 2048, lattice), nullptr},
        {"16 codebooks of 65536 entries", crafted(1, 2, 2048, wide), "its headers would set up "},
        {"64 residues of 4096 partitions", crafted(1, 2, 2048, partitioned), "its headers would set up "},
        {"a codebook of 2^20 entries", crafted(1, 2, 2048, huge),
         "a codebook of 1048576 entries, more than 65536"},
        {"9 channels", crafted(1, 9, 2048, TVorbisSetup{}),
         "9 channels, more than the 8 that have a speaker order"},
        {"two chained streams", tone + second, "it holds more than one logical stream"},
        {"a chain cut after its second link's beginning pages",
         tone + second.substr(0, second.find("OggS", 4)) + third.substr(0, third.find("OggS", 4)),
         "it holds more than one logical stream"},
    };
    for (const Case& c : cases) {
        sounds.Write("crafted.ogg", c.bytes);
        for (bool streaming : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (streaming ? ", streamed" : ", in memory"));
            const std::string line =
                std::string("OGG file crafted.ogg refused: ") + (c.refusal ? c.refusal : "");
            const size_t before = Occurrences(LogText(), line);
            TOggDataSource source;
            const bool opened = source.Open("crafted.ogg", streaming);
            EXPECT_EQ(opened, c.refusal == nullptr);
            if (c.refusal) {
                EXPECT_EQ(Occurrences(LogText(), line), before + 1) << LogText();
            } else {
                EXPECT_EQ(Occurrences(LogText(), line), before);
                EXPECT_GT(ReadAll(source).size(), 0u);
            }
        }
    }
    const std::string costly = "its headers would set up ";
    const size_t at = LogText().find(costly);
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(LogText().find(" bytes may set up ", at), std::string::npos) << LogText();
}

// The decoder's work is charged before it runs: a rate outside what audio is made at, blocks that
// cost many times an ordinary block a sample (a floor of type 0 evaluated at each of a long
// block's points, a coupling step repeated 256 times), and more packets than the file's size
// allows work for are refused with one line; the same shapes within the bounds open and decode.
TEST_F(OggDataSourceTest, StreamsCostingFarMoreWorkThanOrdinaryOnesAreRefused) {
    auto stream = [](int channels, uint32_t rate, int block, const TVorbisSetup& setup, int packets,
                     const std::string& packet = std::string(1, '\0')) {
        return OggStream(1, VorbisIdPacket(channels, rate, setup.longBlocks ? 256 : block, block),
                         VorbisCommentPacket(), VorbisSetupPacket(setup), packets, block, packet);
    };
    // Floors of type 0 of order 255 whose values come from a book of 15 dimensions.
    auto floor0 = [](int barkMap) {
        TVorbisSetup setup;
        setup.books = {TVorbisSetup::TBook{1, 2, 1, 0}, TVorbisSetup::TBook{15, 2, 1, 1}};
        setup.floor0Order = 255;
        setup.floor0BarkMap = barkMap;
        setup.floor0Book = 1;
        setup.longBlocks = true;
        return setup;
    };
    const std::string floor0Packet = Floor0AudioPacket(1, true, 255, 15);
    TVorbisSetup coupled;
    coupled.channels = 2;
    coupled.couplingSteps = 256;
    TVorbisSetup staged;
    staged.books = {TVorbisSetup::TBook{1, 2, 1, 0}, TVorbisSetup::TBook{1, 2, 1, 1}};
    staged.residueStages = 8;
    staged.residueStageBook = 1;
    TVorbisSetup longBlocks;
    longBlocks.longBlocks = true;
    struct Case {
        const char* name;
        std::string bytes;
        const char* refusal; // null: it opens
    };
    const Case cases[] = {
        {"a rate of 8000", stream(1, 8000, 2048, {}, 16), nullptr},
        {"a rate of 192000", stream(2, 192000, 2048, {}, 16), nullptr},
        {"a rate of 7999", stream(1, 7999, 2048, {}, 16), "a sample rate of 7999 Hz, outside 8000 to 192000"},
        {"a rate of a billion", stream(1, 1000000000u, 8192, {}, 2100),
         "a sample rate of 1000000000 Hz, outside 8000 to 192000"},
        {"a floor of order 255 at every point", stream(1, 44100, 2048, floor0(65535), 400, floor0Packet),
         "decoding it would cost "},
        {"a floor of order 255 at 16 points", stream(1, 44100, 2048, floor0(16), 400, floor0Packet), nullptr},
        {"256 coupling steps", stream(2, 44100, 2048, coupled, 16), "decoding it would cost "},
        {"a residue of 8 stages", stream(2, 44100, 2048, staged, 16), nullptr},
        {"8 channels of 8192-sample blocks in 20000 packets of a byte",
         stream(8, 44100, 8192, longBlocks, 20000), "decoding its packets would cost "},
        {"the same in 100 packets", stream(8, 44100, 8192, longBlocks, 100), nullptr},
        {"the same in blocks of 256 samples", stream(8, 44100, 256, {}, 2000), nullptr},
    };
    for (const Case& c : cases) {
        sounds.Write("work.ogg", c.bytes);
        for (bool streaming : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (streaming ? ", streamed" : ", in memory"));
            const std::string line =
                std::string("OGG file work.ogg refused: ") + (c.refusal ? c.refusal : "");
            const size_t before = Occurrences(LogText(), line);
            TOggDataSource source;
            const bool opened = source.Open("work.ogg", streaming);
            EXPECT_EQ(opened, c.refusal == nullptr) << LogText();
            if (c.refusal) {
                EXPECT_EQ(Occurrences(LogText(), line), before + 1) << LogText();
            } else {
                EXPECT_EQ(Occurrences(LogText(), line), before);
                EXPECT_GT(ReadAll(source).size(), 0u);
            }
        }
    }
}

// Granule positions that claim a fraction of the frames the packets hold make a short sound of a
// long one: kept in memory, it is decoded only as far as it claims, and the packets it holds are
// charged whatever the positions say.
TEST_F(OggDataSourceTest, GranulePositionsThatUnderstateTheLengthDecodeNoMoreThanTheyClaim) {
    TVorbisSetup longBlocks;
    longBlocks.longBlocks = true;
    // 200 blocks of 4,096 frames that claim 8 frames each.
    sounds.Write("liar.ogg", OggStream(1, VorbisIdPacket(2, 44100, 256, 8192), VorbisCommentPacket(),
                                       VorbisSetupPacket(longBlocks), 200, 16));
    auto source = TOggDataSourceBuilder::GetInstance().Create("liar.ogg", false);
    ASSERT_TRUE(source);
    ASSERT_TRUE(dynamic_cast<TMemDataSource*>(source.get()));
    EXPECT_LE(source->GetSize(), 200u * 8 * 4);
    EXPECT_LE(ReadAll(*source).size(), source->GetSize());
}

TEST_F(OggDataSourceTest, AHoleInTheStreamIsSkippedAndDecodingGoesOn) {
    std::string ogg = NoisyOgg(6.0, 1, 22050);
    const std::vector<size_t> pages = PageOffsets(ogg);
    ASSERT_GE(pages.size(), 6u);
    // A byte in the body of an audio page: its checksum fails and the page is lost.
    const size_t lost = pages.size() / 2;
    ogg[pages[lost] + 60] = static_cast<char>(ogg[pages[lost] + 60] ^ 0x5a);
    // The frames complete before the lost page (the previous page's granule position).
    int64_t before = 0;
    std::memcpy(&before, ogg.data() + pages[lost - 1] + 6, sizeof before);
    sounds.Write("holed.ogg", ogg);
    TOggDataSource source;
    ASSERT_TRUE(source.Open("holed.ogg", true));
    // One read for the whole sound, as a refill asks: a short answer would end the sound.
    std::vector<uint8_t> bytes(source.GetSize());
    const size_t delivered = source.Read(bytes.data(), 0, uint32_t(bytes.size()));
    EXPECT_GT(delivered, size_t(before) * 2 + 4096) << "the part behind the hole is decoded too";
    EXPECT_LE(delivered, source.GetSize());
}

// What ordinary encoders write is never refused for its work: 1 to 8 channels at the usual rates,
// at the lowest and highest qualities, and long silence (a block of every channel in a packet of a
// byte or two, the most samples a byte an encoder writes).
TEST(OggVorbisProbeTest, OrdinaryEncodesAreWithinTheWorkBounds) {
    struct Case {
        int channels;
        int rate;
        float quality;
        double seconds;
        float amplitude;
    };
    std::vector<Case> cases;
    for (int channels = 1; channels <= 8; ++channels)
        for (int rate : {8000, 11025, 16000, 22050, 32000, 44100, 48000, 96000})
            for (float quality : {-0.1f, 1.0f})
                cases.push_back({channels, rate, quality, 0.5, 0.5f});
    for (int channels : {1, 2, 8})
        for (int rate : {8000, 44100, 96000})
            cases.push_back({channels, rate, 0.4f, 20.0, 0.0f});
    uint64_t mostPerSample = 0;
    double mostPerByte = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate) + " Hz, quality " +
                     std::to_string(c.quality) + ", amplitude " + std::to_string(c.amplitude));
        const std::string ogg = EncodeOgg(SineWave(440.0, c.seconds, c.amplitude, c.channels, c.rate),
                                          c.channels, c.rate, c.quality);
        const TOggVorbisProbe::TResult result =
            TOggVorbisProbe::Probe(ogg.size(), [&ogg](uint64_t offset, uint8_t* destination, size_t count) {
                const size_t n = offset < ogg.size() ? std::min(count, ogg.size() - size_t(offset)) : 0;
                std::memcpy(destination, ogg.data() + offset, n);
                return n;
            });
        EXPECT_EQ(result.verdict, TOggVorbisProbe::TVerdict::kUsable)
            << TOggVorbisProbe::Describe(result, ogg.size());
        EXPECT_GT(result.work, 0u) << "every packet is counted";
        mostPerSample = std::max(mostPerSample, result.workPerSample);
        mostPerByte = std::max(mostPerByte, double(result.work) / double(ogg.size()));
    }
    // What the bounds stand on (the source's figures): ordinary blocks cost at most half the bound
    // a sample, and ordinary files a third of the bound a byte.
    EXPECT_LE(mostPerSample * 2, TOggVorbisProbe::kMaxWorkPerSample);
    EXPECT_LE(mostPerByte * 3, double(TOggVorbisProbe::kWorkPerByte));
}

} // namespace
} // namespace TS50::test
