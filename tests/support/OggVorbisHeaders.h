#pragma once

// Ogg Vorbis files written header field by header field, for shapes no encoder makes: codebooks,
// floors, residues and mappings as a test asks for them, and streams chained one after another.

#include <ogg/ogg.h>

#include <cstdint>
#include <string>
#include <vector>

namespace TS50::test {

// The parts of a setup header (Vorbis I), each as simple as the format allows.
struct TVorbisSetup {
    struct TBook {
        int dim = 1;
        int entries = 2;
        // An ordered book: every entry one codeword of this length (entries <= 2^length).
        int length = 1;
        // 0: no values; 1: values made from the lattice of quantValues (see the format).
        int mapType = 0;
    };
    std::vector<TBook> books = {TBook{}};
    // Floors of type 1 with no partitions (the two end posts only); or, with an order, of type 0
    // of that order and bark map size, its values from floor0Book (a book with values).
    int floors = 1;
    int floor0Order = 0;
    int floor0BarkMap = 256;
    int floor0Book = 0;
    // Residues of type 0 partitioned by this many values of book 0, in groups of residueGrouping
    // values; every partition has residueStages stages, each decoded with residueStageBook.
    int residues = 1;
    int residuePartitions = 1;
    int residueGrouping = 1;
    int residueStages = 0;
    int residueStageBook = 0;
    // Mappings of one submap; couplingSteps steps of channels 0 and 1 (of channels).
    int mappings = 1;
    int couplingSteps = 0;
    int channels = 1;
    // One mode, of short or of long blocks.
    bool longBlocks = false;
};

// The setup packet, type and "vorbis" included.
inline std::string VorbisSetupPacket(const TVorbisSetup& setup) {
    oggpack_buffer b;
    oggpack_writeinit(&b);
    oggpack_write(&b, 5, 8);
    for (char c : std::string("vorbis"))
        oggpack_write(&b, static_cast<unsigned char>(c), 8);
    oggpack_write(&b, setup.books.size() - 1, 8);
    for (const TVorbisSetup::TBook& book : setup.books) {
        oggpack_write(&b, 0x564342, 24);
        oggpack_write(&b, book.dim, 16);
        oggpack_write(&b, book.entries, 24);
        oggpack_write(&b, 1, 1); // ordered
        oggpack_write(&b, book.length - 1, 5);
        // One run of entries at the first length.
        int bits = 0;
        for (unsigned v = book.entries; v; v >>= 1)
            ++bits;
        oggpack_write(&b, book.entries, bits);
        oggpack_write(&b, book.mapType, 4);
        if (book.mapType == 1) {
            oggpack_write(&b, 0x60000000u, 32); // minimum value: 0.0 packed
            oggpack_write(&b, 0x60000000u, 32); // delta
            oggpack_write(&b, 0, 4);            // one bit a value
            oggpack_write(&b, 0, 1);
            long values = 1;
            while (true) {
                long acc = 1;
                for (int d = 0; d < book.dim; ++d)
                    acc *= values + 1;
                if (acc > book.entries) break;
                ++values;
            }
            for (long v = 0; v < values; ++v)
                oggpack_write(&b, v & 1, 1);
        }
    }
    oggpack_write(&b, 0, 6); // one time setting
    oggpack_write(&b, 0, 16);
    oggpack_write(&b, setup.floors - 1, 6);
    for (int f = 0; f < setup.floors; ++f) {
        if (setup.floor0Order > 0) {
            oggpack_write(&b, 0, 16);
            oggpack_write(&b, setup.floor0Order, 8);
            oggpack_write(&b, 44100, 16);
            oggpack_write(&b, setup.floor0BarkMap, 16);
            oggpack_write(&b, 6, 6);   // amplitude bits
            oggpack_write(&b, 100, 8); // amplitude offset
            oggpack_write(&b, 0, 4);   // one book
            oggpack_write(&b, setup.floor0Book, 8);
            continue;
        }
        oggpack_write(&b, 1, 16);
        oggpack_write(&b, 0, 5); // no partitions
        oggpack_write(&b, 0, 2); // multiplier 1
        oggpack_write(&b, 7, 4); // range bits
    }
    oggpack_write(&b, setup.residues - 1, 6);
    for (int r = 0; r < setup.residues; ++r) {
        oggpack_write(&b, 0, 16);
        oggpack_write(&b, 0, 24);
        oggpack_write(&b, 0, 24);
        oggpack_write(&b, setup.residueGrouping - 1, 24);
        oggpack_write(&b, setup.residuePartitions - 1, 6);
        oggpack_write(&b, 0, 8); // book 0 classifies
        const int cascade = (1 << setup.residueStages) - 1;
        for (int p = 0; p < setup.residuePartitions; ++p) {
            oggpack_write(&b, cascade & 7, 3);
            oggpack_write(&b, cascade > 7, 1);
            if (cascade > 7) oggpack_write(&b, cascade >> 3, 5);
        }
        for (int k = 0; k < setup.residuePartitions * setup.residueStages; ++k)
            oggpack_write(&b, setup.residueStageBook, 8);
    }
    oggpack_write(&b, setup.mappings - 1, 6);
    for (int m = 0; m < setup.mappings; ++m) {
        oggpack_write(&b, 0, 16);
        oggpack_write(&b, 0, 1); // one submap
        oggpack_write(&b, setup.couplingSteps > 0, 1);
        if (setup.couplingSteps > 0) {
            int bits = 0;
            for (unsigned v = setup.channels - 1; v; v >>= 1)
                ++bits;
            oggpack_write(&b, setup.couplingSteps - 1, 8);
            for (int k = 0; k < setup.couplingSteps; ++k) {
                oggpack_write(&b, 0, bits);
                oggpack_write(&b, 1, bits);
            }
        }
        oggpack_write(&b, 0, 2);
        oggpack_write(&b, 0, 8);
        oggpack_write(&b, 0, 8); // floor 0
        oggpack_write(&b, 0, 8); // residue 0
    }
    oggpack_write(&b, 0, 6); // one mode
    oggpack_write(&b, setup.longBlocks, 1);
    oggpack_write(&b, 0, 16);
    oggpack_write(&b, 0, 16);
    oggpack_write(&b, 0, 8);
    oggpack_write(&b, 1, 1);
    std::string packet(reinterpret_cast<const char*>(oggpack_get_buffer(&b)), oggpack_bytes(&b));
    oggpack_writeclear(&b);
    return packet;
}

// The identification packet: channels, rate and the two block sizes (powers of two).
inline std::string VorbisIdPacket(int channels, uint32_t rate, int shortBlock, int longBlock) {
    auto exponent = [](int size) {
        int e = 0;
        while ((1 << e) < size)
            ++e;
        return e;
    };
    std::string p("\x01vorbis", 7);
    p += std::string(4, '\0');
    p += static_cast<char>(channels);
    for (int i = 0; i < 4; ++i)
        p += static_cast<char>(rate >> (8 * i) & 0xff);
    p += std::string(12, '\0');
    p += static_cast<char>(exponent(shortBlock) | exponent(longBlock) << 4);
    p += '\x01';
    return p;
}

inline std::string VorbisCommentPacket() {
    return std::string("\x03vorbis", 7) + std::string(8, '\0') + '\x01';
}

// One logical stream of the three header packets (each header on its own pages, as encoders
// lay them out) and a number of audio packets, each of the bytes given (by default one byte: a
// block of silence).
inline std::string OggStream(int serial, const std::string& id, const std::string& comment,
                             const std::string& setup, int audioPackets, int blockFrames,
                             const std::string& audioPacket = std::string(1, '\0')) {
    std::string out;
    ogg_stream_state stream;
    ogg_stream_init(&stream, serial);
    auto append = [&out](const ogg_page& page) {
        out.append(reinterpret_cast<const char*>(page.header), page.header_len);
        out.append(reinterpret_cast<const char*>(page.body), page.body_len);
    };
    ogg_page page;
    int64_t number = 0;
    auto put = [&](const std::string& bytes, bool last, int64_t granule) {
        ogg_packet packet{};
        packet.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.data()));
        packet.bytes = static_cast<long>(bytes.size());
        packet.b_o_s = number == 0;
        packet.e_o_s = last;
        packet.granulepos = granule;
        packet.packetno = number++;
        ogg_stream_packetin(&stream, &packet);
    };
    put(id, false, 0);
    while (ogg_stream_flush(&stream, &page) != 0)
        append(page);
    put(comment, false, 0);
    put(setup, false, 0);
    while (ogg_stream_flush(&stream, &page) != 0)
        append(page);
    for (int i = 0; i < audioPackets; ++i)
        put(audioPacket, i + 1 == audioPackets, int64_t(i) * blockFrames / 2);
    while (ogg_stream_flush(&stream, &page) != 0)
        append(page);
    ogg_stream_clear(&stream);
    return out;
}

// An audio packet of a one-mode stream whose floor is of type 0 (TVorbisSetup::floor0Order) with
// a book of one-bit codewords of the dimension given: every channel's floor is in use (the
// largest amplitude), its values all read; with unused, every floor is unused (silence).
inline std::string Floor0AudioPacket(int channels, bool longBlocks, int order, int bookDim,
                                     bool unused = false) {
    oggpack_buffer b;
    oggpack_writeinit(&b);
    oggpack_write(&b, 0, 1);                 // audio
    if (longBlocks) oggpack_write(&b, 3, 2); // long windows on both sides
    for (int c = 0; c < channels; ++c) {
        oggpack_write(&b, unused ? 0 : 63, 6);
        if (unused) continue;
        oggpack_write(&b, 0, 1); // the first book
        for (int k = 0; k < order; k += bookDim)
            oggpack_write(&b, 0, 1);
    }
    std::string packet(reinterpret_cast<const char*>(oggpack_get_buffer(&b)), oggpack_bytes(&b));
    oggpack_writeclear(&b);
    return packet;
}

} // namespace TS50::test
