// Reading and writing through file handles: disk files, line reading, the "buffer:" file and the
// neutral answers of a closed handle.

#include "core/files/FileFunctions.h"
#include "core/files/FilePaths.h"
#include "core/files/TFile.h"
#include "core/files/TStringFileData.h"
#include "platform/posix/TPosixFileSystem.h"
#include "tests/core/files/FixtureTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TS50 {
namespace {

using TTempFolder = support::TTestFolder;
using testing::WriteBytes;

// Binds the default file system and hands out disk files with known bytes. A handle from OpenWith
// belongs to the test, which has to pass it to FileClose.
class FileDataTest : public ::testing::Test {
protected:
    void SetUp() override { TPosixFileSystem::BindDefault(); }

    // Opens a disk file holding the bytes through an engine-internal path.
    TFile* OpenWith(const std::string& bytes) {
        // The counter names the files f0, f1 and so on, so a later case never overwrites a file
        // that an earlier handle may still use.
        std::string path = m_folder / ("f" + std::to_string(m_count++));
        WriteBytes(path, bytes);
        return FileOpen(("::" + path).c_str(), kFileRead);
    }

    TTempFolder m_folder;
    int m_count = 0;
};

TEST_F(FileDataTest, FileGetsSplitsLines) {
    struct Line {
        std::string text;
        bool more; // a non-null result
    };
    struct Case {
        const char* what;
        std::string bytes;
        // The size passed to FileGets counts the terminator, so 4 yields at most three characters:
        // "abcdef\n" arrives as "abc", "def" and "\n".
        int size;
        std::vector<Line> lines;
    };
    // A CR is dropped only directly before an LF, so "a\r\r\nb" starts with "a\r\n". Text that
    // runs into the end of the file is still stored in the buffer, but the result is null; a
    // caller that stops on null without looking at the buffer loses an unterminated last line.
    const std::vector<Case> cases = {
        {"CR LF", "ab\r\ncd", 64, {{"ab\n", true}, {"cd", false}}},
        {"LF", "ab\ncd\n", 64, {{"ab\n", true}, {"cd\n", true}, {"", false}}},
        {"lone CR inside a line", "a\rb\n", 64, {{"a\rb\n", true}, {"", false}}},
        {"CR CR LF", "a\r\r\nb", 64, {{"a\r\n", true}, {"b", false}}},
        {"bare CR at the end", "ab\r", 64, {{"ab\r", false}}},
        {"only a CR", "\r", 64, {{"\r", false}}},
        {"empty file", "", 64, {{"", false}}},
        {"buffer limit", "abcdef\n", 4, {{"abc", true}, {"def", true}, {"\n", true}, {"", false}}},
    };
    for (const Case& c : cases) {
        TFile* file = OpenWith(c.bytes);
        ASSERT_NE(file, nullptr) << c.what;
        for (const Line& line : c.lines) {
            char buffer[64];
            char* end = FileGets(file, buffer, c.size);
            EXPECT_EQ(std::string(buffer), line.text) << c.what;
            EXPECT_EQ(end != nullptr, line.more) << c.what;
            // A non-null result points at the terminator and not at the start of the buffer: for
            // "ab\n" it is buffer + 3.
            if (end) EXPECT_EQ(end, buffer + line.text.size()) << c.what;
        }
        FileClose(file);
    }
}

TEST_F(FileDataTest, FileGetsEndsOnABareCarriageReturnInMemory) {
    static const char kText[] = "x\r";
    RegisterMemoryFile("lines.txt", kText, 2);
    TFile* file = FileOpen("lines.txt", kFileRead);
    ASSERT_NE(file, nullptr);
    char buffer[16];
    EXPECT_EQ(FileGets(file, buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "x\r");
    FileClose(file);
    // Registering a null block removes the name, so the entry does not outlive this test in the
    // shared index.
    RegisterMemoryFile("lines.txt", nullptr, 0);
}

TEST_F(FileDataTest, DiskFileCharactersAndPositions) {
    TFile* file = OpenWith("hello");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetLength(), 5u);
    EXPECT_EQ(FileGetc(file), 'h');
    FileUngetc(file);
    EXPECT_EQ(FileGetc(file), 'h');
    // Two back from a length of 5 is position 3, so the read below asks for 8 bytes, gets 2 and
    // sets the end flag.
    FileSeek(file, -2, kSeekEnd);
    EXPECT_EQ(FileTell(file), 3);
    char buffer[8];
    EXPECT_EQ(FileRead(file, buffer, 8), 2u);
    EXPECT_TRUE(FileEof(file));
    EXPECT_EQ(FileGetc(file), -1);
    EXPECT_FALSE(FileError(file));
    FileClose(file);

    // Update mode needs an existing file; write mode creates one.
    std::string path = m_folder / "made.bin";
    EXPECT_EQ(FileOpen(("::" + path).c_str(), kFileUpdate), nullptr);
    EXPECT_EQ(FileOpen(("::" + path).c_str(), kFileWrite), nullptr); // "::" needs an existing file
}

TEST_F(FileDataTest, BufferFileGrowsAndReadsBack) {
    TStringFileData data;
    data.Open("buffer:", kFileWrite);
    char bytes[100] = {};
    EXPECT_EQ(data.Write(bytes, 10), 10u);
    EXPECT_EQ(data.Capacity(), 20u);
    EXPECT_EQ(data.Write(bytes, 100), 100u);
    EXPECT_EQ(data.Length(), 110u);
    // Both figures fit doubling the sum of old capacity and incoming bytes: (0 + 10) * 2 = 20,
    // then (20 + 100) * 2 = 240. Doubling the new length would give 220 instead.
    EXPECT_EQ(data.Capacity(), 240u);

    TFile file;
    ASSERT_TRUE(file.Open("buffer:", kFileRead)); // starts empty whatever the mode
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_EQ(file.WriteString("abc"), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetBuffer()), file.GetLength()), "abc");
    file.Seek(1, kSeekStart);
    char out[8];
    EXPECT_EQ(file.Read(out, 8), 2u);
    EXPECT_TRUE(file.Eof());
    // The read stopped at 3, so this steps back to 2 and clears the end flag.
    file.Unget();
    EXPECT_FALSE(file.Eof());
    EXPECT_EQ(file.Tell(), 2);
    file.Seek(10, kSeekCurrent); // past the end: the end, flag kept
    EXPECT_EQ(file.Tell(), 3);
}

TEST_F(FileDataTest, ClosedHandlesAnswerNeutrally) {
    TFile file;
    char byte = 0;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.Eof());
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.Read(&byte, 1), 0u);
    EXPECT_EQ(file.Write(&byte, 1), 0u);
    EXPECT_EQ(file.WriteString("x"), 0u);
    EXPECT_EQ(file.GetBuffer(), nullptr);
    // Seek and Unget have no result to check; on a closed handle they just have to return.
    file.Seek(3, kSeekStart);
    file.Unget();
    EXPECT_FALSE(file.Open("not/in/the/index.txt", kFileRead));
    EXPECT_EQ(FileOpen("not/in/the/index.txt", kFileWrite), nullptr); // plain paths never resolve to disk
    // The free functions accept a null handle too: it counts as an error, reads as end of file and
    // may be closed.
    EXPECT_TRUE(FileError(nullptr));
    EXPECT_EQ(FileGetc(nullptr), -1);
    FileClose(nullptr);
}

} // namespace
} // namespace TS50
