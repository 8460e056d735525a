#pragma once

#include <SDL.h>

namespace TS50 {

// Whether a window manager looks after the window: true unless it lies on an X display where no
// window manager runs (a virtual X server, say). There nobody grants a request for full screen, and
// SDL waits a tenth of a second for an answer before it gives up.
bool HasWindowManager(SDL_Window* window);

} // namespace TS50
