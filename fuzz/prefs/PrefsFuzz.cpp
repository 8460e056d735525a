// The preferences file ("user:prefsdb.dat") as found on disk: opening it, reading the globals and
// every player's values, and one write to the current player (never saved: commits are off). Once
// opened, the file in its place passes its check: a damaged one was replaced.
#include "core/system/Settings.h"
#include "core/system/TPrefsDB.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace TS50;

namespace {

bool PassesCheck(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_stmt* check = nullptr;
    bool sound = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW)
        sound = std::string(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    sqlite3_finalize(check);
    sqlite3_close_v2(db);
    return sound;
}

} // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    SetSetting("encryptionkey", "c2VjcmV0a2V5");
    const std::string user = FuzzEnvironment::ScratchFolder() + "/user";
    std::error_code error;
    std::filesystem::remove_all(user, error);
    std::filesystem::create_directories(user, error);
    if (std::FILE* out = std::fopen((user + "/prefsdb.dat").c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    TPrefsDB db(false);
    if (!PassesCheck(user + "/prefsdb.dat")) __builtin_trap();
    const int current = db.GetCurrentUser();
    if (current >= TPrefsDB::kMaxPlayers) __builtin_trap();
    (void)db.GetString("fullscreen", "0", TPrefsDB::kGlobals);
    for (int player = 0; player < db.GetNumUsers() && player < 8; ++player) {
        (void)db.GetString("name", "", player);
        (void)db.GetInt("level", 0, player);
    }
    db.SetString("level", "3", TPrefsDB::kCurrentUser, false);
    (void)db.GetString("level", "", TPrefsDB::kCurrentUser);
    return 0;
}
