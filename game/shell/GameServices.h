#pragma once

namespace TS50 {

// The game's own services, started inside the initialise callback and stopped by the shutdown
// callback, in fixed orders: the settings object with the display mode and the cursor window,
// the window classes the descriptions create, then the game-wide singletons (cursor, screen flow
// at "mainmenu", resource-building listener, audio, asset library with the ungrouped rows of
// "assets.csv").
void StartGameServices();
void CreateGameSingletons();
// Releases them in order; the settings object, and with it the preferences database, goes last.
void StopGameServices();

} // namespace TS50
