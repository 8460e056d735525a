// The file layer's Linux services: access checks, read-only mappings, the desktop folder and the
// program's own path.

#include "core/files/FilePaths.h"
#include "platform/posix/TPosixFileSystem.h"
#include "tests/core/files/FixtureTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace TS50 {
namespace {

namespace fs = std::filesystem;
using TTempFolder = support::TTestFolder;
using testing::WriteBytes;

TEST(PosixFileSystemTest, AccessAndMapping) {
    TTempFolder folder;
    TPosixFileSystem system;
    WriteBytes(folder.Path() / "data.bin", "mapped bytes");
    WriteBytes(folder.Path() / "empty.bin", "");

    // The modes are those of POSIX access: 0 asks whether the file exists, 4 for reading, and 6
    // for reading and writing (4 + 2).
    EXPECT_TRUE(system.Access(folder / "data.bin", 0));
    EXPECT_TRUE(system.Access(folder / "data.bin", 6));
    EXPECT_FALSE(system.Access(folder / "missing.bin", 0));
    fs::permissions(folder.Path() / "data.bin", fs::perms::owner_read);
    if (geteuid() != 0) EXPECT_FALSE(system.Access(folder / "data.bin", 6)); // root may write anything
    EXPECT_TRUE(system.Access(folder / "data.bin", 4));

    uint64_t size = 0;
    const uint8_t* view = system.MapFile(folder / "data.bin", size);
    ASSERT_NE(view, nullptr);
    // The mapping has no terminating zero, so the string is built from the returned size.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(view), size), "mapped bytes");
    system.UnmapFile(view, size);
    // An empty file gives null just like a missing one, since POSIX cannot map zero bytes. Null
    // alone therefore does not tell a caller that the file is absent.
    EXPECT_EQ(system.MapFile(folder / "empty.bin", size), nullptr);
    EXPECT_EQ(system.MapFile(folder / "missing.bin", size), nullptr);
    EXPECT_EQ(system.MapFile(folder.Path().string(), size), nullptr); // a folder
}

TEST(PosixFileSystemTest, ProgramPath) {
    TPosixFileSystem system;
    std::string path = system.ExecutablePath();
    // Tied to the name of the test binary; renaming that build target means changing this text
    // too.
    EXPECT_EQ(fs::path(path).filename().string(), "test_platform_posix");
}

TEST(PosixFileSystemTest, DesktopFolderFollowsTheUserDirectories) {
    TTempFolder home;
    WriteBytes(home.Path() / ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/My Desk\"\n");
    std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
    // Copied because changing the environment may invalidate what getenv returned. Afterwards the
    // pointer serves only to tell whether the variable was set.
    std::string savedConfigValue = savedConfig ? savedConfig : "";
    setenv("HOME", home.Path().c_str(), 1);
    // This variable would take precedence over $HOME/.config and lead the lookup away from the
    // file written above.
    unsetenv("XDG_CONFIG_HOME");

    // The user directories are resolved by the xdg-user-dir tool. On a machine without it the
    // plain Desktop folder is expected, although the file names My Desk.
    bool haveTool = false;
    for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"})
        haveTool = haveTool || fs::exists(fs::path(dir) / "xdg-user-dir");
    TPosixFileSystem::BindDefault();
    char buffer[512];
    ASSERT_EQ(GetDesktopFolder(buffer, sizeof buffer), 0);
    const std::string expected = home / (haveTool ? "My Desk/" : "Desktop/");
    EXPECT_EQ(std::string(buffer), expected);
    // A buffer that is too small yields the length needed, with one byte more for the terminating
    // zero, instead of 0 for success.
    EXPECT_EQ(GetDesktopFolder(buffer, 2), int(expected.size()) + 1); // the size it needs

    setenv("HOME", savedHome.c_str(), 1);
    if (savedConfig) setenv("XDG_CONFIG_HOME", savedConfigValue.c_str(), 1);
}

} // namespace
} // namespace TS50
