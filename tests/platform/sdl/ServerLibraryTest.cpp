// The high-score stub library as the program loads it: it gets the player's password and the
// game's key, so like a plug-in module it is taken only from a program folder that nobody but its
// owner can change, and only when nobody else can change the file.
#include "core/online/THvHiscores.h"
#include "core/system/Settings.h"
#include "platform/sdl/EngineWiring.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace TS50 {
namespace {

namespace fs = std::filesystem;

TEST(ServerLibrary, TheStubLoadsOnlyWhereNobodyElseCanChangeIt) {
    support::TTestFolder folder("serverlibrary");
    folder.MountEngineFolders();
    support::TTraceLogCapture log(folder / "log");
    const fs::path program = folder / "program";
    const fs::path stub = program / "hvservlet_stub.so";
    fs::create_directories(program);
    fs::copy_file(TS_HISCORE_STUB, stub);
    SetSetting("programdir", (program.string() + "/").c_str());
    SetSetting("encryptionkey", "c3R1YktleQ==");
    WireEngineServices();
    struct Case {
        fs::perms folder;
        fs::perms file;
        bool loaded;
    } cases[] = {
        {fs::perms(0755), fs::perms(0755), true},  {fs::perms(0755), fs::perms(0775), false},
        {fs::perms(0755), fs::perms(0757), false}, {fs::perms(0777), fs::perms(0755), false},
        {fs::perms(0775), fs::perms(0755), false},
    };
    for (const Case& c : cases) {
        fs::permissions(program, c.folder);
        fs::permissions(stub, c.file);
        THvHiscores client(false);
        EXPECT_EQ(client.HasServerLibrary(), c.loaded)
            << std::oct << static_cast<int>(c.folder) << " " << static_cast<int>(c.file) << "\n"
            << log.Text();
    }
    fs::permissions(program, fs::perms(0755));
    EXPECT_EQ(log.Count("hvservlet_stub.so refused: "), 4u) << log.Text();
    EXPECT_EQ(log.Count("is writable by other users"), 4u) << log.Text();
    ClearSettings();
}

} // namespace
} // namespace TS50
