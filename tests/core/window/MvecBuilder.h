/*
 * Packs glyph descriptions into one byte image: a 12-byte header, one 18-byte record per glyph,
 * then the path streams one after another. TPath chains calls to write a stream, and BuildFont
 * copies each finished stream in and stores its offset in the glyph's record. Numbers of more than
 * one byte are little-endian.
 */
#pragma once

// Builds small ".mvec" font images for tests: glyph records plus path byte streams.
#include <cstdint>
#include <vector>

namespace testfont {

struct TGlyphSpec {
    uint32_t code;
    float left, right, top, bottom, advance; // font units
    std::vector<uint8_t> path;
};

// Path commands; coordinates in font units.
class TPath {
public:
    // Each command appends its number and then its operands, and returns the path so that calls
    // can be chained.
    TPath& Layer() { return Byte(1); }
    TPath& StyleA(uint8_t s) { return Byte(2).Byte(s); }
    TPath& StyleB(uint8_t s) { return Byte(3).Byte(s); }
    TPath& Move(float x, float y) { return Byte(4).Coord(x).Coord(y); }
    TPath& Line(float x, float y) { return Byte(5).Coord(x).Coord(y); }
    TPath& Curve(float cx, float cy, float x, float y) {
        return Byte(6).Coord(cx).Coord(cy).Coord(x).Coord(y);
    }
    TPath& Define(uint8_t r, uint8_t g, uint8_t b) { return Byte(7).Byte(r).Byte(g).Byte(b); }
    TPath& End() { return Byte(8); }
    // A closed axis-aligned rectangle.
    TPath& Rect(float l, float t, float r, float b) {
        return Move(l, t).Line(r, t).Line(r, b).Line(l, b).Line(l, t);
    }
    TPath& Byte(uint8_t b) {
        bytes.push_back(b);
        return *this;
    }
    TPath& Coord(float v) {
        // Coordinates are stored in 1/128 units and truncated: 1.5 becomes 192, bytes C0 00.
        // Values must stay within -256 and just under 256 to fit 16 bits.
        const int16_t q = static_cast<int16_t>(v * 128);
        bytes.push_back(static_cast<uint8_t>(q & 0xff));
        bytes.push_back(static_cast<uint8_t>((q >> 8) & 0xff));
        return *this;
    }
    std::vector<uint8_t> bytes;
};

// Overwrites bytes in place, so the buffer must already reach past the target position.
inline void Put16(std::vector<uint8_t>& out, size_t at, float units) {
    const int16_t v = static_cast<int16_t>(units * 128);
    out[at] = static_cast<uint8_t>(v & 0xff);
    out[at + 1] = static_cast<uint8_t>((v >> 8) & 0xff);
}

inline void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Glyphs must come in ascending code order.
inline std::vector<uint8_t> BuildFont(const std::vector<TGlyphSpec>& glyphs) {
    // Two glyphs reserve 12 + 36 = 48 bytes, so the first path starts at offset 48.
    std::vector<uint8_t> out(12 + 18 * glyphs.size(), 0);
    out[0] = 'M', out[1] = 'V', out[2] = 'C', out[3] = '4';
    out[4] = static_cast<uint8_t>(glyphs.size() & 0xff);
    out[5] = static_cast<uint8_t>(glyphs.size() >> 8);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const TGlyphSpec& g = glyphs[i];
        const size_t at = 12 + 18 * i;
        Put32(out, at, g.code);
        Put16(out, at + 4, g.left);
        Put16(out, at + 6, g.right);
        Put16(out, at + 8, g.top);
        Put16(out, at + 10, g.bottom);
        Put16(out, at + 12, g.advance);
        // The offset is the image size before this path is appended; swapping the two steps would
        // point past the path.
        Put32(out, at + 14, static_cast<uint32_t>(out.size()));
        out.insert(out.end(), g.path.begin(), g.path.end());
    }
    return out;
}

} // namespace testfont
