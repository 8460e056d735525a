// The engine's windows run as a user would run them, through the program's start-up and platform:
// started with "-wd=" on the test dialog's folder,
// driven through SDL input events, one frame captured through the renderer and compared with the
// stored frame, then closed. TS_UPDATE_FRAMES=1 rewrites the stored frame from this run.
#include "tests/support/TTestFolder.h"

#include <gtest/gtest.h>

#include "game/driver/FramePng.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {
using TS50::support::TTestFolder;

const fs::path kStoredFrame = fs::path(TS_SOURCE_DIR) / "tests" / "data" / "e2e" / "expected-frame.png";

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code error;
        fs::remove_all(LogPath().parent_path(), error);
        fs::remove(m_frame, error);
        fs::create_directories(TTestFolder::DataHome());
    }

    static fs::path LogPath() {
        return TTestFolder::DataHome() / "Red Lark" / "lustrin_survey" / "logfile.txt";
    }

    // Runs the driven program to its end with standard output and error in files; answers its exit
    // code (-1000 when a signal ended it).
    int Run() {
        setenv("TS_DIALOG_FRAME", m_frame.c_str(), 1);
        // Two small blocks allocated inside the GL stack are reported by the leak checker at exit
        // (the plain program shows them too); address and undefined-behaviour checks stay on.
        const char* asan = std::getenv("ASAN_OPTIONS");
        setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, m_errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string program = TS_DIALOG_DRIVER;
        std::string folder = std::string("-wd=") + TS_DIALOG_FOLDER;
        char* argv[] = {program.data(), folder.data(), nullptr};
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) return -2000;
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
    }

    std::string Report() {
        return "output:\n" + TTestFolder::ReadText(m_output) + "errors:\n" + TTestFolder::ReadText(m_errors) +
               "log:\n" + TTestFolder::ReadText(LogPath());
    }

    const fs::path m_frame = TTestFolder::DataHome() / "dialog-frame.png";
    const fs::path m_output = TTestFolder::DataHome() / "dialog-output.txt";
    const fs::path m_errors = TTestFolder::DataHome() / "dialog-errors.txt";
};
} // namespace

TEST_F(DialogTest, TypingAndClickingGiveTheStoredFrameAndACleanExit) {
    ASSERT_EQ(Run(), 0) << Report();

    // Every step of the scripted user was seen to take effect, in order.
    EXPECT_EQ(TTestFolder::ReadText(m_output), "dialog shown\n"
                                               "typed: Opal ring\n"
                                               "polish on\n"
                                               "captured\n"
                                               "dialog closed: done\n"
                                               "exit 0\n")
        << Report();

    const std::string log = TTestFolder::ReadText(LogPath());
    for (const char* fault :
         {"Lua error", "Failed to run script", "ERROR: FONT missing", "Error getting the DX",
          "Failed to get a back buffer", "could not be created", "cannot be used"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << " in:\n" << log;

    FramePng frame;
    ASSERT_TRUE(frame.Read(m_frame.string())) << Report();
    if (const char* update = std::getenv("TS_UPDATE_FRAMES"); update && *update == '1') {
        fs::copy_file(m_frame, kStoredFrame, fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "stored frame rewritten: " << kStoredFrame;
    }
    FramePng stored;
    ASSERT_TRUE(stored.Read(kStoredFrame.string())) << "no stored frame; run with TS_UPDATE_FRAMES=1";
    EXPECT_EQ(frame.DifferenceFrom(stored), "") << "this run's frame: " << m_frame;
}
