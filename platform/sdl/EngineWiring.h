#pragma once

namespace TS50 {

// The program's composition root: binds every slot of the engine's services
// (core/base/TEngineServices) to the real implementations: the POSIX file system and system report,
// the library collation, the window, asset, render and sound subsystems (the renderer on the OpenGL
// device, sound through OpenAL Soft), the rich-text overlay and the animated textures. The slots of
// subsystems still to come stay empty: online, host, movie and model. Called once by the program,
// first thing, before its settings are read.
void WireEngineServices();

} // namespace TS50
