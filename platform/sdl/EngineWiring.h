#pragma once

namespace TS50 {

// Fills the engine's service hooks with the real subsystems: the window manager and its script,
// the asset manager, the renderer with an OpenGL device, the root screen, the text drawer, and the
// sound manager with its OpenAL output.
// Called once by the program before RunEngine.
void WireEngineServices();

} // namespace TS50
