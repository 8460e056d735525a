#pragma once

namespace TS50 {

class TAssetManager;

// The program's composition root: binds every slot of the engine's services
// (core/base/TEngineServices) to the real implementations: the POSIX file system, system report and
// thread priorities,
// the library collation, the window, asset, render and sound subsystems (the renderer on the OpenGL
// device, sound through OpenAL Soft), the rich-text overlay, the animated textures, the model
// subsystem, the online services over libcurl (plug-in modules held to the program folder's
// owner, the computer id from the first network adapter), the web-page host (no page can host the
// game here) and the movie player (never installed here). Called once by the program, first
// thing, before its settings are read.
void WireEngineServices();

// The kinds of asset a name loads as, by the extension of its file: pictures as textures,
// animation files as animated textures, sounds, and compiled scripts. The asset subsystem applies
// them to every asset manager it makes.
void RegisterAssetTypes(TAssetManager& assets);

} // namespace TS50
