// Engine paths over a fixture tree: the start-up scan, prefixes, exclusions, packs and walks.

#include "core/files/FileFunctions.h"
#include "core/files/FilePaths.h"
#include "core/files/TFile.h"
#include "core/files/TFileMapHandler.h"
#include "core/system/Settings.h"
#include "core/system/StartupFiles.h"
#include "platform/posix/TPosixFileSystem.h"
#include "tests/core/files/FixtureTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace TS50 {
namespace {

namespace fs = std::filesystem;
using testing::BuildPack;
using testing::ReadBytes;
using TTempFolder = support::TTestFolder;
using testing::WriteBytes;

// Reads a whole file through the file layer; "<none>" when it does not open.
std::string ReadAll(const str& path) {
    TFile file;
    // The marker keeps a file that does not open apart from one that opens empty.
    if (!file.Open(path, kFileRead)) return "<none>";
    std::string bytes(file.GetLength(), '\0');
    // Shrinks the text to the count really read, so a short read shows up as a mismatch and not as
    // trailing zero bytes.
    bytes.resize(file.Read(bytes.data(), uint32_t(bytes.size())));
    return bytes;
}

// Gives each test an empty working folder and a clean file layer. The index, exclusions, settings
// and folder roots outlive a single test, so SetUp clears them before the test fills them again.
// No scan runs here: a test calls RunStartupFileScan itself once its files are in place.
class FileIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        TPosixFileSystem::BindDefault();
        m_previous = fs::current_path();
        // Asset paths such as "assets/..." are relative, so the working folder decides which tree
        // is scanned.
        fs::current_path(m_root.Path());
        ClearFileIndex();
        ClearExclusions();
        ClearSettings();
        m_user = m_root / "data/user";
        m_common = m_root / "data/common";
        fs::create_directories(m_user);
        fs::create_directories(m_common);
        // The user and common folders exist by now, but "desk" is only named; the desktop checks
        // depend on it being absent at first.
        SetFolderRoots(m_user.c_str(), m_common.c_str(), (m_root / "desk/").c_str());
    }

    void TearDown() override {
        // Leaves the test folder before the member m_root is destroyed.
        fs::current_path(m_previous);
        ClearFileIndex();
        ClearExclusions();
        SetFolderRoots(str(), str(), str());
    }

    // Assets with mixed-case names, two packs, version-control folders, an options file, and
    // files in the user and common folders.
    void BuildTree() {
        const fs::path root = m_root.Path();
        // On a case-sensitive disk "Images" and "images" are two folders, yet their files share
        // one lower-case key space in the index. The first pack holds the same key as this file,
        // which sets up the contest between loose and packed.
        WriteBytes(root / "assets/Images/UI/Button.PNG", "loose button");
        WriteBytes(root / "assets/images/debug/grid.png", "grid");
        WriteBytes(root / "assets/scripts/a.lua", "a");
        WriteBytes(root / "assets/scripts/b.lua", "b");
        WriteBytes(root / "assets/scripts/sub/c.lua", "c");
        WriteBytes(root / "assets/scripts2.lua", "top");
        WriteBytes(root / "assets/.svn/entries", "svn");
        WriteBytes(root / "assets/images/.CVS/old.png", "cvs");
        WriteBytes(root / "assets/Packed.hvp", BuildPack({{"images/ui/button.png", "packed button"},
                                                          {"Sounds/Click.OGG", "first click"},
                                                          {"fonts/only-in-pack.mvec", "font"}}));
        // Sorts after "Packed.hvp" and repeats its click sound under another case, so the order of
        // mounting decides which bytes are found.
        WriteBytes(root / "assets/zlater.hvp", BuildPack({{"sounds/click.ogg", "later click"}}));
        // Entries are separated by a mix of LF, CR LF, tab and space on purpose. "-*" drops the
        // exclusions listed before it, so scripts/a.lua stays visible, while images/debug and
        // USER:Hidden.dat, which follow it, are excluded.
        WriteBytes(root / "final.txt", "scripts/a.lua\n-*\r\nimages/debug\tUSER:Hidden.dat \n");
        WriteBytes(m_user + "/Save.DAT", "saved");
        WriteBytes(m_user + "/Hidden.dat", "hidden");
        WriteBytes(m_common + "/shared/Table.csv", "shared");
    }

    TTempFolder m_root;
    fs::path m_previous;
    std::string m_user;
    std::string m_common;
};

TEST_F(FileIndexTest, StartupScanResolvesEveryKindOfPath) {
    BuildTree();
    RunStartupFileScan();
    struct Case {
        const char* path;
        const char* contents;
    };
    // The table pairs a requested path with the bytes it must give. Contents differ between
    // competing files, so a match also proves which source won.
    const Case cases[] = {
        {"images/ui/button.png", "loose button"},        // a loose file wins over a pack member
        {"ASSETS/Images/ui/BUTTON.png", "loose button"}, // "assets/" prefix, any case
        {"fonts/Only-In-Pack.mvec", "font"},             // pack member
        {"sounds/click.ogg", "later click"},             // the pack mounted later wins
        {"scripts/a.lua", "a"},                          // "-*" cancelled its exclusion
        {"scripts/sub/c.lua", "c"},
        {"user:save.dat", "saved"},
        {"USER:Save.DAT", "saved"},
        {"common:Shared/table.CSV", "shared"},
        {"images/debug/grid.png", "<none>"}, // excluded folder
        {"entries", "<none>"},               // inside ".svn"
        {".svn/entries", "<none>"},
        {"images/.cvs/old.png", "<none>"},
        {"user:hidden.dat", "<none>"},   // excluded prefixed file
        {"notes/unknown.txt", "<none>"}, // not in the index
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadAll(c.path), c.contents) << c.path;

    // The location keeps the file's real case.
    EXPECT_EQ(std::string(ResolvePath("images/ui/button.png", true).CStr()), "assets/Images/UI/Button.PNG");
    // Both spellings must lead to the same location, since "assets/" is dropped before the lookup.
    EXPECT_EQ(ResolvePath("assets/images/ui/button.png", false), ResolvePath("images/ui/button.png", false));

    // An excluded prefixed file fails existence checks but may still be written.
    EXPECT_FALSE(FileExists("user:hidden.dat"));
    TFile writer;
    EXPECT_TRUE(writer.Open("user:hidden.dat", kFileWrite));
}

TEST_F(FileIndexTest, AssetsAddedAfterTheScanAreNotFound) {
    BuildTree();
    RunStartupFileScan();
    WriteBytes(m_root.Path() / "assets/images/new.png", "new");
    // Asset lookups are answered from the index built by the scan, so a file that is now on disk
    // still counts as missing, with or without the "assets/" prefix.
    EXPECT_FALSE(FileExists("images/new.png"));
    EXPECT_FALSE(FileExists("assets/images/new.png"));
}

TEST_F(FileIndexTest, StartupSettingsChangeTheScan) {
    BuildTree();
    testing::WriteBytes(m_root.Path() / "tallyline.txt", "scripts/b.lua");
    SetSetting("tallyline", "1"); // the other options file
    // Both settings have to be in place before the scan, which reads them as it runs.
    SetSetting("activex", "1");   // no data folders
    RunStartupFileScan();
    str cursor;
    EXPECT_FALSE(FindFiles("user:", cursor, true));
    EXPECT_FALSE(FileExists("scripts/b.lua"));
    EXPECT_TRUE(FileExists("images/debug/grid.png"));
}

// Folder links are followed, but two links back to a parent do not make the scan endless: each
// real folder is indexed once.
TEST_F(FileIndexTest, StartupScanVisitsEachRealFolderOnce) {
    const fs::path assets = m_root.Path() / "assets";
    WriteBytes(assets / "levels/one.txt", "one");
    WriteBytes(m_root.Path() / "outside/shared.txt", "shared");
    // Each of the two links leads back to its own parent. Followed blindly, they would double the
    // number of paths at every level: again/again, again/and-again and so on.
    fs::create_directory_symlink(assets / "levels", assets / "levels/again");
    fs::create_directory_symlink(assets / "levels", assets / "levels/and-again");
    fs::create_directory_symlink(m_root.Path() / "outside", assets / "linked");
    RunStartupFileScan();
    EXPECT_EQ(ReadAll("levels/one.txt"), "one");
    EXPECT_EQ(ReadAll("linked/shared.txt"), "shared"); // a link to a folder elsewhere is followed
    int keys = 0;
    for (str cursor; FindFiles("", cursor, true);)
        ++keys;
    // The two keys are levels/one.txt and linked/shared.txt; a folder visited twice would add
    // more.
    EXPECT_EQ(keys, 2);
}

TEST_F(FileIndexTest, FindFilesWalksTheIndexInKeyOrder) {
    BuildTree();
    RunStartupFileScan();
    auto walk = [](const char* folder, bool recursive) {
        std::vector<std::string> keys;
        // An empty cursor starts the walk. Each successful call replaces it with the next key, so
        // it serves as both position and result and must not be changed between calls.
        str cursor;
        while (FindFiles(folder, cursor, recursive))
            keys.emplace_back(cursor.CStr());
        return keys;
    };
    using Keys = std::vector<std::string>;
    // The folder is matched as a plain key prefix, so without a closing slash "Scripts" also takes
    // in scripts2.lua. The non-recursive walk leaves out scripts/sub/c.lua because another slash
    // follows.
    EXPECT_EQ(walk("Scripts", false), (Keys{"scripts/a.lua", "scripts/b.lua", "scripts2.lua"}));
    EXPECT_EQ(walk("scripts", true),
              (Keys{"scripts/a.lua", "scripts/b.lua", "scripts/sub/c.lua", "scripts2.lua"}));
    // The closing slash limits the walk to the folder itself, so scripts2.lua drops out.
    EXPECT_EQ(walk("scripts/", false), (Keys{"scripts/a.lua", "scripts/b.lua"}));
    // Hidden.dat lies in the same folder but is excluded by the options file, so it has no key to
    // walk.
    EXPECT_EQ(walk("user:", false), (Keys{"user:save.dat"}));
    // This key contains a slash, which is why the walk over the top level below does not list it.
    EXPECT_EQ(walk("common:", true), (Keys{"common:shared/table.csv"}));
    // An empty folder walks the top level of the index, prefixed keys included.
    EXPECT_EQ(walk("", false), (Keys{"packed.hvp", "scripts2.lua", "user:save.dat", "zlater.hvp"}));
}

TEST_F(FileIndexTest, PrefixedPathsAreStoredOnceTheyExist) {
    // No scan has run, so prefixed paths start without any entry and are looked up on demand.
    EXPECT_TRUE(ResolvePath("user:x.dat", true).IsEmpty());
    str cursor;
    EXPECT_FALSE(FindFiles("user:", cursor, true)); // a failed existence check stores nothing

    TFile* file = FileOpen("USER:X.dat", kFileWrite);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FileWrite(file, "xyz", 3), 3u);
    FileClose(file);
    // The new file keeps the case used when it was opened, although the index finds it under any
    // case.
    EXPECT_EQ(ReadBytes(m_user + "/X.dat"), "xyz");
    EXPECT_TRUE(FileExists("user:x.dat"));

    // Later checks answer from the index without touching the disk.
    fs::remove(m_user + "/X.dat");
    EXPECT_TRUE(FileExists("user:x.dat"));

    // Writing below a data folder creates the missing folders.
    TFile nested;
    ASSERT_TRUE(nested.Open("common:saves/one/data.bin", kFileWrite));
    EXPECT_TRUE(fs::is_directory(m_common + "/saves/one"));

    // A differently spelled existing file is found by its real name.
    WriteBytes(m_user + "/Slots/First.SAV", "slot");
    EXPECT_EQ(ReadAll("user:slots/first.sav"), "slot");

    EXPECT_EQ(ReadAll("desktop:nothing.txt"), "<none>");
    TFile desk;
    // Fails because "desk" and "shots" do not exist. After the folder is made below, a write
    // directly into it succeeds.
    EXPECT_FALSE(desk.Open("desktop:shots/shot.png", kFileWrite)); // no folders are made on the desktop
    fs::create_directories(m_root.Path() / "desk");
    ASSERT_TRUE(desk.Open("desktop:shot.png", kFileWrite));
    desk.Close();
    EXPECT_TRUE(fs::exists(m_root.Path() / "desk/shot.png"));
}

TEST_F(FileIndexTest, InternalDiskPaths) {
    WriteBytes(m_root.Path() / "assets/settings.xml", "<s/>");
    // The "::" prefix is stripped and the rest is used as a disk path, without consulting the
    // index or adding to it.
    EXPECT_EQ(std::string(ResolvePath("::assets/settings.xml", false).CStr()), "assets/settings.xml");
    EXPECT_EQ(ReadAll("::assets/settings.xml"), "<s/>");
    str cursor;
    EXPECT_FALSE(FindFiles("", cursor, true)); // never stored
    EXPECT_TRUE(ResolvePath("::assets/missing.xml", false).IsEmpty());
    TFile file;
    // Even write mode does not create a file through "::"; the path must exist already.
    EXPECT_FALSE(file.Open("::assets/missing.xml", kFileWrite));
}

TEST_F(FileIndexTest, PathsCannotLeaveTheirFolder) {
    // Lies one level above data/user, so "user:../outside.txt" names a file that really exists and
    // its refusal cannot be put down to a missing file.
    WriteBytes(m_root.Path() / "data/outside.txt", "outside");
    // Covers parent steps at the start, after a folder, with a backslash and as the whole path,
    // then an absolute path behind a prefix, and a second prefix hidden behind "assets/".
    const char* paths[] = {"user:../outside.txt",       "user:a/../../outside.txt",
                           "user:..\\outside.txt",      "common:..",
                           "user:/etc/passwd",          "desktop:../data/outside.txt",
                           "assets/::data/outside.txt", "assets/user:../outside.txt"};
    for (const char* path : paths) {
        EXPECT_TRUE(ResolvePath(path, false).IsEmpty()) << path;
        TFile file;
        // Write mode may create files and folders below user: and common:, so it would leave
        // traces if a path got through.
        EXPECT_FALSE(file.Open(path, kFileWrite)) << path;
    }
    SetFolderRoots(str(), str(), str());
    EXPECT_TRUE(ResolvePath("user:save.dat", false).IsEmpty()); // no folder, no path
}

TEST_F(FileIndexTest, PackMembersFollowTheMemoryReadingRules) {
    std::string member(120, '\0');
    // Each byte holds its own offset, so any byte read tells where the read began. 120 values stay
    // below 128 and therefore positive even where char is signed.
    for (int i = 0; i < 120; ++i)
        member[size_t(i)] = char(i);
    std::string longName(255, 'n');
    WriteBytes(m_root.Path() / "assets/rules.hvp", BuildPack({{"member.bin", member}, {longName, "long"}}));
    ASSERT_TRUE(TFileMapHandler::Mount("::assets/rules.hvp"));
    EXPECT_EQ(ReadAll(longName.c_str()), "long");

    TFile file;
    ASSERT_TRUE(file.Open("member.bin", kFileRead));
    EXPECT_EQ(file.GetLength(), 120u);
    EXPECT_EQ(file.Write("x", 1), 0u);
    char buffer[100];
    file.Seek(90, kSeekStart);
    // Only 120 - 90 = 30 bytes are left, so the read comes back short and sets the end flag, which
    // the next Seek to the start clears.
    EXPECT_EQ(file.Read(buffer, 100), 30u);
    EXPECT_EQ(buffer[0], char(90));
    EXPECT_TRUE(file.Eof());
    file.Seek(0, kSeekStart);
    EXPECT_FALSE(file.Eof());
    file.Seek(-10, kSeekStart); // wraps below zero: lands at the end
    EXPECT_EQ(file.Tell(), 120);
    file.Seek(-1, kSeekEnd);
    // One back from the end is offset 119, whose byte is 119. Reading it moves to 120, and Unget
    // returns to 119.
    EXPECT_EQ(FileGetc(&file), 119);
    file.Unget();
    EXPECT_EQ(file.Tell(), 119);
}

TEST_F(FileIndexTest, PacksThatAreNotPacksOrAreDamagedAddNothing) {
    std::string good = BuildPack({{"victim.txt", "0123456789"}});
    // Copies the good pack and overwrites four bytes at the given place, lowest byte first: 1000
    // is 0x3e8 and becomes e8 03 00 00. The copy keeps every case down to a single damaged field.
    auto withWord = [&](size_t at, uint32_t value) {
        std::string pack = good;
        for (int i = 0; i < 4; ++i)
            pack[at + size_t(i)] = char((value >> (8 * i)) & 0xff);
        return pack;
    };
    // Eight bytes of header, one for the name length and the ten characters of "victim.txt" put
    // the offset field at 19 and the size field at 23. Renaming the member means changing the 10
    // here and in the cut-short case.
    const size_t offsetAt = 8 + 1 + 10, sizeAt = offsetAt + 4;
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The member holds ten bytes, so a size of 11 reaches just one byte too far. The cut-short
    // pack ends after two of the four bytes of the offset field.
    const Case cases[] = {
        {"other magic", "HVPX" + good.substr(4)},
        {"too short for the magic", "HV"},
        {"count larger than the file", withWord(4, 1000)},
        {"huge count", withWord(4, 0x7fffffff)},
        {"member past the end", withWord(sizeAt, 11)},
        {"offset past the end", withWord(offsetAt, 0x7ffffff0)},
        {"size of 2^31 and more", withWord(sizeAt, 0x80000000u)},
        {"entry cut short", good.substr(0, 8 + 1 + 10 + 2)},
    };
    for (const Case& c : cases) {
        WriteBytes(m_root.Path() / "assets/bad.hvp", c.bytes);
        EXPECT_FALSE(TFileMapHandler::Mount("::assets/bad.hvp")) << c.what;
        // A refused pack must not leave a member behind in the index, so the name is looked up as
        // well as the result of Mount.
        EXPECT_TRUE(ResolvePath("victim.txt", false).IsEmpty()) << c.what;
    }
    // An empty pack mounts, with no members.
    WriteBytes(m_root.Path() / "assets/empty.hvp", BuildPack({}));
    EXPECT_TRUE(TFileMapHandler::Mount("::assets/empty.hvp"));
}

TEST_F(FileIndexTest, RemountingAPackKeepsOpenMembersReadable) {
    WriteBytes(m_root.Path() / "assets/re.hvp", BuildPack({{"one.txt", "first"}}));
    ASSERT_TRUE(TFileMapHandler::Mount("::assets/re.hvp"));
    str before = ResolvePath("one.txt", false);
    TFile open;
    ASSERT_TRUE(open.Open("one.txt", kFileRead));

    fs::remove(m_root.Path() / "assets/re.hvp"); // a new file, not the mapped one rewritten
    WriteBytes(m_root.Path() / "assets/re.hvp", BuildPack({{"one.txt", "again"}, {"two.txt", "second"}}));
    ASSERT_TRUE(TFileMapHandler::Mount("::assets/re.hvp"));
    // The second character of a pack member's location identifies the pack's slot; mounting the
    // same path again reuses it.
    EXPECT_EQ(ResolvePath("one.txt", false).CStr()[1], before.CStr()[1]); // the same slot
    EXPECT_EQ(ReadAll("two.txt"), "second");
    char buffer[5];
    // The handle opened before the remount still reads the old bytes. "first" and "again" are
    // equally long, so only the contents can tell them apart.
    EXPECT_EQ(open.Read(buffer, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), "first");
}

TEST_F(FileIndexTest, MemoryFiles) {
    static const char kImage[] = "cursor bytes";
    // The size leaves out the terminator that the string literal adds.
    RegisterMemoryFile("__SystemCursor__.png", kImage, sizeof kImage - 1);
    EXPECT_EQ(ReadAll("__systemcursor__.PNG"), "cursor bytes");
    TFile file;
    EXPECT_FALSE(file.Open("__systemcursor__.png", kFileWrite)); // registered blocks are read-only
    ASSERT_TRUE(file.Open("__systemcursor__.png", kFileRead));
    // Seeking to the end is enough to report end of file here; no failed read is needed.
    file.Seek(0, kSeekEnd);
    EXPECT_TRUE(file.Eof());
    file.Close();

    // Unregistering by the name as first written removes the entry.
    RegisterMemoryFile("__SystemCursor__.png", nullptr, 0);
    EXPECT_TRUE(ResolvePath("__systemcursor__.png", false).IsEmpty());
}

TEST_F(FileIndexTest, AppDataFolders) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    // Copied at once, because setenv may invalidate the pointer that getenv returned.
    std::string savedValue = saved ? saved : "";
    setenv("XDG_DATA_HOME", (m_root / "xdg").c_str(), 1);
    char buffer[512];

    // A result of 0 means the path was written to the buffer, with a closing slash, and the folder
    // was created.
    ASSERT_EQ(GetAppDataFolder(false, "Game", buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer), m_root / "xdg/Halvery/Game/");
    EXPECT_TRUE(fs::is_directory(buffer));

    SetSetting("publisher", "Maker");
    ASSERT_EQ(GetAppDataFolder(true, "Game", buffer, sizeof buffer), 0);
    // The flag adds a "common" level between the publisher and the game.
    EXPECT_EQ(std::string(buffer), m_root / "xdg/Maker/common/Game/");
    EXPECT_TRUE(fs::is_directory(buffer));

    SetSetting("publisher", "");
    ASSERT_EQ(GetAppDataFolder(false, "Game", buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer), m_root / "xdg/Game/");

    // A buffer that is too small gives the size needed, with one more for the terminator, so a
    // caller can allocate and try again. Null arguments give -1 instead.
    int needed = int((m_root / "xdg/Game/").string().size()) + 1;
    EXPECT_EQ(GetAppDataFolder(false, "Game", buffer, 4), needed);
    EXPECT_EQ(GetAppDataFolder(false, nullptr, buffer, sizeof buffer), -1);
    EXPECT_EQ(GetAppDataFolder(false, "Game", nullptr, 0), -1);

    // An unset variable differs from one set to empty text, so it is removed again if it was
    // absent before.
    if (saved)
        setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace TS50
