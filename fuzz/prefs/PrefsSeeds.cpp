// Seeds for the preferences harness: files written by the preferences code itself.
#include "core/system/Settings.h"
#include "core/system/TPrefsDB.h"
#include "fuzz/support/FuzzEnvironment.h"

#include <filesystem>
#include <string>

using namespace TS50;

namespace {

void Keep(const std::string& folder, const char* name) {
    std::error_code error;
    std::filesystem::copy_file(FuzzEnvironment::ScratchFolder() + "/user/prefsdb.dat", folder + "/" + name,
                               std::filesystem::copy_options::overwrite_existing, error);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    FuzzEnvironment::Prepare();
    SetSetting("encryptionkey", "c2VjcmV0a2V5");
    {
        TPrefsDB db(true);
        db.SetInt("fullscreen", 1, TPrefsDB::kGlobals, true);
    }
    Keep(folder, "globals-only.dat");
    {
        TPrefsDB db(true);
        db.SetString("name", "ann", 0, false);
        db.SetString("name", "bob", 2, false);
        db.SetCurrentUser(2);
        db.SetInt("level", 7, TPrefsDB::kCurrentUser, true);
    }
    Keep(folder, "three-players.dat");
    return 0;
}
