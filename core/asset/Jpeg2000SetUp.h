#pragma once

#include <cstdint>
#include <vector>

namespace TS50 {

// Where a codestream's headers are read from.
class Jpeg2000Bytes {
public:
    virtual ~Jpeg2000Bytes() = default;
    virtual long long Length() const = 0;
    // `count` bytes at `offset`; false when they are not all there.
    virtual bool Read(long long offset, unsigned char* bytes, uint32_t count) const = 0;
};

// A codestream held in memory, which must outlive this.
class Jpeg2000MemoryBytes : public Jpeg2000Bytes {
public:
    explicit Jpeg2000MemoryBytes(const std::vector<unsigned char>& bytes) : m_bytes(bytes) {}
    long long Length() const override { return static_cast<long long>(m_bytes.size()); }
    bool Read(long long offset, unsigned char* bytes, uint32_t count) const override;

private:
    const std::vector<unsigned char>& m_bytes;
};

// What the JPEG-2000 decoder sets up for a codestream before it reads a byte of its data, counted
// from the main header and every tile-part header with the decoder's own geometry: for every tile,
// component and resolution level, its precincts and, in every sub-band, the code blocks they hold.
// The decoder gives each code block and each precinct of a sub-band a few hundred bytes and a few
// microseconds before it looks at the data, so that a codestream of a hundred bytes can ask for
// millions of them.
struct Jpeg2000SetUp {
    long long width = 0;
    long long height = 0;
    long long components = 0;
    long long tiles = 0;
    long long tileWidth = 0;
    long long tileHeight = 0;
    long long layers = 0; // the most any tile has
    long long levels = 0; // the most decomposition levels any tile component has
    long long tileComponents = 0;
    long long samples = 0;   // of the picture's buffers and of the largest tile's
    long long precincts = 0; // of every sub-band
    long long codeBlocks = 0;
    long long packets = 0;    // a precinct of a resolution level in a layer, for each progression
    long long packetWalk = 0; // the packet iterator's table of packets seen and its steps over positions

    // The sum of the above, each weighted by what it costs the decoder: a unit is about a byte of
    // its memory and a few nanoseconds of its time (bench/README.md has the figures).
    long long Work() const;
};

// The most tiles times components a codestream may cut its picture into: a picture of the largest
// size with four components in tiles of 64 x 64. The set-up of more is not counted.
constexpr long long kJpeg2000MaxTileComponents = 4096;

// The most work the decoder is let set up for a picture. Every picture of the largest size with at
// most four components stays within it: in one tile with 32 quality layers and code blocks of 16 x 16
// (about half of it), or cut into 4,096 tiles of 64 x 64 with 32 quality layers (nine tenths).
constexpr long long kJpeg2000WorkBudget = 192LL * 1024 * 1024;

// Counts the set-up of the codestream whose first marker (SOC) is at `start`, reading its main
// header and, skipping each tile part's data by its length, every tile-part header, as far as they
// can be followed. `paletteComponents` more components of the picture's size are charged besides:
// those a ".jp2" palette makes of one decoded component after decoding. Counting stops once the
// work passes `limit` (the counts then say as much). False when the codestream does not begin with
// a usable SIZ segment.
bool CountJpeg2000SetUp(const Jpeg2000Bytes& bytes, long long start, long long limit, Jpeg2000SetUp& setUp,
                        long long paletteComponents = 0);

// What the boxes of a ".jp2" file ask of the decoder before its codestream.
struct Jpeg2000Boxes {
    long long codestream = -1;       // where the codestream box's contents begin
    long long paletteComponents = 0; // the columns of every palette box (each becomes a component)
    const char* fault = nullptr;     // why the boxes could not be followed, when they could not
};

// Follows the boxes of a ".jp2" file from its start to the codestream box, reading only those the
// decoder acts on before it (the header box and, in it or after it, the palette and component
// mapping boxes) and skipping every other one by its length. False, with `fault` set, when a box's
// length leaves its enclosing box or the file, when a palette or mapping box is cut short, or when
// no codestream box is reached.
bool ReadJpeg2000Boxes(const Jpeg2000Bytes& bytes, Jpeg2000Boxes& boxes);

} // namespace TS50
