/*
 * Finds the window manager by the property it keeps on the X root window, reached through the Xlib
 * handles SDL hands out. Whatever keeps the question from being put (no window, no X11, a failed
 * query) answers true.
 */
#include "platform/sdl/WindowManagerPresence.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace TS50 {

bool HasWindowManager(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo checks this version before it fills the struct, so it is set first.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* display = info.info.x11.display;
    // A window manager that follows the desktop conventions names its check window on the root.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    // The lookup creates no atom: None means no client of this server has ever used the name.
    if (check == None) return false;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, info.info.x11.window, &attributes)) return true;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int result = XGetWindowProperty(display, attributes.root, check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &after, &data);
    const bool present = result == Success && type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return present;
#else
    (void)window;
    return true;
#endif
}

} // namespace TS50
