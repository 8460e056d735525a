// The start-up's plug-in scan with the program's own online services: real modules built by the
// tests, copied into a made-up program folder, are loaded by their absolute paths and registered;
// "tallyline.hvmod", modules lacking an entry point, files that are no modules, and any module of a
// folder other users can change are refused and logged.
#include "platform/sdl/PluginScan.h"
#include "core/online/TOnlineLink.h"
#include "core/system/TGameState.h"
#include "platform/curl/TFakeHttpTransport.h"
#include "platform/posix/PluginLibrary.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace TS50 {
namespace {

namespace fs = std::filesystem;

TEST(PluginScan, OnlyWholeModulesOfAFolderNobodyElseCanChangeAreLoaded) {
    support::TTestFolder folder("pluginscan", support::TFolderHome::SharedTemporary);
    folder.MountEngineFolders();
    support::TTraceLogCapture log(folder / "log");
    const fs::path program = folder / "program";
    fs::create_directories(program);
    fs::permissions(program, fs::perms(0755));
    fs::copy_file(TS_MODULE_WHOLE, program / "good.hvmod");
    fs::copy_file(TS_MODULE_WHOLE, program / "tallyline.hvmod");
    fs::copy_file(TS_MODULE_WHOLE, program / "good.hvmod.old");
    fs::copy_file(TS_MODULE_NODESTROY, program / "nodestroy.hvmod");
    fs::copy_file(TS_MODULE_NOHANDLER, program / "nohandler.hvmod");
    std::ofstream(program / "text.hvmod") << "not a library";

    TFakeHttpTransport http;
    TOnlineLink online(http, &OpenLibraryModule);
    online.SetPluginOpener([](const str& in, const str& file) { return OpenPluginModule(in, file); });
    {
        TGameState state;
        EXPECT_EQ(LoadPluginModules(program.c_str(), online, state), 1);
        EXPECT_EQ(state.GetHandlerCount(), 1u);
        state.SetState("level", "2");
        EXPECT_STREQ(state.GetState("level").CStr(), "2+module");
    }
    const std::string good = fs::canonical(program / "good.hvmod").string();
    EXPECT_EQ(log.Count("Plug-in module " + good + " loaded."), 1u) << log.Text();
    EXPECT_EQ(log.Count("tallyline.hvmod is not a module; not loaded."), 1u) << log.Text();
    EXPECT_EQ(log.Count("nodestroy.hvmod not loaded: it has no \"DestroyHandler\""), 1u) << log.Text();
    EXPECT_EQ(log.Count("nohandler.hvmod not loaded: \"CreateHandler\" made no handler"), 1u) << log.Text();
    EXPECT_EQ(log.Count("text.hvmod not loaded: the library does not load"), 1u) << log.Text();
    EXPECT_EQ(log.Count("good.hvmod.old"), 0u) << log.Text();

    // A program folder anyone may write to loads nothing.
    fs::permissions(program, fs::perms(0777));
    TGameState state;
    EXPECT_EQ(LoadPluginModules(program.c_str(), online, state), 0);
    EXPECT_EQ(log.Count("is writable by other users"), 4u) << log.Text();
    fs::permissions(program, fs::perms(0755));
}

} // namespace
} // namespace TS50
