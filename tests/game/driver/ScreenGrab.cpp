/*
 * Copies the X display's root window into opaque 0xAARRGGBB pixels and writes them as a PNG,
 * answering true only when the image was fetched and the file written. Channel works from the
 * image's own colour masks, so no fixed pixel layout is assumed.
 */
#include "tests/game/driver/ScreenGrab.h"

#include "tests/support/FramePng.h"

// Xlib's names (None, Status, Bool...) stay in this file.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
// The 8-bit channel a mask selects from a pixel.
uint32_t Channel(unsigned long pixel, unsigned long mask) {
    // With no bit set in the mask, the loop below would never find where to stop.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long top = mask >> shift;
    // Stretches the channel to 0..255: mask 0xF800 gives shift 11 and top 31, so 31 becomes 255
    // and 16 becomes 131.
    return static_cast<uint32_t>(value * 255 / top);
}
} // namespace

bool GrabScreen(const std::string& path) {
    // Null takes the display's name from the DISPLAY environment variable.
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    bool written = false;
    if (image) {
        TS50::support::FramePng frame;
        frame.width = attributes.width;
        frame.height = attributes.height;
        frame.pixels.reserve(static_cast<size_t>(frame.width) * frame.height);
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                frame.pixels.push_back(0xFF000000u | Channel(pixel, image->red_mask) << 16 |
                                       Channel(pixel, image->green_mask) << 8 |
                                       Channel(pixel, image->blue_mask));
            }
        XDestroyImage(image);
        written = frame.Write(path);
    }
    XCloseDisplay(display);
    return written;
}
