// Plug-in modules: a module built by the tests (module/TestModule.cpp) loaded by its absolute path,
// receiving every change, read and question of the game-state table; the modules that must be
// refused; and the program folder's owner rule of the platform's plug-in opener.
#include "core/base/TEngineServices.h"
#include "core/online/TDllGameState.h"
#include "core/online/THttpTransport.h"
#include "core/online/TOnlineLink.h"
#include "core/system/TGameState.h"
#include "platform/curl/TFakeHttpTransport.h"
#include "platform/posix/PluginLibrary.h"
#include "tests/support/TFakeSubsystems.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace TS50 {
namespace {

namespace fs = std::filesystem;

// Remembers what reached it and marks every value it passes on.
class SecondHandler : public TGameStateHandler {
public:
    // Keeps a reference, not a copy, so the vector passed in must outlive the handler and the
    // table that owns it.
    explicit SecondHandler(std::vector<std::string>& seen) : m_seen(seen) {}
    // Returning false passes the change on, so this handler records it without consuming it.
    bool OnStateSet(const str& key, const str& value) override {
        m_seen.push_back(std::string(key.CStr()) + "=" + value.CStr());
        return false;
    }
    // The suffix shows in the result whether this filter ran and after which others: "3+module"
    // becomes "3+module+second".
    str FilterState(const str&, const str& value) override { return value + "+second"; }

private:
    std::vector<std::string>& m_seen;
};

// Only the variable's presence counts, not its value. The environment belongs to the whole
// process, so marks set by the loaded module can be read here.
bool Flag(const char* name) {
    return std::getenv(name) != nullptr;
}

class PluginModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.MountEngineFolders();
        // The marks would otherwise carry over from an earlier test in the same process and make
        // its module's creation or destruction look like this one's.
        unsetenv("TS_TEST_MODULE_CREATED");
        unsetenv("TS_TEST_MODULE_DESTROYED");
    }

    static std::unique_ptr<TDllGameState> Module() {
        return std::make_unique<TDllGameState>(&OpenLibraryModule);
    }

    // A copy of a module in a folder of the test's own, under the given name.
    fs::path Install(const char* built, const std::string& name) {
        const fs::path program = folder / "program";
        fs::create_directories(program);
        // Set outright because the mode of a new folder depends on the process's umask: with 002
        // it would be 0775, which the ownership test below expects to be refused.
        fs::permissions(program, fs::perms(0755));
        fs::copy_file(built, program / name, fs::copy_options::overwrite_existing);
        return program / name;
    }

    // Declared before the log, whose path is built from it; members are constructed in this order.
    support::TTestFolder folder{"plugins", support::TFolderHome::SharedTemporary};
    support::TTraceLogCapture log{folder / "log"};
};

TEST_F(PluginModuleTest, ALoadedModuleGetsEveryChangeReadAndQuestionInTableOrder) {
    support::TFakeSubsystems fakes;
    std::vector<bool> mutes;
    fakes.sound.setMuted = [&](bool muted) { mutes.push_back(muted); };
    TEngineServices::Get().sound.Bind(&fakes.sound);

    // Declared outside the block below so that it outlives the table, whose second handler writes
    // into it.
    std::vector<std::string> seen;
    {
        TGameState table;
        auto module = Module();
        ASSERT_TRUE(module->LoadModule(TS_MODULE_WHOLE)) << module->GetError().CStr();
        EXPECT_TRUE(Flag("TS_TEST_MODULE_CREATED"));
        // The table takes ownership in the next statement and leaves the unique_ptr empty. This
        // plain pointer is valid only while the table lives.
        TDllGameState* plugin = module.get();
        // The order of adding is the order of asking: the module comes first, so it can consume a
        // change before the second handler sees it.
        table.AddHandler(std::move(module));
        table.AddHandler(std::make_unique<SecondHandler>(seen));

        table.SetState("level", "3");
        // Consumed by the module: neither the next handler nor the table's own mute see these.
        table.SetState("swallow", "x");
        table.SetState("mute", "1");
        // Each filter gets the one before's result.
        EXPECT_STREQ(table.GetState("level").CStr(), "3+module+second");
        // The same kinds of question are answered with false before "answer" is set and with true
        // after it.
        EXPECT_FALSE(table.QueryRestartMode());
        table.SetState("answer", "1");
        EXPECT_TRUE(table.QueryJumpToMenu());
        EXPECT_TRUE(table.QueryMuteGame());
        // Asked of the module directly rather than through the table; it still appears as "pause;"
        // in the trace below.
        EXPECT_TRUE(plugin->QueryPauseGame());

        EXPECT_EQ(seen, (std::vector<std::string>{"level=3", "answer=1"}));
        EXPECT_TRUE(mutes.empty());
        // The module answers a read of "calls" with its own trace, and the second handler then
        // adds its suffix. This read is not part of the trace, and "filter level=3" shows the
        // value as it arrived, before any mark.
        EXPECT_STREQ(table.GetState("calls").CStr(),
                     "set level=3;set swallow=x;set mute=1;filter level=3;restart;"
                     "set answer=1;menu;mute;pause;+second");
        // The table is still in scope here, so a mark at this point would mean the object was
        // destroyed too early.
        EXPECT_FALSE(Flag("TS_TEST_MODULE_DESTROYED"));
    }
    // The table's end destroys the module's object through "DestroyHandler" (never its OnShutdown).
    EXPECT_TRUE(Flag("TS_TEST_MODULE_DESTROYED"));
}

TEST_F(PluginModuleTest, ModulesThatCannotServeAreRefusedAndNeverAsked) {
    const fs::path text = folder / "program" / "notes.hvmod";
    fs::create_directories(text.parent_path());
    std::ofstream(text) << "not a library";
    const struct {
        const char* what;
        std::string path;
        const char* reason;
        bool created;
    } cases[] = {
        {"no DestroyHandler", TS_MODULE_NODESTROY, "DestroyHandler", false},
        {"no handler made", TS_MODULE_NOHANDLER, "made no handler", true},
        {"not a library", text.string(), "does not load", false},
        {"missing file", (folder / "program" / "gone.hvmod").string(), "not a file", false},
        {"a pack or memory name", "assets/x.hvmod", "not a file", false},
    };
    for (const auto& c : cases) {
        // Cleared for each case: the "no handler made" module does set the mark, and the cases
        // after it expect none.
        unsetenv("TS_TEST_MODULE_CREATED");
        auto module = Module();
        EXPECT_FALSE(module->LoadModule(str(c.path.c_str()))) << c.what;
        EXPECT_NE(std::string(module->GetError().CStr()).find(c.reason), std::string::npos)
            << c.what << ": " << module->GetError().CStr();
        // "CreateHandler" runs only when both entries are there.
        EXPECT_EQ(Flag("TS_TEST_MODULE_CREATED"), c.created) << c.what;
        // A refused module passes everything on.
        EXPECT_FALSE(module->OnStateSet("k", "v"));
        // The value comes back without the "+module" mark a working module adds.
        EXPECT_STREQ(module->FilterState("k", "v").CStr(), "v");
        EXPECT_FALSE(module->QueryMuteGame());
    }
}

TEST_F(PluginModuleTest, TheOnlineLinkLogsEveryLoadAndRefusal) {
    TFakeHttpTransport http;
    TOnlineLink online(http, &OpenLibraryModule);
    // A load yields a non-null result and a refusal yields null; the log lines checked below tell
    // the reason.
    EXPECT_NE(online.LoadPlugin(TS_MODULE_WHOLE), nullptr);
    EXPECT_EQ(online.LoadPlugin(TS_MODULE_NODESTROY), nullptr);
    EXPECT_EQ(log.Count(std::string("Plug-in module ") + TS_MODULE_WHOLE + " loaded."), 1u) << log.Text();
    EXPECT_EQ(log.Count(std::string("Plug-in module ") + TS_MODULE_NODESTROY +
                        " not loaded: it has no \"DestroyHandler\""),
              1u)
        << log.Text();
}

TEST_F(PluginModuleTest, ModulesLoadOnlyWhereNoOtherUserCanChangeThem) {
    TFakeHttpTransport http;
    TOnlineLink online(http, &OpenLibraryModule);
    // Replaces the opener given to the constructor with the one that checks permissions; it
    // receives the folder and the file name separately.
    online.SetPluginOpener([](const str& folder, const str& file) { return OpenPluginModule(folder, file); });
    const fs::path module = Install(TS_MODULE_WHOLE, "a.hvmod");
    // Fixes the starting mode whatever the built file had. The load that follows must succeed, so
    // that each later refusal can only come from the mode changed in its case.
    fs::permissions(module, fs::perms(0644));
    EXPECT_NE(online.LoadPlugin(str(module.c_str())), nullptr);

    // Each case opens up one path only. 0777 and 0666 let group and others write, while 0775 adds
    // the group alone, which is already enough for a refusal. The folder above "program" is the
    // test's own folder.
    const struct {
        const char* what;
        fs::path path;
        fs::perms mode;
    } writable[] = {
        {"the folder", module.parent_path(), fs::perms(0777)},
        {"a folder above it", module.parent_path().parent_path(), fs::perms(0777)},
        {"the folder, by its group", module.parent_path(), fs::perms(0775)},
        {"the module", module, fs::perms(0666)},
    };
    // The earlier mode is put back after each attempt, so that no case is refused because of the
    // one before it.
    for (const auto& w : writable) {
        const fs::perms before = fs::status(w.path).permissions();
        fs::permissions(w.path, w.mode);
        EXPECT_EQ(online.LoadPlugin(str(module.c_str())), nullptr) << w.what;
        fs::permissions(w.path, before);
    }
    // One line for each of the four cases, so none was refused for a different reason.
    EXPECT_EQ(log.Count("is writable by other users"), 4u) << log.Text();
    // With every mode restored the same path loads again: a refusal is not remembered, and the
    // permissions are looked at anew on each load.
    EXPECT_NE(online.LoadPlugin(str(module.c_str())), nullptr);
}

} // namespace
} // namespace TS50
