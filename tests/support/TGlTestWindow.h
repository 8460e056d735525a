#pragma once

struct SDL_Window;

namespace TS50::support {

// A hidden window with a current OpenGL 3.3 core context (24-bit depth and 8-bit stencil unless told
// otherwise), for tests that draw on the real device; headless, SDL's offscreen driver serves it. It is made
// once per process and stays until the process ends: closing it unloads the GL driver, whose own allocations
// would then show up as leaks of an unknown module instead of being matched by the suppressions.
class TGlTestWindow {
public:
    // The window, made of the given size (and with depth or not) on the first call; null, with a
    // test failure, when SDL cannot make it or its context.
    static SDL_Window* Open(const char* title, int width, int height, bool depth = true);
};

} // namespace TS50::support
