// The lessons as a new player meets them on the shipped game: the scripted player (ts_level_player)
// plays each level whose row in tests/records/records.txt has the check "lesson", from a fresh
// player, choosing "Tutorial" and doing at each note what its words say (LessonReader). Every note
// must be one the player's lesson table knows and must move on in time (else the player stops with
// a FAULT and the frame saved), the lesson must end, and the level's record must come out exactly
// as the stored one: so the stored record is proven too, and the replay tests play back a lesson
// that was followed. Each lesson is played a second time by a slow reader, who waits 20 s of game
// time after each note appears: the lesson must end for her too, no step may stall, and no note may
// say what the frame does not show (after a theft, no "empty-handed").
#include <gtest/gtest.h>

#include "tests/game/driver/DrivenGame.h"
#include "tests/support/TTestFolder.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
using TS50::support::TTestFolder;

const fs::path kRecords = fs::path(TS_SOURCE_DIR) / "tests" / "records";

struct Row {
    std::string name;
    int level = 0;
    int priorScore = 0;
    std::set<std::string> checks;
    std::vector<std::string> options;
};

// The rows of records.txt whose level's lesson is played live.
std::vector<Row> LessonRows() {
    std::vector<Row> rows;
    std::ifstream table(kRecords / "records.txt");
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Row row;
        std::string checks;
        if (!(fields >> row.name >> row.level >> row.priorScore >> checks)) continue;
        std::istringstream names(checks);
        for (std::string check; std::getline(names, check, ',');)
            row.checks.insert(check);
        for (std::string option; fields >> option;)
            row.options.push_back(option);
        if (row.checks.count("lesson")) rows.push_back(row);
    }
    return rows;
}

// A row is told by its name.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

class LessonPlay : public ::testing::TestWithParam<Row> {};

// Plays the row's lesson with the scripted player as `make records` runs it
// (tools/levelplayer/make-records.sh), with the extra options given, and checks that every note was
// read and followed to the lesson's end. Answers the player's output.
std::string PlayLesson(DrivenGame& player, const Row& row, const std::vector<std::string>& extra) {
    std::vector<std::string> arguments{std::to_string(row.level), player.File("record.txt").string(),
                                       "--prior-score=" + std::to_string(row.priorScore),
                                       "--home=" + player.File("player").string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    bool buys = false;
    for (const std::string& option : row.options) {
        arguments.push_back(option);
        buys = buys || option.rfind("--buy=", 0) == 0;
    }
    if (!buys) arguments.push_back("--buy-nothing");
    const int code = player.Run(
        {{"TS_DRAWING_OFF", "1"}, {"TS_LESSON_FAULT_FRAME", player.File("fault.png").string()}}, arguments);
    const std::string output = player.Output();
    EXPECT_EQ(output.find("FAULT"), std::string::npos) << output;
    EXPECT_EQ(code, 0) << player.Report();
    EXPECT_NE(output.find("the note reads"), std::string::npos) << "no lesson's note was read\n" << output;
    EXPECT_NE(output.find("the lesson is over"), std::string::npos) << output;
    return output;
}

TEST_P(LessonPlay, FollowsEveryNoteToTheLessonsEndAndMakesTheStoredRecord) {
    const Row& row = GetParam();
    DrivenGame player(TS_LEVEL_PLAYER, "lesson-" + row.name);
    const fs::path record = player.File("record.txt");
    const std::string output = PlayLesson(player, row, {});
    if (row.checks.count("tryagain"))
        EXPECT_NE(output.find("Try Again"), std::string::npos) << "no note said to try again\n" << output;
    EXPECT_EQ(TTestFolder::ReadText(record), TTestFolder::ReadText(kRecords / (row.name + ".txt")))
        << "the lesson played today makes another record than tests/records/" << row.name
        << ".txt (make records RECORDS='^" << row.name << "$' after an intended change)\n"
        << output;
}

// The same lesson read slowly, up to its end (the level's own play and record are the fast one's).
TEST_P(LessonPlay, ASlowReaderFollowsEveryNoteToTheLessonsEnd) {
    const Row& row = GetParam();
    DrivenGame player(TS_LEVEL_PLAYER, "slow-lesson-" + row.name);
    const std::string output = PlayLesson(player, row, {"--reader-pace=20", "--until-lesson-over"});
    if (row.checks.count("thief-off"))
        EXPECT_NE(output.find("ran off empty-handed"), std::string::npos)
            << "the slow reader did not see the thief driven off\n"
            << output;
}

INSTANTIATE_TEST_SUITE_P(Shipped, LessonPlay, ::testing::ValuesIn(LessonRows()),
                         [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });
} // namespace
