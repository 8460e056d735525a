/*
 * Checks which paths count as inside a program folder and that a library is opened only from
 * there. The test builds a small tree with a real file, links leading out and a sibling folder,
 * asks about the paths first and then tries to open some of them.
 */
#include "platform/posix/TDynamicLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace TS50;
namespace fs = std::filesystem;

TEST(DynamicLibrary, LoadsOnlyFromInsideTheProgramFolder) {
    const fs::path root = fs::path(TS_BINARY_DIR) / "test-home" / "dynamic-library";
    // Clears what an earlier run left, since creating a symlink throws when its name already
    // exists.
    fs::remove_all(root);
    fs::create_directories(root / "program" / "sub");
    fs::create_directories(root / "elsewhere");
    std::ofstream(root / "program" / "inside.so") << "not a library";
    std::ofstream(root / "elsewhere" / "outside.so") << "x";
    fs::create_symlink(root / "elsewhere" / "outside.so", root / "program" / "link.so");
    fs::create_directory_symlink(root / "elsewhere", root / "program" / "dirlink");

    const std::string program = (root / "program").string();
    EXPECT_TRUE(TDynamicLibrary::IsInsideFolder(program + "/inside.so", program));
    // Paths are compared once resolved: "sub/.." cancels out and the folder's trailing slash makes
    // no difference.
    EXPECT_TRUE(TDynamicLibrary::IsInsideFolder(program + "/sub/../inside.so", program + "/"));
    EXPECT_FALSE(TDynamicLibrary::IsInsideFolder(program + "/link.so", program));
    EXPECT_FALSE(TDynamicLibrary::IsInsideFolder(program + "/dirlink/outside.so", program));
    EXPECT_FALSE(TDynamicLibrary::IsInsideFolder(program + "/../elsewhere/outside.so", program));
    // A file that doesn't exist counts as not inside, even though its path lies in the folder.
    EXPECT_FALSE(TDynamicLibrary::IsInsideFolder(program + "/missing.so", program));
    // A sibling whose name starts like the folder is not inside it.
    fs::create_directories(root / "programx");
    std::ofstream(root / "programx" / "a.so") << "x";
    EXPECT_FALSE(TDynamicLibrary::IsInsideFolder((root / "programx" / "a.so").string(), program));

    TDynamicLibrary library;
    EXPECT_FALSE(library.OpenFromFolder(program, "../elsewhere/outside.so"));
    EXPECT_FALSE(library.OpenFromFolder(program, "link.so"));
    EXPECT_FALSE(library.OpenFromFolder(program, "inside.so")); // inside, but not a library
    EXPECT_FALSE(library.GetError().empty());
    EXPECT_FALSE(library.IsOpen());
    // With no library open, looking up a symbol gives null.
    EXPECT_EQ(library.GetSymbol("TestHook"), nullptr);

    // Only the ".dll" ending is exchanged for ".so"; the ".hvmod" name comes back unchanged.
    EXPECT_EQ(TDynamicLibrary::NativeName("hvHarness.dll"), "hvHarness.so");
    EXPECT_EQ(TDynamicLibrary::NativeName("module.hvmod"), "module.hvmod");
}
