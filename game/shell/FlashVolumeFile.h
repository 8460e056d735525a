#pragma once

#include "core/base/str.h"

namespace TS50 {

class TPrefsDB;

// The movie volume file "user:flashvolume.xml": one row of the string tables' spreadsheet form that
// gives the label "FLASH_mvolume" the volume movies play at, from 0 to 100.

// The file's four lines for a volume.
str FlashVolumeRow(int volume);
// 0 while the game is muted, else the current player's "soundlevel" (0 to 1000) / 10.
int FlashVolumeOf(TPrefsDB& prefs);
// Writes the file for the current volume, replacing it, and loads it into the string table.
// False when the file cannot be written.
bool ExportFlashVolumeFile(TPrefsDB& prefs);

} // namespace TS50
