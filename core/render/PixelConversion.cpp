/*
 * Converts pixels between 32-bit engine words and locked device surfaces. The format's channel
 * masks drive both directions: each mask becomes a width and a shift, with which a channel is
 * packed into or unpacked from a pixel value that is written or read byte by byte. Writing first
 * tries a shortcut for the two formats laid out like engine words and falls back to the channel
 * path for the others. Callers lock the surface beforehand; nothing here locks or unlocks it.
 */
#include "core/render/PixelConversion.h"

#include "core/base/TTraceLog.h"
#include "core/system/TLoader.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace TS50 {

namespace {

// Width (bits set) and position (lowest set bit) of one channel mask.
struct Channel {
    uint32_t mask = 0;
    int bits = 0;
    int shift = 0;

    Channel() = default;
    // countr_zero of 0 is 32, too far to shift a 32-bit value, so an absent channel gets shift 0.
    explicit Channel(uint32_t m) : mask(m), bits(std::popcount(m)), shift(m ? std::countr_zero(m) : 0) {}

    // An 8-bit value placed in the channel.
    uint32_t Pack(uint32_t value, int bitsPerPixel) const {
        if (mask == 0) return 0;
        // Narrow channels keep the top bits of the value: with 5 bits 0xFF is shifted by 3 to
        // 0x1F, and with 1 bit 0x80 gives 1 but 0x7F gives 0.
        if (bitsPerPixel == 16) value >>= (8 - bits < 0 ? 0 : 8 - bits);
        return (value << shift) & mask;
    }

    // The channel as an 8-bit value: the mask's top bit lands on bit 7.
    uint32_t Unpack(uint32_t pixel) const {
        uint32_t value = pixel & mask;
        // For mask 0xF800 top is 15, so the value moves right by 8 and full red reads as 0xF8; for
        // mask 0x1F top is 4 and it moves left by 3. The low bits stay 0 instead of being filled.
        // A zero mask makes top -1, but the value is 0 then and so is the result.
        int top = 31 - std::countl_zero(mask);
        return (top >= 7 ? value >> (top - 7) : value << (7 - top)) & 0xFF;
    }
};

struct FormatChannels {
    int bitsPerPixel = 0;
    Channel red, green, blue, alpha;
};

bool GetChannels(uint32_t format, FormatChannels& out) {
    uint32_t r, g, b, a;
    int bpp = GetFormatMasks(format, r, g, b, a);
    if (bpp == 0) return false;
    out = FormatChannels{bpp, Channel(r), Channel(g), Channel(b), Channel(a)};
    return true;
}

uint32_t ReadPixel(const uint8_t* at, int bitsPerPixel) {
    // The lowest byte comes first whatever the host's byte order, and single-byte reads need no
    // alignment: bytes 0x00, 0xF8 give 0xF800.
    switch (bitsPerPixel) {
    case 16:
        return static_cast<uint32_t>(at[0] | at[1] << 8);
    case 24:
        return static_cast<uint32_t>(at[0] | at[1] << 8 | at[2] << 16);
    default:
        return static_cast<uint32_t>(at[0] | at[1] << 8 | at[2] << 16) | static_cast<uint32_t>(at[3]) << 24;
    }
}

void WritePixel(uint8_t* at, int bitsPerPixel, uint32_t value) {
    for (int i = 0; i < bitsPerPixel / 8; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Engine pixels are A8R8G8B8 words: into that format (or X8R8G8B8) a pixel goes as it is, with the
// alpha byte set (opaque) or cleared (no alpha channel). The same bytes as the channel-by-channel
// path, a row at a time.
bool WriteWordsToSurface(const TGfxLockedRect& locked, uint32_t format, uint32_t width, uint32_t height,
                         bool padColumn, bool padRow, bool alpha, const uint32_t* pixels) {
    // Copying whole words matches the surface's byte order on a little-endian host only; elsewhere
    // the caller takes the channel path.
    if constexpr (std::endian::native != std::endian::little) return false;
    // Each pixel becomes (pixel & keep) | set. The starting values change nothing, which lets the
    // loop below copy whole rows with one memcpy.
    uint32_t set = 0, keep = 0xFFFFFFFFu;
    if (format == Gfx::FMT_A8R8G8B8)
        set = alpha ? 0u : 0xFF000000u;
    else if (format == Gfx::FMT_X8R8G8B8)
        keep = 0x00FFFFFFu;
    else
        return false;
    auto* base = static_cast<uint8_t*>(locked.bits);
    // With padRow there is one extra pass, whose source is clamped to the last row: for height 3,
    // y runs from 0 to 3 and row 3 repeats row 2.
    for (uint32_t y = 0; y < height + (padRow ? 1 : 0); ++y) {
        const uint32_t* source = pixels + static_cast<size_t>(std::min(y, height - 1)) * width;
        uint8_t* row = base + static_cast<size_t>(y) * locked.pitch;
        if (set == 0 && keep == 0xFFFFFFFFu) {
            std::memcpy(row, source, static_cast<size_t>(width) * 4);
        } else {
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t value = (source[x] & keep) | set;
                std::memcpy(row + static_cast<size_t>(x) * 4, &value, 4);
            }
        }
        if (padColumn) {
            const uint32_t value = (source[width - 1] & keep) | set;
            std::memcpy(row + static_cast<size_t>(width) * 4, &value, 4);
        }
    }
    return true;
}

} // namespace

int GetFormatMasks(uint32_t format, uint32_t& red, uint32_t& green, uint32_t& blue, uint32_t& alpha) {
    // Cleared first, so an unknown format leaves all four masks 0. The cases that fall through add
    // only an alpha mask and share the colour masks of the format without alpha.
    red = green = blue = alpha = 0;
    switch (format) {
    case Gfx::FMT_R8G8B8:
        red = 0xFF0000;
        green = 0xFF00;
        blue = 0xFF;
        return 24;
    case Gfx::FMT_A8R8G8B8:
        alpha = 0xFF000000;
        [[fallthrough]];
    case Gfx::FMT_X8R8G8B8:
        red = 0xFF0000;
        green = 0xFF00;
        blue = 0xFF;
        return 32;
    case Gfx::FMT_A8B8G8R8:
        alpha = 0xFF000000;
        [[fallthrough]];
    case Gfx::FMT_X8B8G8R8:
        red = 0xFF;
        green = 0xFF00;
        blue = 0xFF0000;
        return 32;
    case Gfx::FMT_A2B10G10R10:
        alpha = 0xC0000000;
        red = 0x3FF;
        green = 0xFFC00;
        blue = 0x3FF00000;
        return 32;
    case Gfx::FMT_A2R10G10B10:
        alpha = 0xC0000000;
        red = 0x3FF00000;
        green = 0xFFC00;
        blue = 0x3FF;
        return 32;
    case Gfx::FMT_R5G6B5:
        red = 0xF800;
        green = 0x7E0;
        blue = 0x1F;
        return 16;
    case Gfx::FMT_A1R5G5B5:
        alpha = 0x8000;
        [[fallthrough]];
    case Gfx::FMT_X1R5G5B5:
        red = 0x7C00;
        green = 0x3E0;
        blue = 0x1F;
        return 16;
    case Gfx::FMT_A4R4G4B4:
        alpha = 0xF000;
        [[fallthrough]];
    case Gfx::FMT_X4R4G4B4:
        red = 0xF00;
        green = 0xF0;
        blue = 0xF;
        return 16;
    default:
        return 0;
    }
}

bool IsLoaderHeldForDevice() {
    // Having no loader counts as not held, and on any thread but the loader's the answer is false
    // whatever state the loader is in.
    TLoader* loader = TLoader::PeekInstance();
    return loader != nullptr && loader->IsLoaderThread() && !loader->IsEnabled();
}

bool WritePixelsToSurface(const TGfxLockedRect& locked, const TGfxSurfaceDesc& desc, uint32_t width,
                          uint32_t height, bool alpha, const uint32_t* pixels) {
    if (IsLoaderHeldForDevice()) return false;
    FormatChannels format;
    if (!GetChannels(desc.format, format) || locked.bits == nullptr || pixels == nullptr) return false;
    width = std::min(width, desc.width);
    height = std::min(height, desc.height);
    // An empty image counts as written. Returning here also protects the height - 1 and width - 1
    // below, which would wrap around to 0xFFFFFFFF.
    if (width == 0 || height == 0) return true;
    const int bytesPerPixel = format.bitsPerPixel / 8;
    // Or-ed into every pixel, this sets the whole alpha channel however wide it is; for a format
    // without alpha it is 0 and changes nothing.
    const uint32_t opaque = alpha ? 0 : format.alpha.mask;
    const bool padColumn = width < desc.width;
    const bool padRow = height < desc.height;
    // False means the format is not one of the two word formats or the host is not little-endian.
    // No pixel has been written by then, so the loop below does the whole job.
    if (WriteWordsToSurface(locked, desc.format, width, height, padColumn, padRow, alpha, pixels))
        return true;
    auto* base = static_cast<uint8_t*>(locked.bits);
    for (uint32_t y = 0; y < height + (padRow ? 1 : 0); ++y) {
        const uint32_t* source = pixels + static_cast<size_t>(std::min(y, height - 1)) * width;
        uint8_t* row = base + static_cast<size_t>(y) * locked.pitch;
        for (uint32_t x = 0; x < width + (padColumn ? 1 : 0); ++x) {
            uint32_t pixel = source[std::min(x, width - 1)];
            // Engine pixel 0xFF336699 into R5G6B5: blue 0x99 >> 3 = 0x13, green 0x66 >> 2 = 0x19
            // and red 0x33 >> 3 = 6 combine to 0x3333.
            uint32_t value = format.blue.Pack(pixel & 0xFF, format.bitsPerPixel) |
                             format.green.Pack(pixel >> 8 & 0xFF, format.bitsPerPixel) |
                             format.red.Pack(pixel >> 16 & 0xFF, format.bitsPerPixel) |
                             format.alpha.Pack(pixel >> 24, format.bitsPerPixel) | opaque;
            WritePixel(row + static_cast<size_t>(x) * bytesPerPixel, format.bitsPerPixel, value);
        }
    }
    return true;
}

// The size is not checked against the surface, as no description of it is passed: the locked area
// must hold at least width x height pixels, and the output array as many words.
bool ExtractSurface(uint32_t format, uint32_t width, uint32_t height, bool alpha, uint32_t* pixels,
                    const TGfxLockedRect& locked) {
    FormatChannels channels;
    if (!GetChannels(format, channels)) {
        TraceLog(str::Printf("ExtractSurface Encountered unknown format: %d", static_cast<int>(format)));
        return false;
    }
    if (locked.bits == nullptr || pixels == nullptr) return false;
    const int bytesPerPixel = channels.bitsPerPixel / 8;
    // Also covers formats whose fourth byte is unused, where unpacking a zero mask would give
    // alpha 0 and make the image fully transparent.
    const bool opaque = !alpha || channels.bitsPerPixel == 24 || channels.alpha.mask == 0;
    const auto* base = static_cast<const uint8_t*>(locked.bits);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = base + static_cast<size_t>(y) * locked.pitch;
        uint32_t* out = pixels + static_cast<size_t>(y) * width;
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t pixel = ReadPixel(row + static_cast<size_t>(x) * bytesPerPixel, channels.bitsPerPixel);
            uint32_t a = opaque ? 0xFF : channels.alpha.Unpack(pixel);
            // R5G6B5 pixel 0x3333 becomes 0xFF306498: the bits dropped when it was packed from
            // 0xFF336699 do not come back.
            out[x] = channels.blue.Unpack(pixel) | channels.green.Unpack(pixel) << 8 |
                     channels.red.Unpack(pixel) << 16 | a << 24;
        }
    }
    return true;
}

} // namespace TS50
