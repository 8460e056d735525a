// Level 1 as a player meets it: the driven program (the game's own start-up and callbacks) names a
// player, presses "Play", opens level 1's door on the venue map and, behind the loading screen, level 1's
// shop opens. Its opening frame matches the stored one; leaving the level keeps its input in
// "user:record1.txt"; a second run with the replay flag plays that record back and shows the same frames.
// TS_UPDATE_FRAMES=1 rewrites the stored frame from this run.
#include <gtest/gtest.h>

#include "tests/game/driver/DrivenGame.h"
#include "tests/support/FramePng.h"
#include "tests/support/TTestFolder.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {
using TS50::support::FramePng;
using TS50::support::TTestFolder;

TEST(LevelTest, PlayOpensLevelOneWhoseRecordPlaysBackToTheSameFrames) {
    DrivenGame game(TS_LEVEL_DRIVER, "level-one");
    const fs::path open = game.File("open.png"), later = game.File("later.png"),
                   replayedOpen = game.File("replayed-open.png"),
                   replayedLater = game.File("replayed-later.png");
    ASSERT_EQ(game.Run({{"TS_LEVEL_FRAME_OPEN", open.string()}, {"TS_LEVEL_FRAME_LATER", later.string()}}), 0)
        << game.Report();
    EXPECT_EQ(game.Output(), "venue map shown\n"
                             "loading shown\n"
                             "level 1 shown in venue 1, recording\n"
                             "opening captured\n"
                             "clicked the floor three times\n"
                             "later captured\n"
                             "quit asked\n"
                             "exit 0\n")
        << game.Report();
    EXPECT_EQ(game.LogFaults(), "");
    EXPECT_TRUE(MatchesStoredFrame(open, "level1-open.png"));

    // The seed first, then a press and a release for each click, at their times in the level.
    const std::string record = TTestFolder::ReadText(game.UserFolder() / "record1.txt");
    size_t presses = 0, releases = 0;
    for (size_t at = record.find("mousedown"); at != std::string::npos; at = record.find("mousedown", at + 1))
        ++presses;
    for (size_t at = record.find("mouseup"); at != std::string::npos; at = record.find("mouseup", at + 1))
        ++releases;
    EXPECT_EQ(record.rfind("seed", 0), 0u) << record;
    EXPECT_EQ(presses, 3u) << record;
    EXPECT_EQ(releases, 3u) << record;

    ASSERT_EQ(game.Run({{"TS_LEVEL_FRAME_OPEN", replayedOpen.string()},
                        {"TS_LEVEL_FRAME_LATER", replayedLater.string()}},
                       {"options=replay=1"}),
              0)
        << game.Report();
    EXPECT_EQ(game.Output(), "venue map shown\n"
                             "loading shown\n"
                             "level 1 shown in venue 1, replaying\n"
                             "opening captured\n"
                             "moved over the floor\n"
                             "later captured\n"
                             "quit asked\n"
                             "exit 0\n")
        << game.Report();
    EXPECT_EQ(TTestFolder::ReadText(game.UserFolder() / "record1.txt"), record)
        << "a playback records nothing";
    for (const auto& [first, second] : {std::pair{open, replayedOpen}, std::pair{later, replayedLater}}) {
        FramePng recorded, replayed;
        ASSERT_TRUE(recorded.Read(first.string()) && replayed.Read(second.string())) << first;
        EXPECT_EQ(replayed.DifferenceFrom(recorded), "") << second.filename();
    }
}

} // namespace
