// The engine's windows run as a user would run them, through the program's start-up and platform:
// started with "-wd=" on the test dialog's folder,
// driven through SDL input events, one frame captured through the renderer and compared with the
// stored frame, then closed. TS_UPDATE_FRAMES=1 rewrites the stored frame from this run.
#include "tests/game/driver/DrivenGame.h"
#include "tests/support/StoredFrame.h"
#include "tests/support/TTestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {
using TS50::support::TTestFolder;

const fs::path kStoredFrame = fs::path(TS_SOURCE_DIR) / "tests" / "data" / "e2e" / "expected-frame.png";

TEST(DialogTest, TypingAndClickingGiveTheStoredFrameAndACleanExit) {
    DrivenGame dialog(TS_DIALOG_DRIVER, "dialog");
    const fs::path frame = dialog.File("dialog-frame.png");
    ASSERT_EQ(dialog.Run({{"TS_DIALOG_FRAME", frame.string()}}, {std::string("-wd=") + TS_DIALOG_FOLDER}), 0)
        << dialog.Report();

    // Every step of the scripted user was seen to take effect, in order.
    EXPECT_EQ(dialog.Output(), "dialog shown\n"
                               "typed: Opal ring\n"
                               "polish on\n"
                               "captured\n"
                               "dialog closed: done\n"
                               "exit 0\n")
        << dialog.Report();

    const std::string log = TTestFolder::ReadText(dialog.UserFolder() / "logfile.txt");
    for (const char* fault :
         {"Lua error", "Failed to run script", "ERROR: FONT missing", "Error getting the DX",
          "Failed to get a back buffer", "could not be created", "cannot be used"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << " in:\n" << log;

    TS50::support::FramePng captured;
    ASSERT_TRUE(captured.Read(frame.string())) << dialog.Report();
    EXPECT_TRUE(TS50::support::MatchesStoredFrame(captured, kStoredFrame)) << "this run's frame: " << frame;
}

} // namespace
