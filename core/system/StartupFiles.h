#pragma once

namespace TS50 {

// What start-up does with files that depends on settings.

// The start-up file scan: the options file ("final.txt", or "tallyline.txt" when setting
// "tallyline" is true) from the current folder, the "assets" folder, then unless setting
// "activex" is "1" the user folder as "user:" and the common folder as "common:".
void RunStartupFileScan();

// The data folder of a game, created when missing, with a trailing "/":
//   per user: <data home>/<publisher>/<game>/
//   common:   <data home>/<publisher>/common/<game>/
// where the data home is the file system's (TFileSystem::DataHome) and the publisher is setting
// "publisher" ("Halvery" when the setting is absent, no folder when it is empty). Returns -1 when
// the name or the buffer is null or no data home is known, the needed length when it does not fit,
// else 0.
int GetAppDataFolder(bool common, const char* gameFolder, char* buffer, int size);

} // namespace TS50
