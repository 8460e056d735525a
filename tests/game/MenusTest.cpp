// The options dialog and the credits as a player reaches them from the main menu, in the driven
// program: the sliders set the game's volumes while they move and "Done" keeps them, the full-screen
// box switches the display through the platform, and both screens look like their stored frames.
// The credits are captured after a fixed amount of game time that the driver steps by hand, so their
// scrolling shows the same lines on every run. TS_UPDATE_FRAMES=1 rewrites the stored frames.
#include <gtest/gtest.h>

#include "tests/game/driver/DrivenGame.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(MenusTest, TheOptionsSetTheVolumesAndTheDisplayAndTheCreditsScroll) {
    DrivenGame game(TS_MENUS_DRIVER, "menus-session");
    const fs::path options = game.File("options.png"), credits = game.File("credits.png");
    ASSERT_EQ(game.Run({{"TS_OPTIONS_FRAME", options.string()}, {"TS_CREDITS_FRAME", credits.string()}}), 0)
        << game.Report();

    // A new player's volumes apply as the dialog opens; each drag moves its group's volume with
    // its slider: the music's knob 120 pixels left of 750 on a 234-pixel travel, the effects' past
    // the right end. The game starts in full screen; the headless display is as large as the game,
    // so the platform refuses a window: the box goes back on and no choice is kept.
    EXPECT_EQ(game.Output(), "options: effects 750, music 750\n"
                             "music slider at 235, music volume 235\n"
                             "effects slider at 1000, effects volume 1000\n"
                             "full screen on, box on, kept unset\n"
                             "full screen on, box on, kept unset (refused by the display)\n"
                             "options captured\n"
                             "saved: effects 1000, music 235\n"
                             "credits shown\n"
                             "credits captured\n"
                             "back in the menu\n"
                             "exit 0\n")
        << game.Report();
    EXPECT_EQ(game.LogFaults(), "");

    EXPECT_TRUE(MatchesStoredFrame(options, "options.png"));
    EXPECT_TRUE(MatchesStoredFrame(credits, "credits.png"));
}

} // namespace
