// The checks a library handed secrets goes through before it loads: nobody but this user or the
// system may be able to change it or any folder on its way from the root (a shared folder with the
// sticky bit aside), and a link may not lead out of its folder. Every refusal is logged with the
// file or folder that failed.
#include "platform/posix/PluginLibrary.h"
#include "core/base/TTraceLog.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace TS50 {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLibrary = "hvservlet_stub.so";

// The whole path counts: the made-up folders lie below /tmp (shared, with the sticky bit), not below
// the build tree, whose folders are not the test's to vouch for.
fs::path MakeFolderBelowTmp() {
    char name[] = "/tmp/ts-library-path-XXXXXX";
    return mkdtemp(name) ? fs::canonical(name) : fs::path();
}

class PluginLibraryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(base.empty()); }
    ~PluginLibraryTest() override {
        std::error_code ignored;
        fs::remove_all(base, ignored);
    }

    const fs::path base = MakeFolderBelowTmp();
    support::TTraceLogCapture log{base / "log"};
};

TEST_F(PluginLibraryTest, EveryFolderOnTheWayAndTheFileMustBeUnchangeableByOthers) {
    // Each case: <case>/outer/program/hvservlet_stub.so, with these modes of outer and the file; the library
    // is a link to <case>/elsewhere/hvservlet_stub.so when `link` is set. `refusal` is what the log names
    // after "refused: ", the case's folder written as "@"; none when the library loads.
    const struct Case {
        const char* what;
        fs::perms outer;
        fs::perms file;
        bool link;
        const char* refusal;
    } cases[] = {
        {"good", fs::perms(0755), fs::perms(0755), false, nullptr},
        {"open-parent", fs::perms(0777), fs::perms(0755), false, "@/outer is writable by other users"},
        {"group-parent", fs::perms(0775), fs::perms(0755), false, "@/outer is writable by other users"},
        {"shared-parent", fs::perms(01777), fs::perms(0755), false, nullptr},
        {"link-outside", fs::perms(0755), fs::perms(0755), true,
         "@/outer/program/hvservlet_stub.so is a link that leads outside @/outer/program/"},
        {"open-file", fs::perms(0755), fs::perms(0757), false,
         "@/outer/program/hvservlet_stub.so is writable by other users"},
    };
    for (const Case& c : cases) {
        const fs::path root = base / c.what;
        const fs::path program = root / "outer" / "program";
        fs::create_directories(program);
        fs::create_directories(root / "elsewhere");
        const fs::path file = c.link ? root / "elsewhere" / kLibrary : program / kLibrary;
        fs::copy_file(TS_COLLATE_LIB, file);
        if (c.link) fs::create_symlink(file, program / kLibrary);
        // Whatever the umask made of them, the folders the case does not name are 0755.
        for (const fs::path& folder : {root, root / "elsewhere", program})
            fs::permissions(folder, fs::perms(0755));
        fs::permissions(file, c.file);
        fs::permissions(root / "outer", c.outer);

        const size_t before = log.Count(" refused: ");
        auto module = OpenProtectedLibrary((program.string() + "/").c_str(), kLibrary);
        if (!c.refusal) {
            ASSERT_NE(module, nullptr) << c.what << "\n" << log.Text();
            EXPECT_NE(module->GetSymbol("hvCollate"), nullptr) << c.what;
            EXPECT_EQ(log.Count(" refused: "), before) << c.what << "\n" << log.Text();
            continue;
        }
        EXPECT_EQ(module, nullptr) << c.what;
        std::string line = std::string("Library ") + kLibrary + " refused: " + c.refusal;
        for (size_t at; (at = line.find('@')) != std::string::npos;)
            line.replace(at, 1, root.string());
        EXPECT_EQ(log.Count(line), 1u) << c.what << ": " << line << "\n" << log.Text();
        EXPECT_EQ(log.Count(" refused: "), before + 1) << c.what << "\n" << log.Text();
    }
}

// A library that is not there is no refusal. One refused before the log has a folder (the test hook
// is opened before it has one) is written once it has.
TEST_F(PluginLibraryTest, AMissingLibraryIsSilentAndAnEarlyRefusalWaitsForTheLog) {
    const fs::path program = base / "program";
    fs::create_directories(program);
    fs::permissions(program, fs::perms(0777));
    EXPECT_EQ(OpenProtectedLibrary((program.string() + "/").c_str(), kLibrary), nullptr);
    EXPECT_EQ(OpenProtectedLibrary("", kLibrary), nullptr);
    EXPECT_EQ(log.Count(" refused"), 0u) << log.Text();

    fs::copy_file(TS_COLLATE_LIB, program / kLibrary);
    SetLogFolder(nullptr);
    EXPECT_EQ(OpenProtectedLibrary(program.c_str(), kLibrary), nullptr);
    SetLogFolder((base / "log").c_str());
    EXPECT_EQ(log.Count(" refused"), 0u) << log.Text();
    LogHeldLibraryRefusals();
    LogHeldLibraryRefusals();
    const std::string line =
        std::string("Library ") + kLibrary + " refused: " + program.string() + " is writable by other users";
    EXPECT_EQ(log.Count(line), 1u) << log.Text();
    fs::permissions(program, fs::perms(0755));
}

} // namespace
} // namespace TS50
