// A level replayed, measured frame by frame: the probe (the game's own program) opens the level from
// an empty user folder, headless (SDL's offscreen driver unless one is set, OpenAL Soft's null
// output), and runs one minute of its time in 16 ms steps as fast as the machine draws them, playing
// the level's record back when one is given. Prints the frames measured, the median and the 99th
// percentile of the frame time in milliseconds and the peak resident memory.
//
//   bench_game_level_replay [record file|-] [level|busiest] [frames] [--probe PROGRAM]
//
// The record is a file the game wrote when the level was played ("record<L>.txt" in the user
// folder); without one (or with "-") the level runs without input, with whatever it holds.
// "busiest" picks the level with the most customers and floor objects (showcases and tables) among
// the levels of the program folder the probe starts from. "--probe" runs another build's probe (a
// copy of one beside this build's, so that it starts with the same assets), to compare two builds.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t Count(const std::string& text, const std::string& what, size_t from = 0) {
    size_t count = 0;
    for (size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// The level of the folder with the most customers in its day and showcases and tables on its
// floor (the later one of equals), and that number; 0 when the folder holds no level.
int BusiestLevel(const fs::path& levels, size_t& weight) {
    int busiest = 0;
    weight = 0;
    for (int level = 1; level <= 60; ++level) {
        const std::string day = ReadText(levels / ("level" + std::to_string(level) + ".xml"));
        const std::string floor = ReadText(levels / ("maplevel" + std::to_string(level) + ".xml"));
        const size_t schedule = day.find("<customers>");
        if (schedule == std::string::npos) continue;
        const size_t here =
            Count(day, "<customer ", schedule) + Count(floor, "<cabinet") + Count(floor, "<chair");
        if (here >= weight) {
            weight = here;
            busiest = level;
        }
    }
    return busiest;
}
} // namespace

int main(int argc, char** argv) {
    std::string probe = TS_LEVEL_PROBE;
    std::vector<std::string> given;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--probe" && i + 1 < argc)
            probe = argv[++i];
        else
            given.push_back(argv[i]);
    }
    const std::string record = given.size() > 0 && given[0] != "-" ? given[0] : "";
    std::string level = given.size() > 1 ? given[1] : "3";
    if (level == "busiest") {
        size_t weight = 0;
        const int busiest = BusiestLevel(fs::path(probe).parent_path() / "assets" / "levels", weight);
        if (busiest == 0) {
            std::fprintf(stderr, "no level beside the probe\n");
            return 1;
        }
        level = std::to_string(busiest);
        std::printf("the busiest level is %s: %zu customers, showcases and tables\n", level.c_str(), weight);
    }
    const std::string frames = given.size() > 2 ? given[2] : "3750";
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!std::getenv("ALSOFT_DRIVERS")) setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("TS_BENCH_LEVEL", level.c_str(), 1);
    setenv("TS_BENCH_FRAMES", frames.c_str(), 1);

    const fs::path home = fs::temp_directory_path() / ("lustrin-level-" + std::to_string(getpid()));
    fs::remove_all(home);
    const fs::path user = home / "data" / "Red Lark" / "lustrin_survey";
    fs::create_directories(user);
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    std::vector<std::string> arguments = {probe, "--multiple", "options=vsyncwinmode=0"};
    if (!record.empty()) {
        std::error_code error;
        fs::copy_file(record, user / ("record" + level + ".txt"), error);
        if (error) {
            std::fprintf(stderr, "cannot copy the record %s: %s\n", record.c_str(), error.message().c_str());
            return 1;
        }
        arguments.push_back("options=replay=1");
    }

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return 1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argvOut;
    for (std::string& argument : arguments)
        argvOut.push_back(argument.data());
    argvOut.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, probe.c_str(), &actions, nullptr, argvOut.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string line;
    if (spawned == 0) {
        char c = 0;
        while (read(pipeEnds[0], &c, 1) == 1 && c != '\n')
            line += c;
        waitpid(pid, nullptr, 0);
    }
    close(pipeEnds[0]);
    fs::remove_all(home);

    unsigned long count = 0;
    double median = 0, p99 = 0;
    long peak = 0;
    if (std::sscanf(line.c_str(), "frames %lu median %lf p99 %lf peak %ld", &count, &median, &p99, &peak) !=
        4) {
        std::fprintf(stderr, "the probe did not finish the level: \"%s\"\n", line.c_str());
        return 1;
    }
    std::printf(
        "level %s%s: %lu frames of 16 ms, median %.2f ms, 99th percentile %.2f ms, peak resident %.1f MB\n",
        level.c_str(), record.empty() ? "" : ", replayed", count, median, p99, peak / 1024.0);
    return 0;
}
