// The program as a whole: started headless from its program folder, closed with SIGTERM as a
// desktop session would, and judged by its exit code and its trace log.
#include "tests/support/TTestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {
using TS50::support::TTestFolder;

// The program's trace log: the user folder is publisher / game name under the data home.
fs::path TraceLogPath() {
    return TTestFolder::DataHome() / "Red Lark" / "lustrin_survey" / "logfile.txt";
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ctest runs each case as its own process, at the same time as the others: every case
        // gets folders of its own, or one program would find the other's single-instance lock.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        const fs::path home = TTestFolder::DataHome() / name;
        const fs::path runtime = home / "run";
        std::error_code error;
        fs::create_directories(runtime, error);
        fs::permissions(runtime, fs::perms::owner_all, error);
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        // The program unloads the GL driver when it closes its window, and the leak checker then
        // reports the driver's own blocks with no way to tell them apart; address and
        // undefined-behaviour checks stay on. The engine's own code is leak-checked by the unit tests.
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
        fs::remove_all(TraceLogPath().parent_path(), error);
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    void TearDown() override {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    void Start() {
        std::string program = TS_PROGRAM;
        char* argv[] = {program.data(), nullptr};
        ASSERT_EQ(posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv, environ), 0);
    }
    // Waits until the trace log holds the text; false when the program ended first. The long cap
    // only ends a hung run.
    bool WaitForLog(const std::string& text) {
        for (int turn = 0; turn < 2400; ++turn) {
            if (TTestFolder::ReadText(TraceLogPath()).find(text) != std::string::npos) return true;
            if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
                m_pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Sends SIGTERM and answers the exit code (-1000 when a signal ended the program).
    int Terminate() {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, &m_status, 0);
            m_pid = -1;
        }
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1000;
    }

    pid_t m_pid = -1;
    int m_status = 0;
};
} // namespace

TEST_F(ProgramTest, DrawsFramesAndEndsCleanlyOnSigterm) {
    // The program folder: the executable beside its assets, the scripts among them.
    const fs::path folder = fs::path(TS_PROGRAM).parent_path();
    ASSERT_TRUE(fs::is_regular_file(folder / "assets" / "settings.xml"));
    ASSERT_TRUE(fs::is_regular_file(folder / "assets" / "scripts" / "mainloop.lua"));

    Start();
    // The renderer writes its frame-rate line once frames have been drawn for a second.
    ASSERT_TRUE(WaitForLog("fps:")) << TTestFolder::ReadText(TraceLogPath());
    EXPECT_EQ(Terminate(), 0);

    const std::string log = TTestFolder::ReadText(TraceLogPath());
    EXPECT_NE(log.find("lustrin_survey, version "), std::string::npos) << log;
    for (const char* fault : {"Lua error", "Failed to run script", "DX Error", "hvInit returned FALSE",
                              "could not be created", "cannot be used", "No sound device"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << " in:\n" << log;
}

TEST_F(ProgramTest, WithoutASoundDeviceTheProgramRunsSilentAndSaysSoOnce) {
    // No sound output the library could open: a machine without a sound card or server.
    setenv("ALSOFT_DRIVERS", "none-such", 1);
    Start();
    ASSERT_TRUE(WaitForLog("fps:")) << TTestFolder::ReadText(TraceLogPath());
    EXPECT_EQ(Terminate(), 0);
    unsetenv("ALSOFT_DRIVERS");

    const std::string log = TTestFolder::ReadText(TraceLogPath());
    const std::string warning = "Warning: No DirectSound handle found. No sound device on system?";
    const size_t first = log.find(warning);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(warning, first + 1), std::string::npos) << "said once:\n" << log;
    EXPECT_EQ(log.find("DX Error"), std::string::npos) << log;
}

TEST_F(ProgramTest, SecondLaunchHandsOverToTheFirstAndEnds) {
    Start();
    ASSERT_TRUE(WaitForLog("fps:")) << TTestFolder::ReadText(TraceLogPath());

    std::string program = TS_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    pid_t second = -1;
    ASSERT_EQ(posix_spawn(&second, program.c_str(), nullptr, nullptr, argv, environ), 0);
    int status = -1;
    waitpid(second, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(waitpid(m_pid, nullptr, WNOHANG), 0) << "the first program ended";
    EXPECT_EQ(Terminate(), 0);
}

// The build's layout step over a repository's assets, rendered content and scripts.
class ProgramFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code error;
        fs::remove_all(root, error);
        fs::create_directories(root / "assets" / "images");
        fs::create_directories(root / "content" / "cursors");
        fs::create_directories(root / "scripts");
        fs::create_directories(folder);
    }
    int LayOut() const {
        const std::string command =
            std::string("\"") + TS_CMAKE + "\" -DASSETS=" + (root / "assets").string() +
            " -DCONTENT=" + (root / "content").string() + " -DSCRIPTS=" + (root / "scripts").string() +
            " -DFOLDER=" + folder.string() + " -P " + TS_PROGRAM_FOLDER_SCRIPT + " >/dev/null 2>&1";
        return std::system(command.c_str());
    }

    // A folder of each test's own: the cases may run at the same time.
    const fs::path root = TTestFolder::DataHome() / "program-folder" /
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const fs::path folder = root / "bin" / "assets";
};

// Links to the entries of the assets and of the rendered content, scripts as assets/scripts, stale
// links removed, other files left alone.
TEST_F(ProgramFolderTest, LinksAssetsContentAndScriptsAndDropsStaleLinks) {
    std::ofstream(root / "assets" / "settings.xml") << "<settings/>";
    std::ofstream(root / "assets" / "gone.txt") << "x";
    std::ofstream(root / "content" / "strings.xml") << "<Workbook/>";
    std::ofstream(root / "scripts" / "mainloop.lua") << "return function() end";
    std::ofstream(folder / "local.txt") << "kept";

    ASSERT_EQ(LayOut(), 0);
    EXPECT_TRUE(fs::is_symlink(folder / "settings.xml"));
    EXPECT_TRUE(fs::is_directory(folder / "images"));
    EXPECT_TRUE(fs::is_symlink(folder / "strings.xml"));
    EXPECT_TRUE(fs::is_directory(folder / "cursors"));
    EXPECT_TRUE(fs::is_regular_file(folder / "scripts" / "mainloop.lua"));
    EXPECT_TRUE(fs::is_regular_file(folder / "gone.txt"));

    fs::remove(root / "assets" / "gone.txt");
    ASSERT_EQ(LayOut(), 0);
    EXPECT_FALSE(fs::is_symlink(folder / "gone.txt"));
    EXPECT_TRUE(fs::is_symlink(folder / "settings.xml"));
    EXPECT_EQ(TTestFolder::ReadText(folder / "local.txt"), "kept");
}

// One name in both the assets and the content would hide one of them: the layout refuses it.
TEST_F(ProgramFolderTest, RefusesANameFromTwoSources) {
    fs::create_directories(root / "assets" / "cursors");
    EXPECT_NE(LayOut(), 0);
}
