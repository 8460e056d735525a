#pragma once

namespace TS50 {

class TAssetManager;

// Fills the engine's service hooks with the real subsystems: the window manager and its script,
// the asset manager, the renderer with an OpenGL device, the root screen, the text drawer, and the
// sound manager with its OpenAL output.
// Called once by the program before RunEngine.
void WireEngineServices();

// The kinds of asset a name loads as, by the extension of its file: pictures as textures,
// animation files as animated textures, sounds, and compiled scripts.
void RegisterAssetTypes(TAssetManager& assets);

} // namespace TS50
