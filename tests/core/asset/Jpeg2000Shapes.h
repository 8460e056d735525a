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

} // namespace TS50::jpeg2000shapes
