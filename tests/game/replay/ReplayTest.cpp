// The stored level records (tests/records), each played back by the game's program from a fresh
// player: one ctest per record (CMakeLists.txt registers "Replay.<record>" for every row of
// tests/records/records.txt whose record exists, TS_REPLAY_NAME naming it), and one that every level
// under content/levels has a record or is listed in tests/records/unrecorded.txt.
//
// A row of records.txt: the record's name, its level, the score given to the venue's earlier levels,
// what the playback must show (comma-separated checks, below) and the scripted player's options.
#include <gtest/gtest.h>

#include "tests/game/driver/DrivenGame.h"
#include "tests/support/TTestFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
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
};

std::vector<Row> ReadTable() {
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
        rows.push_back(row);
    }
    return rows;
}

// What the driver printed, by the first word of each pair: "level", "score", "stars", "angry", ...
struct Playback {
    int exitCode = 0;
    std::string output;
    std::string result;
    std::map<std::string, int> numbers;

    int operator[](const std::string& key) const {
        const auto found = numbers.find(key);
        return found == numbers.end() ? -1 : found->second;
    }
};

Playback Play(const Row& row, const std::string& topic) {
    DrivenGame game(TS_REPLAY_DRIVER, topic);
    fs::create_directories(game.UserFolder());
    fs::copy_file(kRecords / (row.name + ".txt"),
                  game.UserFolder() / ("record" + std::to_string(row.level) + ".txt"));
    Playback playback;
    DrivenGame::Environment environment{{"TS_REPLAY_LEVEL", std::to_string(row.level)},
                                        {"TS_REPLAY_PRIOR_SCORE", std::to_string(row.priorScore)}};
    if (row.checks.count("next") || row.checks.count("town"))
        environment.emplace_back("TS_REPLAY_THEN", "next");
    playback.exitCode = game.Run(environment, {"options=replay=1"});
    playback.output = game.Output();
    std::smatch match;
    if (std::regex_search(playback.output, match,
                          std::regex("level \\d+ (win|lose) score (-?\\d+) stars (\\d)")))
        playback.result = match[1];
    const std::regex pair("([A-Za-z_0-9]+) (-?\\d+)");
    for (auto at = std::sregex_iterator(playback.output.begin(), playback.output.end(), pair);
         at != std::sregex_iterator(); ++at)
        playback.numbers.emplace((*at)[1], std::stoi((*at)[2]));
    EXPECT_EQ(game.LogFaults(), "") << game.Report();
    EXPECT_EQ(playback.exitCode, 0) << game.Report();
    // The developer's sign that the level plays a record, not the player.
    EXPECT_GT(playback["replay_box"], 0) << playback.output;
    return playback;
}

TEST(Replay, Record) {
    const char* name = std::getenv("TS_REPLAY_NAME");
    ASSERT_NE(name, nullptr) << "TS_REPLAY_NAME names the record to play back";
    Row row;
    for (const Row& candidate : ReadTable())
        if (candidate.name == name) row = candidate;
    ASSERT_EQ(row.name, name) << "no row for " << name << " in records.txt";
    const int level = row.level;
    const std::string l = std::to_string(level);

    const Playback playback = Play(row, "replay-" + row.name);
    if (row.checks.count("lose")) {
        EXPECT_EQ(playback.result, "lose") << playback.output;
    } else {
        EXPECT_EQ(playback.result, "win") << playback.output;
        EXPECT_GE(playback["stars"], 1) << playback.output;
        // The won level is stored in the player's progress.
        EXPECT_EQ(playback["score_level" + l], playback["score"]) << playback.output;
        EXPECT_EQ(playback["stars_level" + l], playback["stars"]) << playback.output;
        EXPECT_EQ(playback["unlocked_level" + std::to_string(level + 1)], 1) << playback.output;
        EXPECT_EQ(playback["lastLevel"], level) << playback.output;
    }
    if (row.checks.count("angry")) EXPECT_GE(playback["angry"], 1) << playback.output;
    if (row.checks.count("thief-off")) {
        EXPECT_GE(playback["thieves"], 1) << playback.output;
        EXPECT_EQ(playback["thefts"], 0) << playback.output;
    }
    if (row.checks.count("theft")) EXPECT_GE(playback["thefts"], 1) << playback.output;
    if (row.checks.count("placed"))
        for (const char* kind : {"customers", "player", "chairs", "cabinets"})
            EXPECT_GE(playback[std::string("placed_") + kind], 1)
                << "no upgrade for the " << kind << " was placed from the bar\n"
                << playback.output;
    if (row.checks.count("next"))
        EXPECT_NE(playback.output.find("level " + std::to_string(level + 1) + " shown"), std::string::npos)
            << playback.output;
    if (row.checks.count("town"))
        EXPECT_NE(playback.output.find("town shown"), std::string::npos) << playback.output;
    if (row.checks.count("twice")) {
        // The same record again: the same result, score and counts.
        const Playback again = Play(row, "replay-" + row.name + "-again");
        EXPECT_EQ(again.result, playback.result);
        EXPECT_EQ(again.numbers, playback.numbers) << again.output << "\nthe first time:\n"
                                                   << playback.output;
    }
}

TEST(Replay, EveryLevelHasARecord) {
    std::set<int> recorded;
    for (const Row& row : ReadTable())
        if (fs::exists(kRecords / (row.name + ".txt"))) recorded.insert(row.level);
    std::set<int> allowed;
    std::ifstream allowList(kRecords / "unrecorded.txt");
    for (std::string line; std::getline(allowList, line);)
        if (!line.empty() && line[0] != '#') allowed.insert(std::atoi(line.c_str()));
    std::string missing;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(fs::path(TS_SOURCE_DIR) / "content" / "levels")) {
        std::smatch match;
        const std::string file = entry.path().filename().string();
        if (!std::regex_match(file, match, std::regex("level(\\d+)\\.xml"))) continue;
        const int level = std::stoi(match[1]);
        if (!recorded.count(level) && !allowed.count(level)) missing += " " + std::to_string(level);
    }
    EXPECT_EQ(missing, "")
        << "levels without a record in tests/records/records.txt (make records), nor listed in "
           "tests/records/unrecorded.txt";
}
} // namespace
