/*
 * Turns the current player's volume into a one-row spreadsheet file and has the string table read
 * it back. The export computes the volume, formats the row, writes it in one piece and hands the
 * file to the table only once it is closed.
 */
#include "game/shell/FlashVolumeFile.h"

#include "core/files/FileFunctions.h"
#include "core/system/TGameState.h"
#include "core/system/TPlatform.h"
#include "core/system/TPrefsDB.h"
#include "core/system/TStringTable.h"
#include "game/shell/TSettings.h"

namespace TS50 {

namespace {
const char* const kFileName = "user:flashvolume.xml";
} // namespace

str FlashVolumeRow(int volume) {
    return str::Printf("<Row>\n"
                       "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">FLASH_mvolume</Data></Cell>\n"
                       "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">%d</Data></Cell>\n"
                       "</Row>",
                       volume);
}

int FlashVolumeOf(TPrefsDB& prefs) {
    TGameState* state = TGameState::GetInstance();
    if (state && state->QueryMuteGame()) return 0;
    // Integer division drops the remainder: a level of 755 gives 75, and 1 to 9 give 0.
    return prefs.GetInt("soundlevel", TSettings::kDefaultVolume, prefs.GetCurrentUser()) / 10;
}

bool ExportFlashVolumeFile(TPrefsDB& prefs) {
    const str row = FlashVolumeRow(FlashVolumeOf(prefs));
    TFile* file = FileOpen(kFileName, 1);
    if (!file) return false;
    const uint32_t length = static_cast<uint32_t>(row.ByteLength());
    // A short write counts as failure, yet the file is closed before either return.
    const bool written = FileWrite(file, row.CStr(), length) == length;
    FileClose(file);
    if (!written) return false;
    TPlatform* platform = TPlatform::PeekInstance();
    if (TStringTable* table = platform ? platform->GetStringTable() : nullptr) table->LoadFile(kFileName);
    return true;
}

} // namespace TS50
