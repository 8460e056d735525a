#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// A driven game program run as a player meets it: from the program folder it was built in, with a
// fresh user folder of its own below the test's data home, its standard output and error kept in
// files beside it.
class DrivenGame {
public:
    using Environment = std::vector<std::pair<std::string, std::string>>;

    DrivenGame(std::string program, const std::string& topic);

    // Runs the program to its end with these variables set besides the headless ones and these
    // arguments; answers its exit code (-1000 when a signal ended it, -2000 when it could not start).
    int Run(const Environment& environment = {}, const std::vector<std::string>& arguments = {});
    // The same on a display of its own: a virtual X screen of that size ("1280x1024x24") without a
    // window manager.
    int RunOnScreen(const std::string& screen, const Environment& environment = {});

    std::filesystem::path Home() const { return m_home; }
    // Where the program keeps its log and preferences.
    std::filesystem::path UserFolder() const;
    // A file below the home for the program to write, such as a captured frame.
    std::filesystem::path File(const std::string& name) const { return m_home / name; }
    std::string Output() const;
    // The lines of the standard output that start with the word, each with its line end.
    std::string OutputLinesStartingWith(const std::string& word) const;
    // Standard output and error and the log, for a failure's message.
    std::string Report() const;
    // The lines of the log that speak of a script or engine fault.
    std::string LogFaults() const;

private:
    int Spawn(std::vector<std::string> arguments, const Environment& environment);

    std::string m_program;
    std::filesystem::path m_home;
};

// A frame the program captured, against the stored one of that name in tests/data/game (see
// support::MatchesStoredFrame, which rewrites it with TS_UPDATE_FRAMES=1).
::testing::AssertionResult MatchesStoredFrame(const std::filesystem::path& frame, const std::string& stored,
                                              const std::function<bool(int x, int y)>& ignored = nullptr);
