#pragma once

#include "core/render/TGfxTypes.h"

#include <cstdint>

namespace TS50 {

// Conversion between engine pixels (32 bits: bytes blue, green, red, alpha; rows of width pixels)
// and the pixels of a device surface format. Used by texture storage and by the back end.

// The channel masks of a format; returns its bits per pixel (16, 24 or 32), or 0 for a format whose
// channels are not known. Formats without alpha have alpha mask 0.
int GetFormatMasks(uint32_t format, uint32_t& red, uint32_t& green, uint32_t& blue, uint32_t& alpha);

// Writes width x height engine pixels into a locked surface described by desc. Without alpha the
// alpha bits are all set. When the image is narrower (shorter) than the surface, its last column
// (row) is written once more next to it, so that filtering at the edge never reads undefined pixels.
// False for an unknown format, or when called on the loader thread while the device is away.
bool WritePixelsToSurface(const TGfxLockedRect& locked, const TGfxSurfaceDesc& desc, uint32_t width,
                          uint32_t height, bool alpha, const uint32_t* pixels);

// Reads width x height pixels of a locked surface of the format into engine pixels. Alpha is 255
// when the texture has none, and for 24-bit formats. False (logged) for an unknown format.
bool ExtractSurface(uint32_t format, uint32_t width, uint32_t height, bool alpha, uint32_t* pixels,
                    const TGfxLockedRect& locked);

// True on the loader thread while the loader is held because the device is away; storage work
// asked for there is skipped instead of waiting.
bool IsLoaderHeldForDevice();

} // namespace TS50
