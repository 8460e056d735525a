// The game on a display larger than itself (a virtual X screen of 1280 by 1024 without a window
// manager), as a player sees and clicks it: in full screen, letterboxed, the picture fills the
// display's width with bands above and below; in a window it sits whole in the middle of the
// screen. Both screens are compared with stored ones (but for the glitter, which moves), and the
// clicks of the session (pushed at the window's points over the game's buttons) open what they
// aim at. TS_UPDATE_FRAMES=1 rewrites the stored screens from this run.
#include <gtest/gtest.h>

#include "tests/game/driver/DrivenGame.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The glitter over the game's name, in the game's pixels, as the screen shows it with the game's
// top left at (left, top) and the scale given, with a margin for the smoothing.
bool InGlitter(int x, int y, float left, float top, float scale) {
    return x >= left + 270 * scale && x < left + 790 * scale && y >= top + 40 * scale &&
           y < top + 300 * scale;
}

TEST(DisplayTest, FullScreenFillsTheLargerDisplayAWindowSitsInItsMiddleAndClicksLandOnTheirButtons) {
    DrivenGame game(TS_DISPLAY_DRIVER, "display-session");
    const fs::path full = game.File("full-screen.png"), window = game.File("window.png");
    ASSERT_EQ(game.RunOnScreen("1280x1024x24", {{"TS_FULL_SCREEN_FRAME", full.string()},
                                                {"TS_WINDOW_FRAME", window.string()}}),
              0)
        << game.Report();

    EXPECT_EQ(game.Output(), "main menu greets: Welcome back, Ada.\n"
                             "full screen, letterboxed\n"
                             "full screen captured\n"
                             "options opened by a click\n"
                             "in a window, box off\n"
                             "window captured\n"
                             "credits opened by a click\n"
                             "quit asked\n"
                             "exit 0\n")
        << game.Report();
    EXPECT_EQ(game.LogFaults(), "");

    // 1024 by 768 at 1.25 is 1280 by 960: 32 rows of black above and below.
    EXPECT_TRUE(MatchesStoredFrame(full, "display-full-screen.png",
                                   [](int x, int y) { return InGlitter(x, y, 0, 32, 1.25f); }));
    EXPECT_TRUE(MatchesStoredFrame(window, "display-window.png",
                                   [](int x, int y) { return InGlitter(x, y, 128, 128, 1.0f); }));
}

} // namespace
