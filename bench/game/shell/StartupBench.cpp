// Start-up of the game: for each run, the time from starting the process to the first frame that
// shows the main menu, and the peak resident memory at that frame. Each run starts from an empty
// user folder, headless (SDL's offscreen driver unless one is set, OpenAL Soft's null output).
// Prints every run and the medians.
//
//   bench_game_shell_startup [runs]      (7 by default)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {
struct Run {
    double milliseconds = -1;
    long peakKilobytes = -1;
};

// Starts the probe and reads its one line; the clock stops when the line arrives.
Run Once(const fs::path& home) {
    fs::remove_all(home);
    fs::create_directories(home / "data");
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string program = TS_MENU_PROBE;
    std::string multiple = "--multiple";
    char* argv[] = {program.data(), multiple.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    Run run;
    if (spawned == 0) {
        std::string line;
        char c = 0;
        while (read(pipeEnds[0], &c, 1) == 1 && c != '\n')
            line += c;
        const auto end = std::chrono::steady_clock::now();
        if (line.rfind("menu ", 0) == 0) {
            run.milliseconds = std::chrono::duration<double, std::milli>(end - start).count();
            run.peakKilobytes = std::atol(line.c_str() + 5);
        }
        waitpid(pid, nullptr, 0);
    }
    close(pipeEnds[0]);
    return run;
}

template <class T> T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!std::getenv("ALSOFT_DRIVERS")) setenv("ALSOFT_DRIVERS", "null", 1);
    const fs::path home = fs::temp_directory_path() / ("lustrin-startup-" + std::to_string(getpid()));

    std::vector<double> times;
    std::vector<long> peaks;
    for (int i = 0; i < runs; ++i) {
        const Run run = Once(home);
        if (run.milliseconds < 0) {
            std::fprintf(stderr, "run %d: the probe did not reach the main menu\n", i + 1);
            fs::remove_all(home);
            return 1;
        }
        std::printf("run %d: %.1f ms to the first main-menu frame, peak resident %.1f MB\n", i + 1,
                    run.milliseconds, run.peakKilobytes / 1024.0);
        times.push_back(run.milliseconds);
        peaks.push_back(run.peakKilobytes);
    }
    fs::remove_all(home);
    std::printf("median of %d runs: %.1f ms to the first main-menu frame, peak resident %.1f MB\n", runs,
                Median(times), Median(peaks) / 1024.0);
    return 0;
}
