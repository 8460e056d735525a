#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace TS50 {

// Reads an Ogg Vorbis file's headers before the decoding library does, and tells what opening
// it would set up: the library allocates and builds what the headers ask for (a buffer of every
// channel for its longest block, its transforms, each codebook's decoding tables, each residue's
// partition map, ...) before it decodes a sample, and a few bytes of header can ask for
// gigabytes. Every header field that sizes such work is charged here, in bytes, and a file may
// ask at most kCostPerByte times its size and kCostBase besides. The work of decoding is
// counted too: each mode's block a decoded sample, and every packet the file holds.
//
// The file must be one logical Vorbis stream (other streams multiplexed into its first link
// aside): every page that a reader can find anywhere in the file, at any offset, belongs to one
// of the streams that begin the file. The library sets up every link of a chained file when it
// opens it and keeps each link's headers, and this source delivers one format only.
class TOggVorbisProbe {
public:
    // Copies up to count bytes from offset into destination; answers how many there were.
    using TReader = std::function<size_t(uint64_t offset, uint8_t* destination, size_t count)>;

    enum class TVerdict {
        kUsable,
        // Not a readable Ogg Vorbis stream: the library refuses it too.
        kNotVorbis,
        kChained,
        kTooManyChannels,
        kBookTooLarge,
        kTooCostly,
        kRateOutOfRange,
        kTooSlowPerSample,
        kTooSlowForItsSize,
    };

    struct TResult {
        TVerdict verdict = TVerdict::kNotVorbis;
        int channels = 0;
        // The bytes the headers make the decoder set up (for kTooCostly, and when usable).
        uint64_t cost = 0;
        // For kBookTooLarge: the entries of the codebook.
        uint64_t entries = 0;
        uint32_t rate = 0;
        // The costliest block's work a decoded sample, and the work of all the file's packets, in
        // units of about one multiply-add (when usable, and for the verdicts about them).
        uint64_t workPerSample = 0;
        uint64_t work = 0;
    };

    // Vorbis gives speaker orders for up to 8 channels.
    static constexpr int kMaxChannels = 8;
    // The decoder sorts a codebook's codewords in stack memory, 12 bytes an entry: a book may
    // have at most this many entries in use (real encoders' largest books have 6,561).
    static constexpr uint64_t kMaxBookEntries = 65536;
    // What a file of its size may make the decoder set up: the decoder of the largest format
    // (8 channels of 8,192-sample blocks: about 2 MB with its working memory) and a real
    // encoder's codebooks fit in the base; larger books must come with the bytes that describe
    // them.
    static constexpr uint64_t kCostPerByte = 32;
    static constexpr uint64_t kCostBase = 4u << 20;
    static uint64_t BudgetFor(uint64_t size) { return kCostPerByte * size + kCostBase; }

    // The rates audio files are made at; others (a rate of millions makes a long sound count as
    // a short one, decoded whole when loaded) are refused.
    static constexpr uint32_t kMinRate = 8000;
    static constexpr uint32_t kMaxRate = 192000;
    // Decoding work, in units of about a multiply-add (BlockWork in the source). Ordinary
    // encodes' blocks cost 43 to 61 units a decoded sample, 75 for one channel's short blocks;
    // a floor of type 0 of order 255 evaluated at every point of a long block costs 549 (and
    // takes 20 times as long to decode as the same stream with the floor unused), 256 coupling
    // steps 565. A unit takes 0.2-0.3 ns.
    static constexpr uint64_t kMaxWorkPerSample = 160;
    // All the packets of a file: silence is what encoders write most samples a byte for (a
    // packet of a byte or two holds a block of every channel): 8 channels at 96 kHz come to
    // 68,000 units a byte in 20 s and some 130,000 in a long file. The base is a short sound's
    // decode (1.5 s of 8 channels at 96 kHz: 54 M units).
    static constexpr uint64_t kWorkPerByte = 262144;
    static constexpr uint64_t kWorkBase = 64u << 20;
    static uint64_t WorkBudgetFor(uint64_t size) { return kWorkPerByte * size + kWorkBase; }

    // Reads the file of size bytes. Its time is a fixed multiple of the size: two passes over its
    // bytes, and each page checked at most once and each place a page header fits read once
    // besides.
    static TResult Probe(uint64_t size, const TReader& read);

    // The log line for a verdict other than usable ("" for kNotVorbis: the library's refusal
    // says so).
    static std::string Describe(const TResult& result, uint64_t size);
};

} // namespace TS50
