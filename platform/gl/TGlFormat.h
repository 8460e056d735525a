/*
 * Maps a device pixel format to the three values GL needs for storage and transfer, plus a flag
 * for missing alpha. Formats with and without alpha can share the same storage, so only the flag
 * tells them apart and whoever samples the texture has to act on it.
 */
#pragma once

#include "core/render/TGfxTypes.h"

#include <GL/glcorearb.h>

namespace TS50 {

// How pixels of a device format are handed to GL: the internal format, the client format and type,
// and whether the format has no alpha (sampled alpha is then 1).
struct TGlFormat {
    GLenum internalFormat = 0;
    GLenum format = 0;
    GLenum type = 0;
    bool opaque = false;

    // Answers false for a format without a case and leaves out as it was, so check the result
    // before using it.
    static bool For(uint32_t deviceFormat, TGlFormat& out) {
        switch (deviceFormat) {
        case Gfx::FMT_A8R8G8B8:
            // BGRA with a reversed packed type puts blue in the lowest bits and alpha in the
            // highest, so 0xFFFF0000 is opaque red.
            out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false};
            return true;
        case Gfx::FMT_X8R8G8B8:
            out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, true};
            return true;
        case Gfx::FMT_A8B8G8R8:
            out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false};
            return true;
        case Gfx::FMT_X8B8G8R8:
            out = {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, true};
            return true;
        case Gfx::FMT_R8G8B8:
            // Three bytes a pixel, blue first: rows need not end on a multiple of four bytes, so
            // the transfer's row alignment matters.
            out = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, true};
            return true;
        case Gfx::FMT_R5G6B5:
            out = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true};
            // Not reversed: red is in the top five bits, so 0xF800 is pure red.
            return true;
        case Gfx::FMT_A1R5G5B5:
            out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false};
            return true;
        case Gfx::FMT_X1R5G5B5:
            out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true};
            return true;
        case Gfx::FMT_A4R4G4B4:
            // Four bits each with alpha on top: 0xF00F is opaque blue.
            out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false};
            return true;
        case Gfx::FMT_X4R4G4B4:
            out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, true};
            return true;
        case Gfx::FMT_A2R10G10B10:
            out = {GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, false};
            return true;
        case Gfx::FMT_A2B10G10R10:
            out = {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, false};
            // RGBA order with the reversed type puts red in the lowest ten bits, where the format
            // above has blue.
            return true;
        default:
            return false;
        }
    }
};

} // namespace TS50
