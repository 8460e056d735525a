// The developer's keys that open a level load it as the venue map's door does: Z on the venue map,
// Q in a level (a win and the next level) and Z again on a map reached with F8, pressed before any
// click. Each level comes behind its loading screen, and shows its floor, walls and furniture: the
// captured frames are not the black of a level whose pictures never loaded.
#include <gtest/gtest.h>

#include "tests/game/driver/DrivenGame.h"
#include "tests/support/FramePng.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {
using TS50::support::FramePng;

// The share of the frame's pixels, below the display's band and above its shop bar, that are
// nearly black.
double BlackShare(const fs::path& file) {
    FramePng frame;
    if (!frame.Read(file.string())) return 1.0;
    size_t black = 0, all = 0;
    for (int y = 60; y < 660; ++y)
        for (int x = 0; x < frame.width; ++x, ++all) {
            const uint32_t p = frame.pixels[static_cast<size_t>(y * frame.width + x)];
            if (((p >> 16) & 0xff) < 24 && ((p >> 8) & 0xff) < 24 && (p & 0xff) < 24) ++black;
        }
    return all ? static_cast<double>(black) / static_cast<double>(all) : 1.0;
}

TEST(DevKeysTest, DeveloperKeysOpenLevelsBehindTheirLoadingScreens) {
    DrivenGame game(TS_DEVKEYS_DRIVER, "devkeys");
    const fs::path frames[] = {game.File("z.png"), game.File("q.png"), game.File("f8z.png")};
    ASSERT_EQ(game.Run({{"TS_KEYS_FRAME_1", frames[0].string()},
                        {"TS_KEYS_FRAME_2", frames[1].string()},
                        {"TS_KEYS_FRAME_3", frames[2].string()}},
                       {"options=cheat=1"}),
              0)
        << game.Report();
    EXPECT_EQ(game.Output(), "venue map shown; Z\n"
                             "loading shown\n"
                             "level 1 shown\n"
                             "level captured\n"
                             "Q\n"
                             "loading shown\n"
                             "level 2 shown\n"
                             "level captured\n"
                             "F8\n"
                             "venue map shown; Z\n"
                             "loading shown\n"
                             "level 2 shown\n"
                             "level captured\n"
                             "quit asked\n"
                             "exit 0\n")
        << game.Report();
    EXPECT_EQ(game.LogFaults(), "");
    for (const fs::path& frame : frames)
        EXPECT_LT(BlackShare(frame), 0.05) << frame << ": the floor is not drawn";
}

} // namespace
