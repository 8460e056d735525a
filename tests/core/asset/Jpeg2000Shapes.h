#pragma once

// Bare JPEG-2000 codestreams written marker by marker: small files whose headers ask the decoder to
// set up far more than their size, and sound pictures at the decoder's bounds, for the codec's tests,
// the fuzz harness's seed program and the set-up benchmark.

#include <algorithm>
#include <utility>
#include <vector>

namespace TS50::jpeg2000shapes {

using Bytes = std::vector<unsigned char>;

inline void Put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

inline void Put32(Bytes& out, unsigned value) {
    Put16(out, value >> 16);
    Put16(out, value & 0xFFFF);
}

struct Component {
    unsigned precision = 8;
    unsigned dx = 1; // subsampling
    unsigned dy = 1;
};

// A coding style: the reversible wavelet, code blocks of 2^codeBlockWidth x 2^codeBlockHeight, and
// the largest precincts unless precincts gives each resolution level's (PPx | PPy << 4).
struct Style {
    unsigned order = 0; // layer-resolution-component-position
    unsigned layers = 1;
    unsigned levels = 5;
    unsigned codeBlockWidth = 6;
    unsigned codeBlockHeight = 6;
    std::vector<unsigned char> precincts = {};
};

// Precincts of 2^exponent on each side at every resolution level of a style.
inline std::vector<unsigned char> Precincts(unsigned levels, unsigned exponent) {
    return std::vector<unsigned char>(levels + 1, static_cast<unsigned char>(exponent | exponent << 4));
}

struct Shape {
    unsigned width = 2048;
    unsigned height = 2048;
    unsigned tileWidth = 0; // 0: the picture is one tile
    unsigned tileHeight = 0;
    std::vector<Component> components = {Component{}};
    Style style = {};
    std::vector<std::pair<unsigned, Style>> componentStyles = {}; // COC segments of the main header
    bool styleInEveryTile = false; // the style in each tile's header, over a main one of one layer
    int dataBytes = -1;            // of each tile; -1: one a component (an empty packet)
};

inline void PutSpStyle(Bytes& out, const Style& style) {
    out.insert(out.end(), {static_cast<unsigned char>(style.levels),
                           static_cast<unsigned char>(style.codeBlockWidth - 2),
                           static_cast<unsigned char>(style.codeBlockHeight - 2), 0, 1});
    out.insert(out.end(), style.precincts.begin(), style.precincts.end());
}

inline void PutCodingStyle(Bytes& out, const Style& style) {
    Put16(out, 0xFF52);
    Put16(out, 12 + static_cast<unsigned>(style.precincts.size()));
    out.push_back(style.precincts.empty() ? 0 : 1);
    out.push_back(static_cast<unsigned char>(style.order));
    Put16(out, style.layers);
    out.push_back(0);
    PutSpStyle(out, style);
}

inline Bytes Codestream(const Shape& shape) {
    const unsigned components = static_cast<unsigned>(shape.components.size());
    const unsigned tileWidth = shape.tileWidth ? shape.tileWidth : shape.width;
    const unsigned tileHeight = shape.tileHeight ? shape.tileHeight : shape.height;
    Bytes out;
    Put16(out, 0xFF4F); // SOC
    Put16(out, 0xFF51); // SIZ
    Put16(out, 38 + 3 * components);
    Put16(out, 0);
    for (unsigned value : {shape.width, shape.height, 0u, 0u, tileWidth, tileHeight, 0u, 0u})
        Put32(out, value);
    Put16(out, components);
    for (const Component& c : shape.components)
        out.insert(out.end(), {static_cast<unsigned char>(c.precision - 1), static_cast<unsigned char>(c.dx),
                               static_cast<unsigned char>(c.dy)});
    Style main = shape.style;
    if (shape.styleInEveryTile) {
        main = {};
        main.layers = 1;
    }
    PutCodingStyle(out, main);
    unsigned levels = shape.style.levels;
    for (const auto& [component, style] : shape.componentStyles) {
        Put16(out, 0xFF53); // COC
        const unsigned index = components < 257 ? 1 : 2;
        Put16(out, 2 + index + 1 + 5 + static_cast<unsigned>(style.precincts.size()));
        if (index == 2)
            Put16(out, component);
        else
            out.push_back(static_cast<unsigned char>(component));
        out.push_back(style.precincts.empty() ? 0 : 1);
        PutSpStyle(out, style);
        levels = std::max(levels, style.levels);
    }
    // Quantization (QCD): none, one exponent for each sub-band of the most levels used.
    const unsigned bands = 1 + 3 * std::max(levels, 5u);
    Put16(out, 0xFF5C);
    Put16(out, 3 + bands);
    out.push_back(0x40);
    out.insert(out.end(), bands, 0x40);
    const unsigned across = (shape.width + tileWidth - 1) / tileWidth;
    const unsigned down = (shape.height + tileHeight - 1) / tileHeight;
    const unsigned data = shape.dataBytes < 0 ? components : static_cast<unsigned>(shape.dataBytes);
    Bytes tileStyle;
    if (shape.styleInEveryTile) PutCodingStyle(tileStyle, shape.style);
    for (unsigned tile = 0; tile < across * down; ++tile) {
        Put16(out, 0xFF90); // SOT
        Put16(out, 10);
        Put16(out, tile);
        Put32(out, 12 + static_cast<unsigned>(tileStyle.size()) + 2 + data);
        out.insert(out.end(), {0, 1});
        out.insert(out.end(), tileStyle.begin(), tileStyle.end());
        Put16(out, 0xFF93); // SOD
        out.insert(out.end(), data, 0);
    }
    Put16(out, 0xFFD9); // EOC
    return out;
}

// Picture of the largest size whose every precinct is 2 x 2 pixels: the decoder sets up four million
// code blocks of one sample each (102 bytes for one component, no data).
inline Shape TinyPrecincts(unsigned components) {
    Shape shape;
    shape.components.assign(components, Component{});
    shape.style.precincts = Precincts(shape.style.levels, 1);
    shape.dataBytes = 0;
    return shape;
}

// A picture of the largest size with four components in code blocks of 4 x 4 and 32 quality layers,
// about a kilobyte of empty packets: a million code blocks.
inline Shape TinyCodeBlocks() {
    Shape shape;
    shape.components.assign(4, Component{});
    shape.style.layers = 32;
    shape.style.codeBlockWidth = shape.style.codeBlockHeight = 2;
    shape.dataBytes = 1000;
    return shape;
}

// A sound picture of the largest size with the given components in tiles of 64 x 64, as many
// quality layers as the decoder's bound lets through and the levels that take a tile to one pixel.
inline Shape SoundTiles(unsigned components, unsigned layers) {
    Shape shape;
    shape.tileWidth = shape.tileHeight = 64;
    shape.components.assign(components, Component{});
    shape.style.layers = layers;
    shape.style.levels = 6;
    return shape;
}

// Bits as the decoder reads packet headers: after a byte of 0xFF, the next holds only 7 bits.
class PacketBits {
public:
    void Put(unsigned bit) {
        if (m_count == 0) ByteOut();
        --m_count;
        m_buffer |= bit << m_count;
    }
    void Put(unsigned value, int bits) {
        for (int i = bits - 1; i >= 0; --i)
            Put((value >> i) & 1);
    }
    Bytes Flush() {
        ByteOut();
        if (m_count == 7) ByteOut();
        m_out.erase(m_out.begin()); // the empty byte before the first
        return m_out;
    }

private:
    void ByteOut() {
        m_buffer = (m_buffer << 8) & 0xFFFF;
        m_count = m_buffer == 0xFF00 ? 7 : 8;
        m_out.push_back(static_cast<unsigned char>(m_buffer >> 8));
    }

    Bytes m_out;
    unsigned m_buffer = 0;
    int m_count = 0;
};

// A tag tree over a grid of code blocks whose every value is 0: coding a leaf writes a 1 for each node
// on its way from the root that is not known yet.
class ZeroTagTree {
public:
    ZeroTagTree(unsigned across, unsigned down) {
        do {
            m_levels.push_back({across, down, std::vector<bool>(size_t(across) * down)});
            across = (across + 1) / 2;
            down = (down + 1) / 2;
        } while (m_levels.back().across * m_levels.back().down > 1);
    }
    void Code(PacketBits& bits, unsigned x, unsigned y) {
        for (size_t level = m_levels.size(); level-- > 0;) {
            Level& at = m_levels[level];
            const size_t node = size_t(y >> level) * at.across + (x >> level);
            if (!at.known[node]) {
                bits.Put(1);
                at.known[node] = true;
            }
        }
    }

private:
    struct Level {
        unsigned across, down;
        std::vector<bool> known;
    };
    std::vector<Level> m_levels;
};

// A picture of the largest size in one tile, code blocks of 64 x 64 and five decomposition levels,
// whose packet headers give every code block of every component the most coding passes the decoder
// takes (88, over 30 bit planes) and `bytes` bytes of data: about 6 bytes a code block, while the
// decoder runs each pass over each of its 4,096 samples. Four components make 23 kB.
inline Bytes CodingPasses(unsigned components, unsigned bytes = 2) {
    constexpr unsigned kSide = 2048, kLevels = 5, kBlock = 64, kPasses = 88;
    Bytes out;
    Put16(out, 0xFF4F);
    Put16(out, 0xFF51);
    Put16(out, 38 + 3 * components);
    Put16(out, 0);
    for (unsigned value : {kSide, kSide, 0u, 0u, kSide, kSide, 0u, 0u})
        Put32(out, value);
    Put16(out, components);
    for (unsigned c = 0; c < components; ++c)
        out.insert(out.end(), {7, 1, 1});
    Style style;
    style.levels = kLevels;
    PutCodingStyle(out, style);
    // No quantization, 7 guard bits and exponents of 23: every sub-band has 29 bit planes, and a code
    // block with no plane missing 30.
    const unsigned bands = 1 + 3 * kLevels;
    Put16(out, 0xFF5C);
    Put16(out, 3 + bands);
    out.push_back(7 << 5);
    out.insert(out.end(), bands, 23 << 3);

    Bytes packets;
    for (unsigned r = 0; r <= kLevels; ++r) {
        // The side of each sub-band at this resolution level, in code blocks.
        const unsigned bandSide = r == 0 ? kSide >> kLevels : kSide >> (kLevels + 1 - r);
        const unsigned blocks = std::max(1u, bandSide / kBlock);
        for (unsigned c = 0; c < components; ++c) {
            PacketBits bits;
            bits.Put(1); // not empty
            for (unsigned band = 0; band < (r == 0 ? 1u : 3u); ++band) {
                ZeroTagTree inclusion(blocks, blocks);
                ZeroTagTree zeroPlanes(blocks, blocks);
                for (unsigned y = 0; y < blocks; ++y)
                    for (unsigned x = 0; x < blocks; ++x) {
                        inclusion.Code(bits, x, y);
                        zeroPlanes.Code(bits, x, y);
                        bits.Put(0x1FF, 9); // 37 passes or more: 7 bits more say how many
                        bits.Put(kPasses - 37, 7);
                        bits.Put(0); // the length's bits stay 3 + log2(passes)
                        bits.Put(bytes, 3 + 6);
                    }
            }
            Bytes header = bits.Flush();
            packets.insert(packets.end(), header.begin(), header.end());
            packets.insert(packets.end(), size_t(bytes) * (r == 0 ? 1 : 3) * blocks * blocks, 0x5A);
        }
    }
    Put16(out, 0xFF90);
    Put16(out, 10);
    Put16(out, 0);
    Put32(out, 12 + 2 + static_cast<unsigned>(packets.size()));
    out.insert(out.end(), {0, 1});
    Put16(out, 0xFF93);
    out.insert(out.end(), packets.begin(), packets.end());
    Put16(out, 0xFFD9);
    return out;
}

// A ".jp2" file of the codestream (one component of the given size and 8 bits) whose palette of
// `entries` entries and `columns` columns makes `columns` components of the picture's size after the
// decode; entry i of column c is (i + 40 * c) mod 256. `mapped` leaves out the component mapping box.
inline Bytes WithPalette(const Bytes& codestream, unsigned width, unsigned height, unsigned columns,
                         unsigned entries = 256, bool mapped = true) {
    const auto box = [](Bytes& out, const char* type, const Bytes& contents) {
        Put32(out, 8 + static_cast<unsigned>(contents.size()));
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), contents.begin(), contents.end());
    };
    Bytes out;
    box(out, "jP  ", {0x0D, 0x0A, 0x87, 0x0A});
    box(out, "ftyp", {'j', 'p', '2', ' ', 0, 0, 0, 0, 'j', 'p', '2', ' '});
    Bytes header;
    Bytes ihdr;
    Put32(ihdr, height);
    Put32(ihdr, width);
    Put16(ihdr, 1);
    ihdr.insert(ihdr.end(), {7, 7, 0, 0});
    box(header, "ihdr", ihdr);
    box(header, "colr", {1, 0, 0, 0, 0, 0, static_cast<unsigned char>(columns >= 3 ? 16 : 17)});
    Bytes pclr;
    Put16(pclr, entries);
    pclr.push_back(static_cast<unsigned char>(columns));
    pclr.insert(pclr.end(), columns, 7);
    for (unsigned i = 0; i < entries; ++i)
        for (unsigned c = 0; c < columns; ++c)
            pclr.push_back(static_cast<unsigned char>(i + 40 * c));
    box(header, "pclr", pclr);
    if (mapped) {
        Bytes cmap;
        for (unsigned c = 0; c < columns; ++c) {
            Put16(cmap, 0);
            cmap.insert(cmap.end(), {1, static_cast<unsigned char>(c)});
        }
        box(header, "cmap", cmap);
    }
    box(out, "jp2h", header);
    box(out, "jp2c", codestream);
    return out;
}

} // namespace TS50::jpeg2000shapes
