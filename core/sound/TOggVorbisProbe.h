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
// ask at most kCostPerByte times its size and kCostBase besides.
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
    };

    struct TResult {
        TVerdict verdict = TVerdict::kNotVorbis;
        int channels = 0;
        // The bytes the headers make the decoder set up (for kTooCostly, and when usable).
        uint64_t cost = 0;
        // For kBookTooLarge: the entries of the codebook.
        uint64_t entries = 0;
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

    // Reads the file of size bytes. Its time is a fixed multiple of the size: one pass over its
    // bytes, and each page checked at most once besides.
    static TResult Probe(uint64_t size, const TReader& read);

    // The log line for a verdict other than usable ("" for kNotVorbis: the library's refusal
    // says so).
    static std::string Describe(const TResult& result, uint64_t size);
};

} // namespace TS50
