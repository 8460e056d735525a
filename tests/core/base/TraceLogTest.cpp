/*
 * Exercises the trace log against a real logfile.txt: time stamps, switching folders, wrapping,
 * concurrent writers and device error lines. A test takes a path from FreshFolder, points a log at
 * it with SetFolder and writes. It then reads the file back through ReadAll and Lines, and
 * SplitLine checks and drops the stamp so that bodies can be compared. Most tests own a TTraceLog,
 * while the last goes through the shared log behind SetLogFolder and must switch it off again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "core/base/TTraceLog.h"

using namespace TS50;
namespace fs = std::filesystem;

namespace {

// A fresh folder per test below the test program's private data folder.
fs::path FreshFolder(const char* name) {
    const char* home = std::getenv("XDG_DATA_HOME");
    // The pointer from the temporary path stays valid until the end of this full expression, by
    // which time fs::path has copied the text.
    fs::path dir = fs::path(home ? home : fs::temp_directory_path().c_str()) / "tracelog" / name;
    fs::remove_all(dir);
    // Creates the parent and not the folder itself, because the tests need to see what the log
    // does while its folder is missing.
    fs::create_directories(dir.parent_path());
    return dir;
}

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A line is the ctime text ("Mon Dec  4 09:05:21 2026", 24 characters), ": " and the text.
bool SplitLine(const std::string& line, std::string& body) {
    // A stands for a letter, 9 for a digit and # for a space or digit, since ctime pads the day ("
    // 4" or "14"); other characters must match themselves. 24 characters plus ": " make 26.
    const char* shape = "AAA AAA #9 99:99:99 9999: ";
    if (line.size() < 26) return false;
    for (int i = 0; i < 26; ++i) {
        const char c = line[i];
        const bool ok = shape[i] == 'A'   ? (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
                        : shape[i] == '9' ? (c >= '0' && c <= '9')
                        : shape[i] == '#' ? (c == ' ' || (c >= '0' && c <= '9'))
                                          : c == shape[i];
        if (!ok) return false;
    }
    body = line.substr(26);
    return true;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    // getline drops the '\n' and adds no empty entry after a final one, so "a\nb\n" gives two
    // lines.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

TEST(TraceLog, LinesAreTimeStampedAndWrittenAsGiven) {
    const fs::path dir = FreshFolder("lines");
    TTraceLog log;
    log.Write("lost: no folder yet");
    EXPECT_TRUE(log.GetPath().IsEmpty());

    fs::create_directories(dir);
    std::ofstream(dir / "logfile.txt") << "old run\n";
    log.SetFolder(dir.c_str());
    EXPECT_EQ(std::string(log.GetPath().CStr()), (dir / "logfile.txt").string());
    EXPECT_FALSE(fs::exists(dir / "logfile.txt")); // deleted at start
    // The percent signs would come out changed if Write treated its text as a format string.
    log.Write("first 100% %s %d");
    log.Write("second");
    const std::string text = ReadAll(dir / "logfile.txt");
    ASSERT_EQ(text.back(), '\n');
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 2u);
    std::string body;
    ASSERT_TRUE(SplitLine(lines[0], body)) << lines[0];
    EXPECT_EQ(body, "first 100% %s %d");
    ASSERT_TRUE(SplitLine(lines[1], body)) << lines[1];
    EXPECT_EQ(body, "second");

    log.SetFolder(nullptr);
    log.Write("after off");
    EXPECT_EQ(ReadAll(dir / "logfile.txt"), text);
}

TEST(TraceLog, CreatesItsFolderAndMemoryLimitLeavesTheFileAlone) {
    const fs::path dir = FreshFolder("create");
    TTraceLog log;
    log.SetFolder(dir.c_str());
    EXPECT_TRUE(fs::is_directory(dir));
    log.Write("kept");
    const std::string before = ReadAll(dir / "logfile.txt");
    // The same call takes this text as a setting: the limit changes, while path and file stay as
    // they were.
    log.SetFolder("__MEMORYMAX__=1024");
    EXPECT_EQ(log.GetMemoryLimit(), 1024);
    EXPECT_EQ(std::string(log.GetPath().CStr()), (dir / "logfile.txt").string());
    EXPECT_EQ(ReadAll(dir / "logfile.txt"), before);
    log.SetFolder("");
    EXPECT_TRUE(log.GetPath().IsEmpty());
}

TEST(TraceLog, WrapsPastTheLimitBehindTheBanner) {
    const fs::path dir = FreshFolder("wrap");
    TTraceLog log;
    log.SetFolder(dir.c_str());
    // Each entry takes 26 + 5 + 1 + 99 + 1 = 132 bytes, so 1100 of them come to 145,200 bytes,
    // which has to exceed kWrapLimit for a banner to appear.
    const std::string filler(99, 'x');
    for (int i = 0; i < 1100; ++i)
        log.Write(str::Printf("%05d %s", i, filler.c_str()));
    const std::string text = ReadAll(dir / "logfile.txt");
    const std::string banner = TTraceLog::kWrapBanner;
    ASSERT_GT(text.size(), static_cast<size_t>(TTraceLog::kWrapRestart) + banner.size());
    // The slack of 200 leaves room for one 132-byte entry that crosses the limit.
    EXPECT_LE(text.size(), static_cast<size_t>(TTraceLog::kWrapLimit) + 200);
    EXPECT_EQ(text.substr(TTraceLog::kWrapRestart, banner.size()), banner);
    EXPECT_EQ(text.find(banner), static_cast<size_t>(TTraceLog::kWrapRestart));
    // The start of the run is kept; the newest line follows a banner.
    std::string body;
    const std::vector<std::string> lines = Lines(text);
    ASSERT_TRUE(SplitLine(lines[0], body));
    EXPECT_EQ(body.substr(0, 5), "00000");
    EXPECT_NE(text.find("01099 " + filler + "\n"), std::string::npos);
    const size_t lastBanner = text.rfind(banner);
    EXPECT_LT(lastBanner, text.find("01099 "));
}

TEST(TraceLog, ThreadsNeverInterleaveLines) {
    const fs::path dir = FreshFolder("threads");
    TTraceLog log;
    log.SetFolder(dir.c_str());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 50; ++i)
                log.Write(str::Printf("thread %d line %d end", t, i));
        });
    for (std::thread& thread : threads)
        thread.join();
    const std::vector<std::string> lines = Lines(ReadAll(dir / "logfile.txt"));
    ASSERT_EQ(lines.size(), 200u);
    std::string body;
    int perThread[4] = {};
    for (const std::string& line : lines) {
        ASSERT_TRUE(SplitLine(line, body)) << line;
        int t = -1, i = -1;
        char end[4] = {};
        ASSERT_EQ(std::sscanf(body.c_str(), "thread %d line %d %3s", &t, &i, end), 3) << line;
        EXPECT_STREQ(end, "end");
        // Must stop the test before t is used as an index into perThread.
        ASSERT_TRUE(t >= 0 && t < 4) << line;
        EXPECT_EQ(i, perThread[t]++) << line; // each thread's lines in its own order
    }
}

TEST(TraceLog, DeviceErrorLines) {
    const fs::path dir = FreshFolder("device");
    SetLogFolder(dir.c_str());
    TraceDxError(0x88760868u, "platformdata", 12);
    TraceDxError(0x8876086Cu, "platformdata", 40);
    TraceDxError(0x12345678u, "renderer", 7);
    const std::vector<std::string> lines = Lines(ReadAll(dir / "logfile.txt"));
    // Runs before the assertions, because a failed ASSERT leaves the test at once and the shared
    // log would keep pointing at this folder.
    SetLogFolder(nullptr);
    ASSERT_EQ(lines.size(), 3u);
    std::string body;
    ASSERT_TRUE(SplitLine(lines[0], body));
    EXPECT_EQ(body, std::string("DX Error: ") + FormatDxError(0x88760868u).CStr() +
                        " (0x88760868), File platformdata, Line 12");
    EXPECT_NE(std::string(FormatDxError(0x88760868u).CStr()), FormatDxError(0x8876086Cu).CStr());
    EXPECT_NE(lines[2].find("(0x12345678), File renderer, Line 7"), std::string::npos);
    EXPECT_EQ(GetTrackedMemory(), 0u);
}
