/*
 * Looks a key up in the platform's string table, checking platform, table and entry in turn before
 * reading.
 */
#include "game/level/LevelTexts.h"

#include "core/system/TPlatform.h"
#include "core/system/TStringTable.h"

namespace TS50 {

str LevelText(const str& key) {
    TPlatform* platform = TPlatform::PeekInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table && table->HasString(key) ? table->GetString(key) : key;
}

} // namespace TS50
