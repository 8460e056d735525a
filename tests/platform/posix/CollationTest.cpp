/*
 * Puts a made-up hvlocale.so into a scratch program folder, looks it up and installs it, then
 * compares strings to see whether the library or the built-in byte order decided. A test copies or
 * links the library before it searches, because the lookup goes by what lies in the folder at that
 * moment.
 */
#include "core/base/str.h"
#include "core/system/TDllCollateHandler.h"
#include "platform/posix/LibraryCollation.h"
#include "tests/support/TTestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace TS50 {
namespace {

namespace fs = std::filesystem;

// A made-up program folder per test, below the test's private data folder.
class CollationTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(folder / "assets"); }
    // The finder outlives the test, so it is cleared here; a later test would otherwise still
    // compare through this folder's library.
    void TearDown() override { SetCollateFinder(nullptr); }

    void Place(const char* library, const fs::path& where) {
        fs::copy_file(library, where / "hvlocale.so", fs::copy_options::overwrite_existing);
    }

    support::TTestFolder scratch{"collate"};
    const fs::path folder = scratch.Path();
};

TEST_F(CollationTest, TheLibraryInTheProgramFolderDecidesEveryComparison) {
    Place(TS_COLLATE_LIB, folder);
    auto handler = FindLibraryCollation(folder.c_str());
    ASSERT_TRUE(handler);
    // Byte order puts apple before banana, so a positive result can only come from the library's
    // negated strcmp.
    EXPECT_GT(handler->Compare("apple", "banana"), 0);

    InstallLibraryCollation(folder.string());
    // The stand-in sorts backwards, whether case is ignored or not.
    EXPECT_GT(str("apple").Compare("banana"), 0);
    EXPECT_GT(str("apple").Compare("banana", str::kIgnoreCase), 0);
}

TEST_F(CollationTest, TheAssetsFolderIsTriedSecond) {
    Place(TS_COLLATE_LIB, folder / "assets");
    auto handler = FindLibraryCollation(folder.c_str());
    ASSERT_TRUE(handler);
    EXPECT_LT(handler->Compare("b", "a"), 0);
}

TEST_F(CollationTest, WithoutAUsableLibraryTheStringComparesBytes) {
    struct Case {
        const char* name;
        const char* library; // null: no library at all
    };
    const Case cases[] = {{"missing", nullptr}, {"without export", TS_COLLATE_NOEXPORT_LIB}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // fs::remove returns false instead of throwing when the file is absent, so the case
        // without a library needs no branch.
        fs::remove(folder / "hvlocale.so");
        if (c.library) Place(c.library, folder);
        EXPECT_FALSE(FindLibraryCollation(folder.c_str()));

        InstallLibraryCollation(folder.string());
        // Without case, a sorts before b. With case the same pair turns round, since 'a' (0x61) is
        // greater than 'B' (0x42).
        EXPECT_LT(str("apple").Compare("Banana", str::kIgnoreCase), 0);
        EXPECT_GT(str("apple").Compare("Banana"), 0);
    }
}

TEST_F(CollationTest, ALibraryOutsideTheProgramFolderIsNotLoaded) {
    // A link inside the folder that leads elsewhere must not be followed.
    fs::create_symlink(TS_COLLATE_LIB, folder / "hvlocale.so");
    EXPECT_FALSE(FindLibraryCollation(folder.c_str()));
}

} // namespace
} // namespace TS50
