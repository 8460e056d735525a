#include "core/asset/Jpeg2000SetUp.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <vector>

namespace TS50 {

namespace {

constexpr unsigned kMarkerSiz = 0xFF51;
constexpr unsigned kMarkerCod = 0xFF52;
constexpr unsigned kMarkerCoc = 0xFF53;
constexpr unsigned kMarkerPoc = 0xFF5F;
constexpr unsigned kMarkerSot = 0xFF90;
constexpr unsigned kMarkerSod = 0xFF93;
constexpr unsigned kMarkerEoc = 0xFFD9;

// The decoder's own limits: more resolution levels, or more progression changes in a tile, and it
// refuses the codestream.
constexpr int kMaxResolutions = 33;
constexpr int kMaxProgressions = 32;

// What each thing the decoder sets up costs, in units of work of about a byte of its memory and a
// few nanoseconds of its time (measured on shapes made of little else, bench_asset_jpeg2000_setup):
// a sample's place in a buffer; a code block's structure and list of segments; a precinct's
// structure and two tag trees in each sub-band; the packet header read for a precinct of a
// resolution level in a layer; an entry of the packet iterator's table of packets seen, or one of its
// steps over the tile's positions; and a tile component's coding parameters, tables of resolution
// levels and bands and share of its tile's set-up. Every decode besides sets up the codec and its
// stream's buffer of 1 MiB.
constexpr long long kWorkPerDecode = 1280 * 1024;
constexpr long long kWorkPerSample = 4;
constexpr long long kWorkPerCodeBlock = 512;
constexpr long long kWorkPerPrecinct = 160;
constexpr long long kWorkPerPacket = 48;
constexpr long long kWorkPerPacketWalkStep = 2;
constexpr long long kWorkPerTileComponent = 4096;

uint32_t BigEndian16(const unsigned char* bytes) {
    return (uint32_t(bytes[0]) << 8) | bytes[1];
}

uint32_t BigEndian32(const unsigned char* bytes) {
    return (BigEndian16(bytes) << 16) | BigEndian16(bytes + 2);
}

// Products of counts that a forged header makes as large as it likes stop at a bound far past any
// budget, so that they cannot overflow.
constexpr long long kCountBound = 1LL << 50;

long long Product(std::initializer_list<long long> factors) {
    __int128 product = 1;
    for (long long factor : factors)
        product = std::min<__int128>(product * std::max(factor, 0LL), kCountBound);
    return static_cast<long long>(product);
}

long long CeilDiv(long long a, long long b) {
    return (a + b - 1) / b;
}

// a / 2^b rounded up and down, for any sign of a (the shift is arithmetic).
long long CeilDivPow2(long long a, int b) {
    return (a + (1LL << b) - 1) >> b;
}

long long FloorDivPow2(long long a, int b) {
    return a >> b;
}

// A coding style (COD, or COC for one component) as far as it shapes the set-up.
struct CodingStyle {
    int levels = 0;         // as given; the decoder refuses more than kMaxResolutions - 1
    int codeBlockWidth = 6; // exponents
    int codeBlockHeight = 6;
    int precinctWidth[kMaxResolutions] = {};
    int precinctHeight[kMaxResolutions] = {};
};

// The styles one header gives for the same thing. The decoder takes the last of them; the first is
// kept too, so that a decoder that refused the later ones would not be counted short.
struct StyleSeen {
    std::vector<CodingStyle> firstAndLast;

    void Add(const CodingStyle& style) {
        if (firstAndLast.size() == 2) firstAndLast.pop_back();
        firstAndLast.push_back(style);
    }
};

// The coding style segments of the main header or of one tile's headers.
struct Styles {
    StyleSeen cod;
    long long layers = 0;
    std::map<uint32_t, StyleSeen> components; // COC, by component
    long long progressions = 0;               // POC entries
};

// Reads SPcod or SPcoc (levels, code-block size and style, transform, precinct sizes).
bool ReadStyle(const std::vector<unsigned char>& body, size_t at, bool userPrecincts, CodingStyle& style) {
    if (body.size() < at + 5) return false;
    style.levels = body[at];
    style.codeBlockWidth = std::min(body[at + 1] + 2, 10);
    style.codeBlockHeight = std::min(body[at + 2] + 2, 10);
    for (int r = 0; r <= std::min(style.levels, kMaxResolutions - 1); ++r) {
        int packed = 0xFF; // the largest precincts when none are given
        if (userPrecincts) {
            if (body.size() < at + 5 + r + 1) return false;
            packed = body[at + 5 + r];
        }
        style.precinctWidth[r] = packed & 0xF;
        style.precinctHeight[r] = packed >> 4;
    }
    return true;
}

struct Component {
    long long dx = 1;
    long long dy = 1;
};

struct Rect {
    long long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The headers as far as they shape the set-up.
struct Codestream {
    long long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    long long tileX0 = 0, tileY0 = 0, tileWidth = 0, tileHeight = 0;
    long long across = 0, down = 0;
    std::vector<Component> components;
    Styles main;
    std::map<long long, Styles> tiles;
};

class HeaderReader {
public:
    HeaderReader(const Jpeg2000Bytes& bytes, long long start) : m_bytes(bytes), m_offset(start) {}

    bool Read(Codestream& stream) {
        unsigned char head[2] = {};
        if (!m_bytes.Read(m_offset, head, 2) || BigEndian16(head) != 0xFF4F) return false;
        m_offset += 2;
        std::vector<unsigned char> body;
        unsigned marker = 0;
        if (!NextSegment(marker, body) || marker != kMarkerSiz || !ReadSiz(body, stream)) return false;
        // The main header, up to the first tile part. A header the decoder will refuse further on is
        // counted as far as it goes: the decoder sets up its tiles' parameters when it reads SIZ.
        while (NextSegment(marker, body)) {
            if (marker == kMarkerSot) {
                ReadTileParts(body, stream);
                break;
            }
            ReadStyleSegment(marker, body, stream.components.size(), stream.main);
        }
        return true;
    }

private:
    // The next marker segment at the offset, its body read whole; false at the end, at a marker
    // without a segment (SOD, EOC) or past the bytes.
    bool NextSegment(unsigned& marker, std::vector<unsigned char>& body) {
        unsigned char head[4] = {};
        if (!m_bytes.Read(m_offset, head, 2)) return false;
        marker = BigEndian16(head);
        if (marker == kMarkerSod || marker == kMarkerEoc || (marker >> 8) != 0xFF) return false;
        if (!m_bytes.Read(m_offset + 2, head + 2, 2)) return false;
        const uint32_t length = BigEndian16(head + 2);
        if (length < 2) return false;
        body.resize(length - 2);
        if (!body.empty() && !m_bytes.Read(m_offset + 4, body.data(), static_cast<uint32_t>(body.size())))
            return false;
        m_segment = m_offset;
        m_offset += 2 + length;
        return true;
    }

    static bool ReadSiz(const std::vector<unsigned char>& body, Codestream& stream) {
        // Rsiz, Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz, XTOsiz, YTOsiz, Csiz, then Ssiz, XRsiz and
        // YRsiz of each component.
        if (body.size() < 36) return false;
        stream.x1 = BigEndian32(&body[2]);
        stream.y1 = BigEndian32(&body[6]);
        stream.x0 = BigEndian32(&body[10]);
        stream.y0 = BigEndian32(&body[14]);
        stream.tileWidth = BigEndian32(&body[18]);
        stream.tileHeight = BigEndian32(&body[22]);
        stream.tileX0 = BigEndian32(&body[26]);
        stream.tileY0 = BigEndian32(&body[30]);
        const uint32_t count = BigEndian16(&body[34]);
        if (count == 0 || body.size() < 36 + 3 * size_t(count)) return false;
        if (stream.x1 <= stream.x0 || stream.y1 <= stream.y0 || stream.tileWidth == 0 ||
            stream.tileHeight == 0 || stream.tileX0 > stream.x0 || stream.tileY0 > stream.y0)
            return false;
        stream.components.resize(count);
        for (uint32_t c = 0; c < count; ++c) {
            stream.components[c].dx = std::max<long long>(body[36 + 3 * c + 1], 1);
            stream.components[c].dy = std::max<long long>(body[36 + 3 * c + 2], 1);
        }
        stream.across = CeilDiv(stream.x1 - stream.tileX0, stream.tileWidth);
        stream.down = CeilDiv(stream.y1 - stream.tileY0, stream.tileHeight);
        return true;
    }

    static void ReadStyleSegment(unsigned marker, const std::vector<unsigned char>& body, size_t components,
                                 Styles& styles) {
        if (marker == kMarkerCod && body.size() >= 4) {
            // Scod; progression order, layers and colour transform; then SPcod.
            CodingStyle style;
            if (ReadStyle(body, 5, (body[0] & 1) != 0, style)) {
                styles.cod.Add(style);
                styles.layers = std::max<long long>(styles.layers, BigEndian16(&body[2]));
            }
        } else if (marker == kMarkerCoc) {
            // Ccoc (two bytes past 256 components), Scoc, SPcoc.
            const size_t at = components < 257 ? 1 : 2;
            CodingStyle style;
            if (body.size() > at && ReadStyle(body, at + 1, (body[at] & 1) != 0, style)) {
                const uint32_t component = at == 1 ? body[0] : BigEndian16(&body[0]);
                if (component < components) styles.components[component].Add(style);
            }
        } else if (marker == kMarkerPoc) {
            const size_t entry = components < 257 ? 7 : 9;
            styles.progressions += static_cast<long long>(body.size() / entry);
        }
    }

    // Every tile part's header: the one at the offset (whose SOT `sot` holds), then each one after
    // the data of the one before, until the end of the codestream.
    void ReadTileParts(std::vector<unsigned char> sot, Codestream& stream) {
        const long long tiles = stream.across * stream.down;
        for (;;) {
            if (sot.size() < 8) return;
            const long long tile = BigEndian16(&sot[0]);
            const long long length = BigEndian32(&sot[2]);
            const long long start = m_segment;
            if (tile >= tiles) return; // the decoder refuses it
            Styles& styles = stream.tiles[tile];
            unsigned marker = 0;
            std::vector<unsigned char> body;
            while (NextSegment(marker, body))
                ReadStyleSegment(marker, body, stream.components.size(), styles);
            // A last tile part of length 0 runs to the end of the codestream.
            if (length == 0 || length < 14) return;
            m_offset = start + length;
            if (!NextSegment(marker, body) || marker != kMarkerSot) return;
            sot = body;
        }
    }

    const Jpeg2000Bytes& m_bytes;
    long long m_offset;
    long long m_segment = 0; // where the last segment read begins
};

// What one tile component sets up in one coding style.
struct ComponentCount {
    long long precincts = 0; // of every sub-band
    long long codeBlocks = 0;
    long long resolutionPrecincts = 0; // of every resolution level: the packets of a layer
    long long mostPrecincts = 0;       // of one resolution level
    int resolutions = 0;
    long long positionStepX = 0; // the smallest precinct on the picture's grid
    long long positionStepY = 0;
    bool pastLimit = false;
};

// The code blocks along one side of a sub-band: for each precinct, those its part of the band
// holds, as the decoder counts them.
long long CodeBlocksAlong(long long bandStart, long long bandEnd, long long firstPrecinct,
                          long long precincts, int precinctExponent, int codeBlockExponent) {
    long long count = 0;
    for (long long i = 0; i < precincts; ++i) {
        const long long start = firstPrecinct + (i << precinctExponent);
        const long long from = std::max(start, bandStart);
        const long long to = std::min(start + (1LL << precinctExponent), bandEnd);
        const long long blocks = (CeilDivPow2(to, codeBlockExponent) - FloorDivPow2(from, codeBlockExponent));
        count += std::max(blocks, 0LL);
    }
    return count;
}

// Counts as the decoder's tile set-up does: each resolution level's bounds, its precinct
// partition, then for each of its sub-bands the precincts' parts of the band and their code blocks.
// Stops (pastLimit) before walking more precincts than `limit` units of work pay for.
ComponentCount CountComponent(const Rect& tile, const Component& component, const CodingStyle& style,
                              long long limit) {
    ComponentCount count;
    const Rect c = {CeilDiv(tile.x0, component.dx), CeilDiv(tile.y0, component.dy),
                    CeilDiv(tile.x1, component.dx), CeilDiv(tile.y1, component.dy)};
    count.resolutions = std::min(style.levels, kMaxResolutions - 1) + 1;
    for (int r = 0; r < count.resolutions; ++r) {
        const int level = count.resolutions - 1 - r;
        const int pdx = style.precinctWidth[r];
        const int pdy = style.precinctHeight[r];
        const Rect res = {CeilDivPow2(c.x0, level), CeilDivPow2(c.y0, level), CeilDivPow2(c.x1, level),
                          CeilDivPow2(c.y1, level)};
        const long long startX = FloorDivPow2(res.x0, pdx) << pdx;
        const long long startY = FloorDivPow2(res.y0, pdy) << pdy;
        const long long across =
            res.x0 == res.x1 ? 0 : (CeilDivPow2(res.x1, pdx) - FloorDivPow2(res.x0, pdx));
        const long long down = res.y0 == res.y1 ? 0 : (CeilDivPow2(res.y1, pdy) - FloorDivPow2(res.y0, pdy));
        // Where this level's precincts begin on the picture's grid, for the iterator's steps.
        const long long stepX = pdx + level < 62 ? component.dx << (pdx + level) : 1LL << 62;
        const long long stepY = pdy + level < 62 ? component.dy << (pdy + level) : 1LL << 62;
        count.positionStepX = count.positionStepX == 0 ? stepX : std::min(count.positionStepX, stepX);
        count.positionStepY = count.positionStepY == 0 ? stepY : std::min(count.positionStepY, stepY);
        const int bands = r == 0 ? 1 : 3;
        const long long precincts = across * down;
        count.resolutionPrecincts += precincts;
        count.mostPrecincts = std::max(count.mostPrecincts, precincts);
        count.precincts += bands * precincts;
        if (precincts == 0) continue;
        if (count.precincts * kWorkPerPrecinct > limit) {
            count.pastLimit = true;
            return count;
        }
        const int groupX = r == 0 ? pdx : std::max(pdx - 1, 0);
        const int groupY = r == 0 ? pdy : std::max(pdy - 1, 0);
        const int blockX = std::min(style.codeBlockWidth, groupX);
        const int blockY = std::min(style.codeBlockHeight, groupY);
        const long long groupStartX = r == 0 ? startX : CeilDivPow2(startX, 1);
        const long long groupStartY = r == 0 ? startY : CeilDivPow2(startY, 1);
        for (int band = r == 0 ? 0 : 1; band <= (r == 0 ? 0 : 3); ++band) {
            Rect b = res;
            if (r > 0) {
                // The high-pass halves of the level below start half a step on.
                const long long offsetX = static_cast<long long>(band & 1) << level;
                const long long offsetY = static_cast<long long>(band >> 1) << level;
                b = {CeilDivPow2(c.x0 - offsetX, level + 1), CeilDivPow2(c.y0 - offsetY, level + 1),
                     CeilDivPow2(c.x1 - offsetX, level + 1), CeilDivPow2(c.y1 - offsetY, level + 1)};
            }
            count.codeBlocks += CodeBlocksAlong(b.x0, b.x1, groupStartX, across, groupX, blockX) *
                                CodeBlocksAlong(b.y0, b.y1, groupStartY, down, groupY, blockY);
        }
        if (count.codeBlocks * kWorkPerCodeBlock > limit) {
            count.pastLimit = true;
            return count;
        }
    }
    return count;
}

// The styles that may apply to a tile's component: the decoder takes the tile's own before the main
// header's, and a component's own or the one of all components, whichever came last. Each is
// counted and the costliest charged, so that no order of the segments makes the count smaller than
// the set-up.
std::vector<const CodingStyle*> CandidateStyles(const Codestream& stream, const Styles* tile,
                                                uint32_t component) {
    static const CodingStyle kNone;
    std::vector<const CodingStyle*> styles;
    const auto add = [&styles, component](const Styles& header) {
        for (const CodingStyle& style : header.cod.firstAndLast)
            styles.push_back(&style);
        if (auto it = header.components.find(component); it != header.components.end())
            for (const CodingStyle& style : it->second.firstAndLast)
                styles.push_back(&style);
    };
    add(stream.main);
    if (tile != nullptr) add(*tile);
    if (styles.empty()) styles.push_back(&kNone);
    return styles;
}

Rect TileRect(const Codestream& stream, long long tile) {
    const long long p = tile % stream.across;
    const long long q = tile / stream.across;
    return {std::max(stream.tileX0 + p * stream.tileWidth, stream.x0),
            std::max(stream.tileY0 + q * stream.tileHeight, stream.y0),
            std::min(stream.tileX0 + (p + 1) * stream.tileWidth, stream.x1),
            std::min(stream.tileY0 + (q + 1) * stream.tileHeight, stream.y1)};
}

// The samples of a part of the picture in a component's grid.
long long Area(const Rect& rect, const Component& component) {
    return (CeilDiv(rect.x1, component.dx) - CeilDiv(rect.x0, component.dx)) *
           (CeilDiv(rect.y1, component.dy) - CeilDiv(rect.y0, component.dy));
}

// Positions the iterator steps over in a tile with steps of the given size.
long long Positions(long long start, long long end, long long step) {
    return end <= start ? 0 : CeilDiv(end, step) - start / step;
}

// Adds one tile's set-up; false once past the limit.
bool CountTile(const Codestream& stream, long long tile, long long limit, Jpeg2000SetUp& setUp) {
    const Rect rect = TileRect(stream, tile);
    auto found = stream.tiles.find(tile);
    const Styles* own = found == stream.tiles.end() ? nullptr : &found->second;
    const long long layers = std::max(stream.main.layers, own ? own->layers : 0);
    const long long progressions =
        1 + std::min<long long>(stream.main.progressions + (own ? own->progressions : 0), kMaxProgressions);
    long long mostPrecincts = 0;
    long long mostResolutions = 0;
    long long stepX = 0, stepY = 0;
    const long long components = static_cast<long long>(stream.components.size());
    for (uint32_t c = 0; c < stream.components.size(); ++c) {
        const Component& component = stream.components[c];
        ComponentCount costliest;
        long long costliestWork = -1;
        for (const CodingStyle* style : CandidateStyles(stream, own, c)) {
            ComponentCount count = CountComponent(rect, component, *style, limit - setUp.Work());
            const long long work = count.precincts * kWorkPerPrecinct + count.codeBlocks * kWorkPerCodeBlock +
                                   Product({count.resolutionPrecincts, layers, kWorkPerPacket});
            if (count.pastLimit || work > costliestWork) {
                costliest = count;
                costliestWork = work;
            }
            mostPrecincts = std::max(mostPrecincts, count.mostPrecincts);
            mostResolutions = std::max<long long>(mostResolutions, count.resolutions);
            stepX = stepX == 0 ? count.positionStepX : std::min(stepX, count.positionStepX);
            stepY = stepY == 0 ? count.positionStepY : std::min(stepY, count.positionStepY);
            if (count.pastLimit) break;
        }
        setUp.precincts += costliest.precincts;
        setUp.codeBlocks += costliest.codeBlocks;
        setUp.packets =
            Product({1, setUp.packets + Product({costliest.resolutionPrecincts, layers, progressions})});
        if (costliest.pastLimit || setUp.Work() > limit) return false;
    }
    // The iterator's table has an entry for every layer (and one more), resolution level, component
    // and precinct of the one with the most; it steps over positions for each component and level.
    const long long table = Product({layers + 1, mostResolutions, components, mostPrecincts});
    const long long steps = Product({Positions(rect.x0, rect.x1, std::max(stepX, 1LL)),
                                     Positions(rect.y0, rect.y1, std::max(stepY, 1LL)), components,
                                     mostResolutions, progressions});
    setUp.packetWalk = Product({1, setUp.packetWalk + table + steps});
    return setUp.Work() <= limit;
}

// A box's head: where it begins, where its contents begin and where it ends.
struct BoxHead {
    char type[4] = {};
    long long contents = 0;
    long long end = 0;
};

// The box at `offset`, which must end by `limit` (a length of 0 runs to it); false when its head
// cannot be read or its length leaves the enclosing box.
bool ReadBoxHead(const Jpeg2000Bytes& bytes, long long offset, long long limit, BoxHead& box) {
    unsigned char head[16] = {};
    if (offset + 8 > limit || !bytes.Read(offset, head, 8)) return false;
    std::memcpy(box.type, head + 4, 4);
    long long length = BigEndian32(head);
    long long headLength = 8;
    if (length == 1) {
        if (offset + 16 > limit || !bytes.Read(offset + 8, head + 8, 8)) return false;
        const unsigned long long wide =
            (static_cast<unsigned long long>(BigEndian32(head + 8)) << 32) | BigEndian32(head + 12);
        if (wide > static_cast<unsigned long long>(limit)) return false;
        length = static_cast<long long>(wide);
        headLength = 16;
    } else if (length == 0) {
        length = limit - offset;
    }
    if (length < headLength || length > limit - offset) return false;
    box.contents = offset + headLength;
    box.end = offset + length;
    return true;
}

bool IsBox(const BoxHead& box, const char* type) {
    return std::memcmp(box.type, type, 4) == 0;
}

// What the palette and component mapping boxes found so far ask for.
struct PaletteBoxes {
    long long columns = 0;
    long long mappings = 0;
};

// A palette box gives its number of columns after its number of entries; a mapping box has one
// entry of 4 bytes for each component it makes. False when a palette box is cut short.
bool ReadPaletteBox(const Jpeg2000Bytes& bytes, const BoxHead& box, PaletteBoxes& palette) {
    if (IsBox(box, "pclr")) {
        unsigned char head[3] = {};
        if (box.end - box.contents < 3 || !bytes.Read(box.contents, head, 3)) return false;
        palette.columns += head[2];
        if (box.end - box.contents < 3 + head[2]) return false;
    } else if (IsBox(box, "cmap")) {
        palette.mappings += (box.end - box.contents) / 4;
    }
    return true;
}

} // namespace

bool ReadJpeg2000Boxes(const Jpeg2000Bytes& bytes, Jpeg2000Boxes& boxes) {
    boxes = {};
    const long long length = bytes.Length();
    PaletteBoxes palette;
    for (long long offset = 0; offset < length;) {
        BoxHead box;
        if (!ReadBoxHead(bytes, offset, length, box)) {
            boxes.fault = "a box runs past the end of the file";
            return false;
        }
        if (IsBox(box, "jp2c")) {
            boxes.codestream = box.contents;
            // A mapping without a palette is not applied; each mapping entry with one makes a component.
            boxes.paletteComponents = palette.columns > 0 ? std::max(palette.columns, palette.mappings) : 0;
            return true;
        }
        if (IsBox(box, "jp2h")) {
            for (long long inner = box.contents; inner < box.end;) {
                BoxHead child;
                if (!ReadBoxHead(bytes, inner, box.end, child)) {
                    boxes.fault = "a box runs past the end of its header box";
                    return false;
                }
                if (!ReadPaletteBox(bytes, child, palette)) {
                    boxes.fault = "a palette box is cut short";
                    return false;
                }
                inner = child.end;
            }
        } else if (!ReadPaletteBox(bytes, box, palette)) {
            // The decoder reads a palette placed after the header box too.
            boxes.fault = "a palette box is cut short";
            return false;
        }
        offset = box.end;
    }
    boxes.fault = "no codestream box";
    return false;
}

bool Jpeg2000MemoryBytes::Read(long long offset, unsigned char* bytes, uint32_t count) const {
    if (offset < 0 || offset + count > Length()) return false;
    std::memcpy(bytes, m_bytes.data() + offset, count);
    return true;
}

long long Jpeg2000SetUp::Work() const {
    const __int128 work = kWorkPerDecode + __int128(samples) * kWorkPerSample +
                          __int128(codeBlocks) * kWorkPerCodeBlock + __int128(precincts) * kWorkPerPrecinct +
                          __int128(packets) * kWorkPerPacket + __int128(packetWalk) * kWorkPerPacketWalkStep +
                          __int128(tileComponents) * kWorkPerTileComponent;
    return static_cast<long long>(std::min<__int128>(work, kCountBound));
}

bool CountJpeg2000SetUp(const Jpeg2000Bytes& bytes, long long start, long long limit, Jpeg2000SetUp& setUp,
                        long long paletteComponents) {
    setUp = {};
    Codestream stream;
    if (!HeaderReader(bytes, start).Read(stream)) return false;
    setUp.width = stream.x1 - stream.x0;
    setUp.height = stream.y1 - stream.y0;
    setUp.components = static_cast<long long>(stream.components.size());
    setUp.tiles = Product({stream.across, stream.down});
    setUp.tileWidth = stream.tileWidth;
    setUp.tileHeight = stream.tileHeight;
    const auto noteStyles = [&setUp](const Styles& styles) {
        setUp.layers = std::max(setUp.layers, styles.layers);
        for (const CodingStyle& style : styles.cod.firstAndLast)
            setUp.levels = std::max<long long>(setUp.levels, style.levels);
        for (const auto& [component, seen] : styles.components)
            for (const CodingStyle& style : seen.firstAndLast)
                setUp.levels = std::max<long long>(setUp.levels, style.levels);
    };
    noteStyles(stream.main);
    for (const auto& [tile, styles] : stream.tiles)
        noteStyles(styles);
    setUp.tileComponents = Product({stream.across, stream.down, setUp.components});
    // Each side is checked first, so that no count below can overflow.
    if (setUp.width > limit || setUp.height > limit || setUp.tileComponents * kWorkPerTileComponent > limit) {
        setUp.samples = Product({setUp.width, setUp.height});
        return true;
    }
    if (setUp.tileComponents > kJpeg2000MaxTileComponents) return true;
    // The components a palette makes, each of the picture's size, after the decode.
    setUp.samples = Product({paletteComponents, setUp.width, setUp.height});
    if (setUp.Work() > limit) return true;
    // The picture's buffers, one for each component, and the tiles' (each tile's in turn, in
    // buffers as large as the largest tile's; a single tile's are the picture's). The largest tile is
    // one of the first two of the first two rows: the others are whole or cut by the picture's end.
    for (const Component& component : stream.components) {
        setUp.samples += Area({stream.x0, stream.y0, stream.x1, stream.y1}, component);
        long long largest = 0;
        for (long long tile : {0LL, 1LL, stream.across, stream.across + 1})
            if (setUp.tiles > 1 && tile < setUp.tiles)
                largest = std::max(largest, Area(TileRect(stream, tile), component));
        setUp.samples += largest;
    }
    for (long long tile = 0; tile < setUp.tiles && setUp.Work() <= limit; ++tile)
        if (!CountTile(stream, tile, limit, setUp)) break;
    return true;
}

} // namespace TS50
