#pragma once

#include "core/system/TPlatformData.h"

namespace TS50 {

// Starts the engine and its services, calls the game's init callback, runs the main loop until
// a quit arrives and shuts everything down in order. The command line is argv[1..]. Returns the
// exit code: the quit's code, 0 for a second instance that handed over to the first, -1 when
// "-wnd=" names no host window.
int RunEngine(int argc, const char* const* argv, const TGameCallbacks& callbacks, bool allowMultiple);

} // namespace TS50
