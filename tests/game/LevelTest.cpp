// Level 1 as a player meets it: the driven program (the game's own start-up and callbacks) names a
// player, presses "Play", opens level 1's door on the venue map and, behind the loading screen, level
// 1's shop opens on its intro. Its opening frame matches the stored one; past the intro the first
// customers come in; leaving the level keeps its input in "user:record1.txt"; a second run with the
// replay flag plays that record back and shows the same frames, customers and their moods too. Levels that
// end without customers lead on through their result cards. TS_UPDATE_FRAMES=1 rewrites the stored frames
// from this run.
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
                             "closed the intro and clicked the floor twice\n"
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

// Level 1 with its intro, its display in the middle of the day with all three stars, its WIN card
// leading to level 2 with the result stored; level 2 lost at once (its goal is 1) stores nothing and
// its LOSE card opens it again. Customers are a stand-in the driver controls.
TEST(LevelTest, AWonLevelLeadsToTheNextAndALostOneIsPlayedAgain) {
    DrivenGame game(TS_LEVELEND_DRIVER, "level-end");
    const fs::path hud = game.File("hud.png"), win = game.File("win.png");
    ASSERT_EQ(game.Run({{"TS_LEVEL_FRAME_HUD", hud.string()}, {"TS_LEVEL_FRAME_WIN", win.string()}}), 0)
        << game.Report();
    EXPECT_EQ(game.Output(),
              "level 1 shown with its intro\n"
              "intro closed\n"
              "display captured\n"
              "WIN shown\n"
              "WIN captured\n"
              "next level chosen\n"
              "level 2 shown; stored score_level1 350, stars_level1 3, unlocked_level2 1, lastLevel 1\n"
              "LOSE shown\n"
              "retry chosen\n"
              "level 2 shown again; stored unlocked_level3 -1\n"
              "quit asked\n"
              "exit 0\n")
        << game.Report();
    EXPECT_EQ(game.LogFaults(), "");
    // The won stars' glints are particles whose start waits on their pictures' loading, so they may
    // be a frame apart: the card's three stars and the display's sockets are left out.
    const auto starGlints = [](int x, int y) {
        return (x >= 380 && x < 640 && y >= 390 && y < 485) || (x >= 925 && y < 50);
    };
    EXPECT_TRUE(MatchesStoredFrame(hud, "level1-display.png", starGlints));
    EXPECT_TRUE(MatchesStoredFrame(win, "level1-win.png", starGlints));
}

// The shops of venues 2 and 3 as a player meets them on a full day: every showcase, table, the safe
// and the assistant on their places, the venue's own dressing (venue 2's fountain, venue 3's columns)
// and the first groups waiting beside their showcases, against stored frames; and the shopkeeper can
// walk to every showcase, the safe, the assistant and every table (the driver names any she cannot
// reach).
TEST(LevelTest, VenuesTwoAndThreeShowTheirShopsInTheMiddleOfADay) {
    struct sVenueCase {
        int venue;
        int level;
        int standPoints; // four showcases, the safe, the assistant and the tables
    };
    for (const sVenueCase c : {sVenueCase{2, 19, 10}, sVenueCase{3, 31, 9}}) {
        SCOPED_TRACE("venue " + std::to_string(c.venue));
        DrivenGame game(TS_VENUE_DRIVER, "venue" + std::to_string(c.venue));
        const fs::path day = game.File("day.png");
        ASSERT_EQ(game.Run({{"TS_VENUE_LEVEL", std::to_string(c.level)},
                            {"TS_VENUE_FRAME_AT", "900"},
                            {"TS_VENUE_FRAME", day.string()}}),
                  0)
            << game.Report();
        EXPECT_EQ(game.Output(), "level " + std::to_string(c.level) + " shown in venue " +
                                     std::to_string(c.venue) +
                                     "\n"
                                     "shop and intro closed\n"
                                     "day captured\n"
                                     "stand points checked: " +
                                     std::to_string(c.standPoints) +
                                     "\n"
                                     "quit asked\n"
                                     "exit 0\n")
            << game.Report();
        EXPECT_EQ(game.LogFaults(), "");
        EXPECT_TRUE(MatchesStoredFrame(day, "venue" + std::to_string(c.venue) + "-level.png"));
    }
}
// Each later venue's shop in the middle of its busiest day: the level opened directly, as "Play"
// opens the player's level, with the shop and the intro closed from a stored record, and captured
// once the first groups wait at their showcases. The frames show every object on its place and the
// people standing on open floor.
TEST(LevelTest, LaterVenuesMidLevelMatchTheirStoredFrames) {
    struct sVenue {
        int venue;
        int level;
    };
    for (const sVenue& c : {sVenue{4, 48}, sVenue{5, 60}}) {
        SCOPED_TRACE("venue " + std::to_string(c.venue));
        const std::string stem = "venue" + std::to_string(c.venue) + "-level";
        DrivenGame game(TS_VENUELEVEL_DRIVER, stem);
        fs::create_directories(game.UserFolder());
        fs::copy_file(fs::path(TS_SOURCE_DIR) / "tests" / "data" / "game" / (stem + "-record.txt"),
                      game.UserFolder() / ("record" + std::to_string(c.level) + ".txt"));
        const fs::path frame = game.File("frame.png");
        ASSERT_EQ(game.Run({{"TS_VENUE_LEVEL", std::to_string(c.level)}, {"TS_VENUE_FRAME", frame.string()}},
                           {"options=replay=1"}),
                  0)
            << game.Report();
        EXPECT_EQ(game.Output(), "level " + std::to_string(c.level) + " shown in venue " +
                                     std::to_string(c.venue) +
                                     ", replaying\n"
                                     "the level runs\n"
                                     "captured with customers on the floor\n"
                                     "quit asked\n"
                                     "exit 0\n")
            << game.Report();
        EXPECT_EQ(game.LogFaults(), "");
        EXPECT_TRUE(MatchesStoredFrame(frame, stem + ".png"));
    }
}

// The last level won (with two stars, as the developer's key wins it) leads on through "Next Day" to
// the town, whose continue button leads to the closing card, its own picture with one button back to
// the main menu; the win stored the sixth venue as started, the campaign done.
TEST(LevelTest, TheLastLevelsWinLeadsThroughTheTownToTheClosingCard) {
    DrivenGame game(TS_VENUELEVEL_DRIVER, "closing-card");
    const fs::path frame = game.File("closing.png");
    ASSERT_EQ(game.Run({{"TS_VENUE_LEVEL", "60"},
                        {"TS_VENUE_FRAME_AT", "150"},
                        {"TS_VENUE_WIN", "1"},
                        {"TS_VENUE_FRAME_END", frame.string()}}),
              0)
        << game.Report();
    EXPECT_EQ(game.Output(), "level 60 shown in venue 5, recording\n"
                             "the level runs\n"
                             "WIN shown\n"
                             "the town's continue leads to goEndGameScreen\n"
                             "closing card shown and captured, started_venue6 1\n"
                             "main menu shown\n"
                             "quit asked\n"
                             "exit 0\n")
        << game.Report();
    EXPECT_EQ(game.LogFaults(), "");
    EXPECT_TRUE(MatchesStoredFrame(frame, "venue5-closing-card.png"));
}

} // namespace
