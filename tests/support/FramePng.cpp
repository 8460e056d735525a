/*
 * Converts frames between packed ARGB words and the RGBA bytes of libpng's simplified API, and
 * compares two frames for tests. Writing and reading use mirrored byte shuffles, so a frame
 * survives the round trip through a file. The comparison works on the packed words and reports its
 * result as text.
 */
#include "tests/support/FramePng.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace TS50::support {

bool FramePng::Write(const std::string& path) const {
    // Widening before the multiplication keeps large sizes from overflowing int.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * height) return false;
    std::vector<uint8_t> bytes(pixels.size() * 4);
    // For example, 0x80FF4020 becomes the bytes FF 40 20 80: alpha moves from the top of the word
    // to the end.
    for (size_t i = 0; i < pixels.size(); ++i) {
        bytes[i * 4 + 0] = static_cast<uint8_t>(pixels[i] >> 16);
        bytes[i * 4 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        bytes[i * 4 + 2] = static_cast<uint8_t>(pixels[i]);
        bytes[i * 4 + 3] = static_cast<uint8_t>(pixels[i] >> 24);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

bool FramePng::Read(const std::string& path) {
    // Cleared before anything can fail, so each early return leaves an empty frame.
    width = height = 0;
    pixels.clear();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    // The size follows from the format, which must therefore be set first.
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    pixels.resize(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>(bytes[i * 4 + 3]) << 24 |
                    static_cast<uint32_t>(bytes[i * 4]) << 16 | static_cast<uint32_t>(bytes[i * 4 + 1]) << 8 |
                    bytes[i * 4 + 2];
    return true;
}

namespace {

// Compares byte by byte, alpha included: 0xFF102030 against 0xFF142010 gives 32, from the lowest
// byte.
int LargestChannelDifference(uint32_t a, uint32_t b) {
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8)
        largest = std::max(
            largest, std::abs(static_cast<int>(a >> shift & 0xff) - static_cast<int>(b >> shift & 0xff)));
    return largest;
}

} // namespace

std::string FramePng::DifferenceFrom(const FramePng& stored, const std::function<bool(size_t index)>& ignored,
                                     int tolerance) const {
    if (width != stored.width || height != stored.height || pixels.size() != stored.pixels.size())
        return "sizes differ";
    size_t differing = 0, first = 0;
    int largest = 0;
    // Walking backwards leaves the lowest differing index in first without a special case.
    for (size_t i = pixels.size(); i-- > 0;) {
        const int difference = LargestChannelDifference(pixels[i], stored.pixels[i]);
        // An empty ignored function skips nothing; a given one is asked only about pixels beyond
        // the tolerance.
        if (difference > tolerance && !(ignored && ignored(i))) {
            ++differing, first = i;
            largest = std::max(largest, difference);
        }
    }
    if (differing == 0) return "";
    std::ostringstream text;
    // The index becomes column and row: 805 in a frame 800 wide is (5, 1). std::hex stays in
    // force, so it comes after the decimal numbers.
    text << differing << " pixels differ (by up to " << largest << " in a channel), first at ("
         << first % width << ", " << first / width << "): " << std::hex << pixels[first] << " for "
         << stored.pixels[first];
    return text.str();
}

} // namespace TS50::support
