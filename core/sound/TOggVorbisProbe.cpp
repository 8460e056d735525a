#include "core/sound/TOggVorbisProbe.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace TS50 {

namespace {

// Ogg's page checksum: CRC-32 of polynomial 0x04c11db7, not reflected, starting from 0.
const std::array<uint32_t, 256>& CrcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    return table;
}

uint32_t ReadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr size_t kPageHeader = 27;
constexpr uint8_t kContinued = 1;
constexpr uint8_t kBeginning = 2;

struct TPage {
    uint64_t offset = 0;
    uint64_t length = 0; // header, lacing and body
    uint8_t flags = 0;
    uint32_t serial = 0;
    uint32_t sequence = 0;
    std::vector<uint8_t> lacing;
    std::vector<uint8_t> body;
};

class TPages {
public:
    TPages(uint64_t size, const TOggVorbisProbe::TReader& read) : m_size(size), m_read(read) {}

    // The page whose header starts at offset, when it is whole and its checksum holds.
    bool PageAt(uint64_t offset, TPage& page) {
        uint8_t header[kPageHeader];
        if (!Read(offset, header, kPageHeader) || std::memcmp(header, "OggS", 4) != 0) return false;
        const size_t segments = header[26];
        std::vector<uint8_t> bytes(kPageHeader + segments);
        std::memcpy(bytes.data(), header, kPageHeader);
        if (!Read(offset + kPageHeader, bytes.data() + kPageHeader, segments)) return false;
        size_t bodyLength = 0;
        for (size_t i = 0; i < segments; ++i)
            bodyLength += bytes[kPageHeader + i];
        const size_t headerLength = bytes.size();
        bytes.resize(headerLength + bodyLength);
        if (!Read(offset + headerLength, bytes.data() + headerLength, bodyLength)) return false;
        const uint32_t stored = ReadLe32(bytes.data() + 22);
        std::memset(bytes.data() + 22, 0, 4);
        uint32_t crc = 0;
        const std::array<uint32_t, 256>& table = CrcTable();
        for (uint8_t b : bytes)
            crc = (crc << 8) ^ table[((crc >> 24) & 0xff) ^ b];
        if (crc != stored) return false;
        page.offset = offset;
        page.length = bytes.size();
        page.flags = header[5];
        page.serial = ReadLe32(header + 14);
        page.sequence = ReadLe32(header + 18);
        page.lacing.assign(bytes.begin() + kPageHeader, bytes.begin() + headerLength);
        page.body.assign(bytes.begin() + headerLength, bytes.end());
        return true;
    }

    // The next whole page at or after offset, as a reader that lost its place finds it.
    bool NextPage(uint64_t offset, TPage& page) {
        for (uint64_t at = offset; FindCapture(at, at); ++at)
            if (PageAt(at, page)) return true;
        return false;
    }

    // The first "OggS" at or after offset.
    bool FindCapture(uint64_t offset, uint64_t& found) {
        for (uint64_t at = offset; at + 4 <= m_size;) {
            const uint8_t* bytes = Window(at, 4);
            if (!bytes) return false;
            const size_t n = size_t(m_windowStart + m_window.size() - at);
            for (size_t i = 0; i + 4 <= n; ++i)
                if (bytes[i] == 'O' && std::memcmp(bytes + i, "OggS", 4) == 0) {
                    found = at + i;
                    return true;
                }
            at += n - 3;
        }
        return false;
    }

    bool Read(uint64_t offset, uint8_t* destination, size_t count) {
        if (offset + count > m_size) return false;
        if (count > kWindow / 2) return m_read(offset, destination, count) == count;
        const uint8_t* bytes = Window(offset, count);
        if (!bytes) return false;
        std::memcpy(destination, bytes, count);
        return true;
    }

    uint64_t Size() const { return m_size; }

private:
    static constexpr size_t kWindow = 262144;

    // The bytes from offset, at least count of them, from a window of the file read ahead
    // (reading goes forward, so each byte is read about once); null when the file ends first.
    const uint8_t* Window(uint64_t offset, size_t count) {
        if (offset < m_windowStart || offset + count > m_windowStart + m_window.size()) {
            m_window.resize(size_t(std::min<uint64_t>(kWindow, m_size - std::min(offset, m_size))));
            m_windowStart = offset;
            m_window.resize(m_read(offset, m_window.data(), m_window.size()));
            if (count > m_window.size()) return nullptr;
        }
        return m_window.data() + (offset - m_windowStart);
    }

    uint64_t m_size;
    const TOggVorbisProbe::TReader& m_read;
    std::vector<uint8_t> m_window;
    uint64_t m_windowStart = 0;
};

// Reads bits least significant first, as Vorbis packs them; -1 past the end.
class TBits {
public:
    explicit TBits(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    int64_t Read(int bits) {
        if (bits == 0) return 0;
        if (m_bit + uint64_t(bits) > m_bytes.size() * 8) {
            m_bit = m_bytes.size() * 8;
            return -1;
        }
        int64_t value = 0;
        for (int i = 0; i < bits; ++i, ++m_bit)
            if (m_bytes[m_bit / 8] >> (m_bit % 8) & 1) value |= int64_t(1) << i;
        return value;
    }
    uint64_t BitsLeft() const { return m_bytes.size() * 8 - m_bit; }

private:
    const std::vector<uint8_t>& m_bytes;
    uint64_t m_bit = 0;
};

int ILog(uint64_t v) {
    int bits = 0;
    for (; v; v >>= 1)
        ++bits;
    return bits;
}

// The greatest v with v^dim <= entries.
uint64_t MapType1Values(uint64_t entries, uint64_t dim) {
    if (entries == 0 || dim == 0) return 0;
    uint64_t low = 1, high = entries;
    auto fits = [&](uint64_t v) {
        uint64_t acc = 1;
        for (uint64_t i = 0; i < dim; ++i) {
            if (acc > entries / v) return false;
            acc *= v;
        }
        return acc <= entries;
    };
    while (low < high) {
        const uint64_t mid = low + (high - low + 1) / 2;
        if (fits(mid))
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

struct TBook {
    uint64_t dim = 0;
    uint64_t entries = 0;
    uint64_t used = 0;
    int mapType = 0;
};

using TResult = TOggVorbisProbe::TResult;
using TVerdict = TOggVorbisProbe::TVerdict;

// What each block's decode does, as the setup header fixes it: the floors' and residues' work
// and the mappings and modes that choose them.
struct TFloorShape {
    int type = 1;
    uint64_t order = 0;   // type 0
    uint64_t barkMap = 0; // type 0: the distinct values its curve is computed at
    uint64_t widest = 0;  // type 0: the widest of its books
    uint64_t posts = 0;   // type 1
};
struct TResidueShape {
    uint64_t grouping = 1;
    uint64_t stages = 0;
};
struct TMappingShape {
    uint64_t couplingSteps = 0;
    std::vector<int> channelSubmap;
    std::vector<std::pair<int, int>> submaps; // floor, residue
};
struct TModeShape {
    bool longBlock = false;
    int mapping = 0;
};
struct TSetupShape {
    std::vector<TFloorShape> floors;
    std::vector<TResidueShape> residues;
    std::vector<TMappingShape> mappings;
    std::vector<TModeShape> modes;
};

// What the library allocates for each part, in bytes, with room for its own small structures.
constexpr uint64_t kSetupFixed = 16384;
constexpr uint64_t kPerBook = 160;
constexpr uint64_t kPerFloor = 4096;
constexpr uint64_t kPerResidue = 4096;
constexpr uint64_t kPerMapping = 4096;
constexpr uint64_t kPerMode = 64;

// The setup header after its type and "vorbis"; false where the library refuses it too.
bool ChargeSetup(TBits& bits, int channels, uint64_t shortBlock, uint64_t longBlock, TResult& result,
                 TSetupShape& shape) {
    uint64_t cost = kSetupFixed;
    // Codebooks: the lengths and quantised values as read, then the decoding tables: for each
    // entry in use its codeword, index and length (and two sorting arrays while they are made),
    // and for a book with values, dim floats.
    const int64_t books = bits.Read(8) + 1;
    if (books <= 0) return false;
    std::vector<TBook> bookList;
    for (int64_t b = 0; b < books; ++b) {
        if (bits.Read(24) != 0x564342) return false;
        TBook book;
        const int64_t dim = bits.Read(16);
        const int64_t entries = bits.Read(24);
        if (dim < 0 || entries < 0 || ILog(uint64_t(dim)) + ILog(uint64_t(entries)) > 24) return false;
        book.dim = uint64_t(dim);
        book.entries = uint64_t(entries);
        const int64_t ordered = bits.Read(1);
        if (ordered == 0) {
            const int64_t sparse = bits.Read(1);
            if (sparse < 0) return false;
            if ((book.entries * (sparse ? 1 : 5) + 7) / 8 > bits.BitsLeft() / 8) return false;
            for (uint64_t i = 0; i < book.entries; ++i) {
                const int64_t present = sparse ? bits.Read(1) : 1;
                if (present < 0) return false;
                if (present) {
                    if (bits.Read(5) < 0) return false;
                    ++book.used;
                }
            }
        } else if (ordered == 1) {
            int64_t length = bits.Read(5) + 1;
            if (length <= 0) return false;
            for (uint64_t i = 0; i < book.entries;) {
                const int64_t number = bits.Read(ILog(book.entries - i));
                if (number < 0 || length > 32 || uint64_t(number) > book.entries - i) return false;
                if (number > 0 && ((number - 1) >> (length - 1)) > 1) return false;
                i += uint64_t(number);
                ++length;
            }
            book.used = book.entries;
        } else {
            return false;
        }
        if (book.used > TOggVorbisProbe::kMaxBookEntries) {
            result.verdict = TVerdict::kBookTooLarge;
            result.entries = book.used;
            return true;
        }
        book.mapType = int(bits.Read(4));
        uint64_t values = 0;
        if (book.mapType == 1 || book.mapType == 2) {
            bits.Read(32);
            bits.Read(32);
            const int64_t quant = bits.Read(4) + 1;
            if (bits.Read(1) < 0) return false;
            values = book.mapType == 1 ? MapType1Values(book.entries, book.dim) : book.entries * book.dim;
            if ((values * uint64_t(quant) + 7) / 8 > bits.BitsLeft() / 8) return false;
            int64_t last = 0;
            for (uint64_t i = 0; i < values; ++i)
                last = bits.Read(int(quant));
            if (last < 0) return false;
        } else if (book.mapType != 0) {
            return false;
        }
        cost += kPerBook + book.entries + 8 * values + 25 * book.used + 1024;
        if (book.mapType != 0) cost += 4 * book.used * book.dim;
        bookList.push_back(book);
    }

    // Time settings: placeholders.
    const int64_t times = bits.Read(6) + 1;
    for (int64_t i = 0; i < times; ++i)
        if (bits.Read(16) != 0) return false;

    // Floors. Type 0 makes a map of each block size's half and works on a vector of its order
    // and its books' dimension in every block; type 1 works on its posts (at most 65).
    const uint64_t floors = uint64_t(bits.Read(6) + 1);
    if (floors == 0) return false;
    uint64_t blockWork = 0;
    for (uint64_t f = 0; f < floors; ++f) {
        const int64_t type = bits.Read(16);
        cost += kPerFloor;
        TFloorShape& floor = shape.floors.emplace_back();
        floor.type = int(type);
        if (type == 0) {
            const int64_t order = bits.Read(8);
            const int64_t rate = bits.Read(16);
            const int64_t barkMap = bits.Read(16);
            bits.Read(6);
            bits.Read(8);
            const int64_t numbers = bits.Read(4) + 1;
            if (order < 1 || rate < 1 || barkMap < 1 || numbers <= 0) return false;
            uint64_t widest = 0;
            for (int64_t j = 0; j < numbers; ++j) {
                const int64_t book = bits.Read(8);
                if (book < 0 || book >= books || bookList[size_t(book)].mapType == 0) return false;
                widest = std::max(widest, bookList[size_t(book)].dim);
            }
            floor.order = uint64_t(order);
            floor.barkMap = uint64_t(barkMap);
            floor.widest = widest;
            cost += 4 * (shortBlock / 2 + longBlock / 2 + 2);
            blockWork = std::max<uint64_t>(blockWork, 4 * (uint64_t(order) + widest + 1));
        } else if (type == 1) {
            const int64_t partitions = bits.Read(5);
            if (partitions < 0) return false;
            int maxClass = -1;
            std::vector<int> partitionClass(static_cast<size_t>(partitions));
            for (auto& c : partitionClass) {
                c = int(bits.Read(4));
                if (c < 0) return false;
                maxClass = std::max(maxClass, c);
            }
            std::vector<int> classDim(size_t(maxClass + 1));
            for (int c = 0; c <= maxClass; ++c) {
                classDim[size_t(c)] = int(bits.Read(3) + 1);
                const int64_t subs = bits.Read(2);
                if (subs < 0) return false;
                if (subs > 0 && bits.Read(8) >= books) return false;
                for (int k = 0; k < (1 << subs); ++k)
                    if (bits.Read(8) - 1 >= books) return false;
            }
            bits.Read(2);
            const int64_t rangeBits = bits.Read(4);
            if (rangeBits < 0) return false;
            int posts = 0;
            for (int c : partitionClass) {
                posts += classDim[size_t(c)];
                if (posts > 63) return false;
                for (int k = 0; k < classDim[size_t(c)]; ++k)
                    if (bits.Read(int(rangeBits)) < 0) return false;
            }
            blockWork = std::max<uint64_t>(blockWork, 8 * (uint64_t(posts) + 2));
            floor.posts = uint64_t(posts) + 2;
        } else {
            return false;
        }
    }

    // Residues: the partition map of each (every value of the phrase book's dimension, one
    // pointer and dim integers each), and in every block one word of partitions a channel.
    const uint64_t residues = uint64_t(bits.Read(6) + 1);
    if (residues == 0) return false;
    for (uint64_t r = 0; r < residues; ++r) {
        const int64_t type = bits.Read(16);
        if (type < 0 || type > 2) return false;
        bits.Read(24);
        bits.Read(24);
        const int64_t grouping = bits.Read(24) + 1;
        const int64_t partitions = bits.Read(6) + 1;
        const int64_t groupBook = bits.Read(8);
        if (groupBook < 0 || groupBook >= books || grouping <= 0) return false;
        // Each partition's cascade of stages, then the books of every stage in use.
        uint64_t cascades = 0;
        uint64_t stageBooks = 0;
        TResidueShape& residue = shape.residues.emplace_back();
        residue.grouping = uint64_t(grouping);
        for (int64_t j = 0; j < partitions; ++j) {
            int64_t cascade = bits.Read(3);
            const int64_t more = bits.Read(1);
            if (more < 0) return false;
            if (more) cascade |= bits.Read(5) << 3;
            if (cascade < 0) return false;
            cascades += uint64_t(ILog(uint64_t(cascade)));
            residue.stages = std::max<uint64_t>(residue.stages, uint64_t(ILog(uint64_t(cascade))));
            for (int64_t c = cascade; c; c &= c - 1)
                ++stageBooks;
        }
        for (uint64_t j = 0; j < stageBooks; ++j) {
            const int64_t book = bits.Read(8);
            if (book < 0 || book >= books || bookList[size_t(book)].mapType == 0) return false;
        }
        const TBook& phrase = bookList[size_t(groupBook)];
        uint64_t partitionValues = 1;
        for (uint64_t d = 0; d < phrase.dim; ++d) {
            partitionValues *= uint64_t(partitions);
            if (partitionValues > phrase.entries) return false;
        }
        if (phrase.dim == 0) return false;
        cost +=
            kPerResidue + 8 * uint64_t(partitions) + 8 * cascades + partitionValues * (8 + 4 * phrase.dim);
        blockWork =
            std::max<uint64_t>(blockWork, uint64_t(channels) * 8 * (longBlock / 2 / uint64_t(grouping) + 1));
    }

    // Mappings and modes.
    const uint64_t mappings = uint64_t(bits.Read(6) + 1);
    if (mappings == 0) return false;
    for (uint64_t m = 0; m < mappings; ++m) {
        if (bits.Read(16) != 0) return false;
        cost += kPerMapping;
        TMappingShape& mapping = shape.mappings.emplace_back();
        int64_t submaps = 1;
        if (bits.Read(1) == 1) submaps = bits.Read(4) + 1;
        const int64_t coupled = bits.Read(1);
        if (coupled < 0 || submaps <= 0) return false;
        if (coupled) {
            const int64_t steps = bits.Read(8) + 1;
            for (int64_t s = 0; s < steps; ++s) {
                const int64_t magnitude = bits.Read(ILog(uint64_t(channels - 1)));
                const int64_t angle = bits.Read(ILog(uint64_t(channels - 1)));
                if (magnitude < 0 || angle < 0 || magnitude == angle || magnitude >= channels ||
                    angle >= channels)
                    return false;
            }
            mapping.couplingSteps = uint64_t(steps);
        }
        if (bits.Read(2) != 0) return false;
        mapping.channelSubmap.assign(size_t(channels), 0);
        if (submaps > 1)
            for (int& submap : mapping.channelSubmap) {
                submap = int(bits.Read(4));
                if (submap < 0 || submap >= submaps) return false;
            }
        for (int64_t s = 0; s < submaps; ++s) {
            bits.Read(8);
            const int64_t floor = bits.Read(8);
            const int64_t residue = bits.Read(8);
            if (floor < 0 || residue < 0 || floor >= int64_t(floors) || residue >= int64_t(residues))
                return false;
            mapping.submaps.emplace_back(int(floor), int(residue));
        }
    }
    const int64_t modes = bits.Read(6) + 1;
    for (int64_t m = 0; m < modes; ++m) {
        TModeShape& mode = shape.modes.emplace_back();
        mode.longBlock = bits.Read(1) == 1;
        if (bits.Read(16) != 0 || bits.Read(16) != 0) return false;
        const int64_t mapping = bits.Read(8);
        if (mapping < 0 || mapping >= int64_t(mappings)) return false;
        mode.mapping = int(mapping);
        cost += kPerMode;
    }
    if (bits.Read(1) != 1) return false;

    // The decoder itself: the two transforms (six bytes a sample of each block size), a buffer of
    // the long block for every channel, and the working memory of a block (every channel's
    // samples and what the floors and residues work on), which grows while the first blocks
    // are decoded and is counted three times for it.
    cost += 4096 + 6 * (shortBlock + longBlock) + uint64_t(channels) * (4 * longBlock + 16);
    cost += 3 * (uint64_t(channels) * (4 * longBlock + 64) + blockWork);
    result.cost = cost;
    result.verdict = TVerdict::kUsable;
    return true;
}

// The work of decoding one block of a mode, in units of about one multiply-add, and the samples
// (of every channel) it yields in a stream of such blocks. Each channel's block is transformed
// (about log2 of its size a sample, with the window, overlap and output), its floor's curve made
// (type 0 evaluates a polynomial of its order at each distinct point of its map, at most one a
// sample; type 1 draws lines between its posts) and its residue's stages added (and each
// partition of each stage looked at); every coupling step passes over the block once more; and
// every packet costs the library's own handling besides.
struct TBlockWork {
    uint64_t units = 0;
    uint64_t samples = 0;
};

TBlockWork BlockWork(const TSetupShape& shape, const TModeShape& mode, int channels, uint64_t block) {
    constexpr uint64_t kPerPacket = 4096;
    const uint64_t half = block / 2;
    const TMappingShape& mapping = shape.mappings[size_t(mode.mapping)];
    TBlockWork work;
    work.samples = half * uint64_t(channels);
    work.units = kPerPacket + 4 * half * mapping.couplingSteps;
    for (int c = 0; c < channels; ++c) {
        const auto [floorIndex, residueIndex] = mapping.submaps[size_t(mapping.channelSubmap[size_t(c)])];
        const TFloorShape& floor = shape.floors[size_t(floorIndex)];
        const TResidueShape& residue = shape.residues[size_t(residueIndex)];
        work.units += half * (2 * uint64_t(ILog(block)) + 8);
        if (floor.type == 0)
            work.units +=
                half + 2 * std::min(half, floor.barkMap) * floor.order + 4 * (floor.order + floor.widest);
        else
            work.units += 2 * half + 16 * floor.posts;
        work.units += residue.stages * (2 * half + 4 * (half / residue.grouping + 1));
    }
    return work;
}

// Past the header packets, the first byte of every packet that starts in a page of the stream:
// every place where a page header fits counts, whether or not its checksum holds (a reader that
// seeks may find a page anywhere), so that each packet the decoder can meet is counted at least
// once; the page's lacing says where its packets start. Each place is looked at once.
template <typename TCharge> void ForEachPacketStart(TPages& pages, uint64_t at, const TCharge& charge) {
    uint8_t header[kPageHeader + 255];
    const uint64_t lacingAt = at + kPageHeader;
    if (!pages.Read(at, header, kPageHeader) || !pages.Read(lacingAt, header + kPageHeader, header[26]))
        return;
    uint64_t body = lacingAt + header[26];
    bool starts = !(header[5] & kContinued);
    for (size_t segment = 0; segment < header[26]; ++segment) {
        const uint8_t length = header[kPageHeader + segment];
        uint8_t first = 0;
        if (starts && length > 0 && pages.Read(body, &first, 1)) charge(ReadLe32(header + 14), first);
        body += length;
        starts = length < 255;
    }
}

} // namespace

TOggVorbisProbe::TResult TOggVorbisProbe::Probe(uint64_t size, const TReader& read) {
    TResult result;
    TPages pages(size, read);

    // The first link as the library reads it: its beginning pages (the streams it holds), the
    // first of them that starts a Vorbis stream, then that stream's pages until its three header
    // packets are whole.
    TPage page;
    if (!pages.NextPage(0, page)) return result;
    std::vector<uint32_t> serials;
    bool found = false;
    uint32_t serial = 0;
    uint32_t sequence = 0;
    std::vector<std::vector<uint8_t>> packets(1);
    auto take = [&](const TPage& p) {
        // A page out of sequence loses the packet under way: the library refuses such headers.
        if (p.sequence != sequence) return false;
        ++sequence;
        size_t at = 0;
        size_t segment = 0;
        if ((p.flags & kContinued) && packets.back().empty())
            for (; segment < p.lacing.size(); ++segment) {
                at += p.lacing[segment];
                if (p.lacing[segment] < 255) {
                    ++segment;
                    break;
                }
            }
        for (; segment < p.lacing.size() && packets.size() <= 3; ++segment) {
            packets.back().insert(packets.back().end(), p.body.begin() + long(at),
                                  p.body.begin() + long(at + p.lacing[segment]));
            at += p.lacing[segment];
            if (p.lacing[segment] < 255) packets.emplace_back();
        }
        return true;
    };
    while (page.flags & kBeginning) {
        if (std::find(serials.begin(), serials.end(), page.serial) != serials.end()) return result;
        serials.push_back(page.serial);
        if (!found && !page.lacing.empty()) {
            // The identification packet, whole in its page.
            size_t length = 0;
            size_t segment = 0;
            for (; segment < page.lacing.size(); ++segment) {
                length += page.lacing[segment];
                if (page.lacing[segment] < 255) break;
            }
            if (segment < page.lacing.size() && length >= 7 && page.body[0] == 1 &&
                std::memcmp(page.body.data() + 1, "vorbis", 6) == 0) {
                found = true;
                serial = page.serial;
                sequence = page.sequence;
                take(page);
            }
        }
        if (!pages.NextPage(page.offset + page.length, page)) return result;
    }
    if (!found) return result;
    for (bool more = true; packets.size() <= 3 && more;
         more = pages.NextPage(page.offset + page.length, page))
        if (page.serial == serial && !(page.flags & kBeginning) && !take(page)) return result;
    if (packets.size() <= 3) return result;

    // Identification: channels, rate and the two block sizes, as the library checks them.
    const std::vector<uint8_t>& id = packets[0];
    if (id.size() < 30 || ReadLe32(id.data() + 7) != 0) return result;
    const int channels = id[11];
    const uint32_t rate = ReadLe32(id.data() + 12);
    const uint64_t shortBlock = uint64_t(1) << (id[28] & 0x0f);
    const uint64_t longBlock = uint64_t(1) << (id[28] >> 4);
    if (channels < 1 || rate < 1 || shortBlock < 64 || longBlock < shortBlock || longBlock > 8192 ||
        !(id[29] & 1))
        return result;
    result.channels = channels;

    // The stream is one: no page anywhere belongs to a stream that did not begin the file. Any
    // capture pattern followed by a page header that fits in the file counts, whether or not its
    // checksum holds, so that each place is looked at once.
    for (uint64_t at = 0; pages.FindCapture(at, at); ++at) {
        uint8_t header[kPageHeader];
        if (!pages.Read(at, header, kPageHeader) || header[4] != 0) continue;
        if (std::find(serials.begin(), serials.end(), ReadLe32(header + 14)) == serials.end()) {
            result.verdict = TVerdict::kChained;
            return result;
        }
    }
    if (channels > kMaxChannels) {
        result.verdict = TVerdict::kTooManyChannels;
        return result;
    }
    result.rate = rate;
    if (rate < kMinRate || rate > kMaxRate) {
        result.verdict = TVerdict::kRateOutOfRange;
        return result;
    }

    // The setup packet after its type and "vorbis".
    const std::vector<uint8_t>& setup = packets[2];
    if (setup.size() < 7 || setup[0] != 5 || std::memcmp(setup.data() + 1, "vorbis", 6) != 0) return result;
    const std::vector<uint8_t> rest(setup.begin() + 7, setup.end());
    TBits bits(rest);
    TSetupShape shape;
    if (!ChargeSetup(bits, channels, shortBlock, longBlock, result, shape)) {
        result.verdict = TVerdict::kNotVorbis;
        return result;
    }
    if (result.verdict != TVerdict::kUsable) return result;
    if (result.cost > BudgetFor(size)) {
        result.verdict = TVerdict::kTooCostly;
        return result;
    }

    // The work of decoding: no mode's blocks may cost more a sample than a fixed multiple of what
    // ordinary streams' blocks cost, and all the packets together no more than the file's size
    // allows (a packet of a byte or two decodes a whole block).
    std::vector<uint64_t> modeUnits;
    for (const TModeShape& mode : shape.modes) {
        const TBlockWork work = BlockWork(shape, mode, channels, mode.longBlock ? longBlock : shortBlock);
        result.workPerSample = std::max(result.workPerSample, (work.units + work.samples - 1) / work.samples);
        modeUnits.push_back(work.units);
    }
    if (result.workPerSample > kMaxWorkPerSample) {
        result.verdict = TVerdict::kTooSlowPerSample;
        return result;
    }
    // An audio packet begins with a 0 bit and its mode's number; the library skips any other.
    const int modeBits = ILog(shape.modes.size() - 1);
    for (uint64_t at = 0; pages.FindCapture(at, at); ++at) {
        uint8_t version = 1;
        if (!pages.Read(at + 4, &version, 1) || version != 0) continue;
        ForEachPacketStart(pages, at, [&](uint32_t pageSerial, uint8_t first) {
            const size_t mode = size_t(first >> 1) & ((size_t(1) << modeBits) - 1);
            if (pageSerial == serial && !(first & 1) && mode < modeUnits.size())
                result.work += modeUnits[mode];
        });
    }
    if (result.work > WorkBudgetFor(size)) result.verdict = TVerdict::kTooSlowForItsSize;
    return result;
}

std::string TOggVorbisProbe::Describe(const TResult& result, uint64_t size) {
    switch (result.verdict) {
    case TVerdict::kChained:
        return "it holds more than one logical stream";
    case TVerdict::kTooManyChannels:
        return std::to_string(result.channels) + " channels, more than the " + std::to_string(kMaxChannels) +
               " that have a speaker order";
    case TVerdict::kBookTooLarge:
        return "a codebook of " + std::to_string(result.entries) + " entries, more than " +
               std::to_string(kMaxBookEntries);
    case TVerdict::kRateOutOfRange:
        return "a sample rate of " + std::to_string(result.rate) + " Hz, outside " +
               std::to_string(kMinRate) + " to " + std::to_string(kMaxRate);
    case TVerdict::kTooSlowPerSample:
        return "decoding it would cost " + std::to_string(result.workPerSample) +
               " units of work a sample, more than " + std::to_string(kMaxWorkPerSample);
    case TVerdict::kTooSlowForItsSize:
        return "decoding its packets would cost " + std::to_string(result.work) +
               " units of work, where a file of " + std::to_string(size) + " bytes may cost " +
               std::to_string(WorkBudgetFor(size)) + " (" + std::to_string(kWorkPerByte) + " a byte and " +
               std::to_string(kWorkBase) + ")";
    case TVerdict::kTooCostly:
        return "its headers would set up " + std::to_string(result.cost) +
               " bytes of decoder, where a file of " + std::to_string(size) + " bytes may set up " +
               std::to_string(BudgetFor(size)) + " (" + std::to_string(kCostPerByte) +
               " times its size and " + std::to_string(kCostBase) + ")";
    default:
        return std::string();
    }
}

} // namespace TS50
