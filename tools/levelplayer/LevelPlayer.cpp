// The scripted player: plays one level of the game from a fresh player through real input and keeps
// the level's record.
//
//     ts_level_player <level> <record> [--skip-tutorial] [--wrong-seat-once] [--idle-after=<s>]
//                     [--ignore-thief] [--buy=<item,...>] [--buy-nothing] [--prior-score=<n>]
//                     [--allow-loss] [--keep-units] [--home=<folder>] [--reader-pace=<s>]
//                     [--until-lesson-over]
//
// It starts the game headless in a fresh home (a folder of its own below the system's temporary
// folder unless --home names one), opens the level directly, runs the game's time in the fixed
// frames the replay tests use and, each frame, makes the move its rules choose (PlayPolicy), aimed
// where its target is drawn; while a lesson's note shows it does what the note's words ask
// (LessonReader), or skips the lesson with --skip-tutorial (--wrong-seat-once first misses the
// seat a lesson asks for, to see its answer; --reader-pace=<s> waits that many seconds of game
// time after each note appears before doing what it says, as a slow reader; --until-lesson-over
// stops with 0 once the lesson's last note has gone, keeping no record). Unless told otherwise it buys what
// the shop has that it can afford, cheapest first, and places the units during the day where they help
// (--keep-units leaves them in the bar). When the level's result card shows it copies the level's record to
// <record> and prints one line, "level <L> <win|lose> score <S> stars <N>". Its exit code is 0 for a win (or
// any result with --allow-loss), 1 for a loss, 2 for a usage error, 3 when the level never ended and 5 when a
// lesson's note stalled or said what the player cannot follow (a "FAULT:" line, the frame saved) or
// when a frame it was to look at could not be completed (a "FAULT:" line: it never aims at a frame
// with pictures still loading).
#include "game/framework/KGameInput.h"
#include "game/level/KGameData.h"
#include "game/level/KStage.h"
#include "game/progress/Venue.h"
#include "tests/game/driver/FrameCapture.h"
#include "tests/game/driver/LevelSession.h"
#include "tests/game/driver/PlayPolicy.h"
#include "tests/game/driver/ScriptedUser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace TS50;

namespace {
struct Arguments {
    LevelSession::Options session;
    PlayPolicy::Options policy;
    std::string record;
    std::string home;
    bool allowLoss = false;
    bool untilLessonOver = false;
};

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool Parse(int argc, char** argv, Arguments& out) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--skip-tutorial") {
            out.policy.skipTutorial = true;
        } else if (argument == "--wrong-seat-once") {
            out.policy.wrongSeatOnce = true;
        } else if (StartsWith(argument, "--idle-after=")) {
            out.policy.idleAfter = std::atoi(argument.c_str() + 13) * 1000;
        } else if (argument == "--ignore-thief") {
            out.policy.ignoreThief = true;
        } else if (StartsWith(argument, "--buy=")) {
            std::istringstream items(argument.substr(6));
            for (std::string item; std::getline(items, item, ',');)
                out.policy.buy.push_back(std::atoi(item.c_str()));
        } else if (argument == "--buy-nothing") {
            out.policy.buyNothing = true;
        } else if (argument == "--keep-units") {
            out.policy.place = false;
        } else if (StartsWith(argument, "--prior-score=")) {
            out.session.priorScore = std::atoi(argument.c_str() + 14);
        } else if (StartsWith(argument, "--reader-pace=")) {
            out.policy.lessonPace =
                static_cast<uint32_t>(std::max(std::atoi(argument.c_str() + 14), 0)) * 1000u;
        } else if (argument == "--until-lesson-over") {
            out.untilLessonOver = true;
        } else if (argument == "--allow-loss") {
            out.allowLoss = true;
        } else if (StartsWith(argument, "--home=")) {
            out.home = argument.substr(7);
        } else if (StartsWith(argument, "--")) {
            std::fprintf(stderr, "unknown option %s\n", argument.c_str());
            return false;
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.size() != 2) return false;
    out.session.level = std::atoi(positional[0].c_str());
    out.record = positional[1];
    return out.session.level >= 1 && out.session.level <= kLastLevel;
}

int Stars(const KGameData& data) {
    int stars = 0;
    for (int goal : data.GetGoals())
        if (goal > 0 && data.GetScore() >= goal) ++stars;
    return std::min(stars, 3);
}

// TS_PLAYER_FRAME=<file.png>@<ms>: the frame at that level time, for a look at what the player saw.
void CaptureWhenAsked() {
    static FrameCapture capture;
    static bool done = false;
    const char* asked = std::getenv("TS_PLAYER_FRAME");
    const char* at = asked ? std::strchr(asked, '@') : nullptr;
    if (done || !at) return;
    if (!capture.IsRunning() &&
        LevelSession::LevelMilliseconds() >= static_cast<uint32_t>(std::atoi(at + 1))) {
        capture.Start(1024, 768);
        return;
    }
    bool written = false;
    if (capture.IsRunning() && capture.Poll(std::string(asked, at), written)) done = true;
}

// The exit code after a lesson's FAULT.
constexpr int kLessonFault = 5;

} // namespace

int main(int argc, char** argv) {
    Arguments arguments;
    if (!Parse(argc, argv, arguments)) {
        std::fprintf(stderr, "usage: ts_level_player <level> <record> [--skip-tutorial] [--wrong-seat-once] "
                             "[--idle-after=<s>] [--ignore-thief] [--buy=<item,...>] [--buy-nothing] "
                             "[--prior-score=<n>] [--allow-loss] [--keep-units] [--home=<folder>] "
                             "[--reader-pace=<s>] [--until-lesson-over]\n");
        return 2;
    }
    const std::string record = std::filesystem::absolute(arguments.record).string();
    std::string home = arguments.home;
    if (home.empty())
        home = (std::filesystem::temp_directory_path() / ("ts_level_player." + std::to_string(getpid())))
                   .string();
    LevelSession::UseFreshHome(home);

    PlayPolicy policy(arguments.policy);
    const int level = arguments.session.level;
    const bool allowLoss = arguments.allowLoss;
    const bool untilLessonOver = arguments.untilLessonOver;
    char* programOnly[] = {argv[0], nullptr};
    const int code = LevelSession::Run(
        1, programOnly, arguments.session,
        [&policy, untilLessonOver](KStage& stage, int) {
            CaptureWhenAsked();
            PlayPolicy::Perform(policy.Next(stage, static_cast<int>(LevelSession::LevelMilliseconds())));
            if (!policy.Eye().Fault().empty()) {
                ScriptedUser::Say("FAULT: " + policy.Eye().Fault());
                LevelSession::Quit(kLessonFault);
            } else if (policy.LessonFailed())
                LevelSession::Quit(kLessonFault);
            else if (untilLessonOver && policy.LessonOver())
                LevelSession::Quit(0);
        },
        [&](KStage& stage) {
            // The record is written as the level's recording stops.
            KGameInput::GetInstance()->SaveRecord();
            std::error_code error;
            std::filesystem::copy_file(LevelSession::DiskPath(KStage::RecordFileName(level).CStr()), record,
                                       std::filesystem::copy_options::overwrite_existing, error);
            const bool won = stage.IsWon();
            const KGameData* data = stage.GetGameData().get();
            std::printf("level %d %s score %d stars %d\n", level, won ? "win" : "lose",
                        data ? data->GetScore() : 0, data ? Stars(*data) : 0);
            std::fflush(stdout);
            if (error)
                std::fprintf(stderr, "cannot copy the record to %s: %s\n", record.c_str(),
                             error.message().c_str());
            LevelSession::Quit(error ? 4 : won || allowLoss ? 0 : 1);
        });
    if (arguments.home.empty()) {
        std::error_code error;
        std::filesystem::remove_all(home, error);
    }
    return code;
}