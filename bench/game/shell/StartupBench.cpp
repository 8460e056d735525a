// Start-up of the game: for each run, the time from starting the process to the first presented
// frame that shows the main menu, and the peak resident memory at that frame. Two cases of the game
// take turns: a fresh user folder (every run starts from an empty one), and a user folder where a
// player was already made (made once, before the rounds). With --peer DIR the peer engine's hello
// world in DIR (bench/render/quads/hello) takes its turn in every round too, timed the same way to
// its first presented frame. With --like DIR the like-for-like peer in DIR (bench/game/shell/peer:
// the peer engine loading the game's general library and drawing the menu's first frame, from the
// assets beside the probe) takes its turn as well. The case that starts a round changes from round
// to round. Runs inherit the display (SDL_VIDEODRIVER, else DISPLAY, else SDL's offscreen driver)
// and OpenAL Soft's null output. Prints every run, then the medians over the rounds with the ratios
// to the peer's hello world and to the like-for-like peer.
//
//   bench_game_shell_startup [rounds] [--peer DIR] [--like DIR] [--probe PROGRAM]   (7 rounds by default)
//
// --probe starts another build's probe (bench_menu_probe beside its lustrin), to compare builds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

void MakeHome(const fs::path& home) {
    fs::remove_all(home);
    fs::create_directories(home / "data");
    fs::create_directories(home / "run");
    fs::permissions(home / "run", fs::perms::owner_all);
}

// Starts the program with the user folders below home and reads its first line, "menu <kB>"; the
// clock stops when the line arrives.
Run Once(const fs::path& home, std::vector<std::string> arguments) {
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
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
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Case {
    const char* name;
    std::vector<double> times;
    std::vector<double> peaks;
};

double LoadAverage() {
    double load = -1;
    if (FILE* file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf", &load) != 1) load = -1;
        std::fclose(file);
    }
    return load;
}
} // namespace

int main(int argc, char** argv) {
    int rounds = 7;
    std::string peer;
    std::string like;
    std::string probe = TS_MENU_PROBE;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--peer") == 0 && i + 1 < argc)
            peer = argv[++i];
        else if (std::strcmp(argv[i], "--like") == 0 && i + 1 < argc)
            like = argv[++i];
        else if (std::strcmp(argv[i], "--probe") == 0 && i + 1 < argc)
            probe = argv[++i];
        else
            rounds = std::max(1, std::atoi(argv[i]));
    }
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!std::getenv("ALSOFT_DRIVERS")) setenv("ALSOFT_DRIVERS", "null", 1);
    const fs::path base = fs::temp_directory_path() / ("lustrin-startup-" + std::to_string(getpid()));
    const fs::path fresh = base / "fresh", player = base / "player", hello = base / "peer";
    const std::string assets = (fs::absolute(probe).parent_path() / "assets").string();

    // The player's folder: one start makes the player.
    MakeHome(player);
    if (Once(player, {probe, "--multiple", "--make-player", "Ada"}).milliseconds < 0) {
        std::fprintf(stderr, "the probe did not reach the main menu\n");
        fs::remove_all(base);
        return 1;
    }

    Case cases[4] = {{"fresh user folder", {}, {}},
                     {"player already made", {}, {}},
                     {"peer hello world", {}, {}},
                     {"peer like for like", {}, {}}};
    // The cases run in a round, by their index in cases.
    std::vector<int> running = {0, 1};
    if (!peer.empty()) running.push_back(2);
    if (!like.empty()) running.push_back(3);
    const int caseCount = static_cast<int>(running.size());
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d, load average %.2f\n", round + 1, LoadAverage());
        for (int k = 0; k < caseCount; ++k) {
            const int c = running[(round + k) % caseCount];
            Run run;
            if (c == 0) {
                MakeHome(fresh);
                run = Once(fresh, {probe, "--multiple"});
            } else if (c == 1) {
                run = Once(player, {probe, "--multiple"});
            } else if (c == 2) {
                MakeHome(hello);
                run = Once(hello, {"love", peer});
            } else {
                MakeHome(hello);
                run = Once(hello, {"love", like, assets});
            }
            if (run.milliseconds < 0) {
                std::fprintf(stderr, "%s: no first frame\n", cases[c].name);
                fs::remove_all(base);
                return 1;
            }
            std::printf("  %-20s %8.1f ms to the first frame, peak resident %6.1f MB\n", cases[c].name,
                        run.milliseconds, run.peakKilobytes / 1024.0);
            cases[c].times.push_back(run.milliseconds);
            cases[c].peaks.push_back(run.peakKilobytes / 1024.0);
        }
        std::fflush(stdout);
    }
    fs::remove_all(base);

    std::printf("\nmedians of %d rounds\n%-20s %10s %10s %9s %9s %9s %9s\n", rounds, "case", "ms", "peak MB",
                "ms x peer", "MB x peer", "ms x like", "MB x like");
    auto medians = [&](int c, double& ms, double& mb) {
        ms = cases[c].times.empty() ? 0 : Median(cases[c].times);
        mb = cases[c].peaks.empty() ? 0 : Median(cases[c].peaks);
    };
    double peerMs, peerMb, likeMs, likeMb;
    medians(2, peerMs, peerMb);
    medians(3, likeMs, likeMb);
    for (int c : running) {
        double ms, mb;
        medians(c, ms, mb);
        std::printf("%-20s %10.1f %10.1f %9.2f %9.2f %9.2f %9.2f\n", cases[c].name, ms, mb,
                    peerMs > 0 ? ms / peerMs : 0.0, peerMb > 0 ? mb / peerMb : 0.0,
                    likeMs > 0 ? ms / likeMs : 0.0, likeMb > 0 ? mb / likeMb : 0.0);
    }
    return 0;
}
