// Whole-program tests: the small test game runs on the real SDL platform (offscreen driver).
#include "tests/support/TTestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
// The test game as a child process whose output is read line by line.
class TGameProcess {
public:
    explicit TGameProcess(std::vector<std::string> arguments, std::string program = TS_TESTGAME) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        std::vector<char*> argv;
        argv.push_back(program.data());
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        m_fd = pipeFds[0];
    }
    ~TGameProcess() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            Wait();
        }
        if (m_fd >= 0) close(m_fd);
    }

    // Reads lines until one equals line (true) or the output ends (false). The long cap only
    // ends a hung run.
    bool WaitForLine(const std::string& line) {
        std::string next;
        while (ReadLine(next))
            if (next == line) return true;
        return false;
    }
    // Every remaining line of output.
    std::vector<std::string> ReadAll() {
        std::vector<std::string> lines;
        std::string next;
        while (ReadLine(next))
            lines.push_back(next);
        return lines;
    }
    int Wait() {
        if (m_pid <= 0) return -1000;
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? static_cast<signed char>(WEXITSTATUS(status)) : -1000;
    }
    void Terminate() {
        if (m_pid > 0) kill(m_pid, SIGTERM);
    }
    bool IsRunning() const { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    bool ReadLine(std::string& line) {
        line.clear();
        for (;;) {
            const size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return true;
            }
            pollfd waitFor{m_fd, POLLIN, 0};
            if (poll(&waitFor, 1, 120000) <= 0) return false;
            char chunk[512];
            const ssize_t got = read(m_fd, chunk, sizeof chunk);
            if (got <= 0) return false;
            m_buffer.append(chunk, static_cast<size_t>(got));
        }
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_buffer;
};

// The games get a private data and runtime folder even when the runner did not set one.
class TPrivateHome : public ::testing::Environment {
public:
    void SetUp() override {
        const std::filesystem::path home =
            std::filesystem::path(TS_BINARY_DIR) / "test-home" / "platform_sdl_games";
        for (const char* name : {"XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const char* value = std::getenv(name);
            if (value && *value) continue;
            const std::filesystem::path folder =
                home / (std::string(name) == "XDG_DATA_HOME" ? "data" : "run");
            std::filesystem::create_directories(folder);
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
            setenv(name, folder.c_str(), 1);
        }
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
};
const auto* const gPrivateHome = ::testing::AddGlobalTestEnvironment(new TPrivateHome);

size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}
} // namespace

TEST(RunEngine, RunsTheGameAndShutsDownInOrder) {
    TGameProcess game({"--multiple"});
    const std::vector<std::string> lines = game.ReadAll();
    EXPECT_EQ(game.Wait(), 0);
    const std::vector<std::string> expectedOrder = {"create renderer",
                                                    "create sound",
                                                    "init",
                                                    "device 2",
                                                    "device 1",
                                                    "device 0",
                                                    "ready",
                                                    "update",
                                                    "draw",
                                                    "event 0 0",
                                                    "shutdown",
                                                    "destroy windows",
                                                    "delete window manager",
                                                    "destroy text drawer",
                                                    "destroy renderer",
                                                    "delete sound",
                                                    "delete assets",
                                                    "post metrics",
                                                    "shutdown messages",
                                                    "exit 0"};
    size_t previous = 0;
    for (const std::string& line : expectedOrder) {
        const size_t at = IndexOf(lines, line);
        ASSERT_LT(at, lines.size()) << "missing: " << line;
        EXPECT_GE(at, previous) << "out of order: " << line;
        previous = at;
    }
    // The device goes away with the window, before the renderer is destroyed.
    EXPECT_LT(IndexOf(lines, "device 3"), IndexOf(lines, "destroy renderer"));
}

TEST(RunEngine, PluginsComeOnlyFromTheProgramFolder) {
    namespace fs = std::filesystem;
    const fs::path program = fs::path(TS_TESTGAME).parent_path();
    const fs::path assets = program / "assets";
    const fs::path outside = fs::path(TS_BINARY_DIR) / "test-home" / "plugin-outside";
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(dataHome, nullptr);
    const fs::path user = fs::path(dataHome) / "Tumbleset Tests" / "Test Game";
    fs::create_directories(assets);
    fs::create_directories(outside);
    fs::create_directories(user);
    const std::vector<fs::path> made = {program / "b.hvmod",         program / "a.hvmod",
                                        program / "tallyline.hvmod", program / "x.hvmod.bak",
                                        program / "notes.txt",       assets / "inassets.hvmod",
                                        program / "linked.hvmod"};
    for (size_t i = 0; i + 1 < made.size(); ++i)
        std::ofstream(made[i]) << "x";
    std::ofstream(outside / "evil.hvmod") << "x";
    std::ofstream(user / "mine.hvmod") << "x";
    fs::remove(program / "linked.hvmod");
    fs::create_symlink(outside / "evil.hvmod", program / "linked.hvmod");

    TGameProcess game({"--multiple", "options=failinit=1"});
    std::vector<std::string> plugins;
    for (const std::string& line : game.ReadAll())
        if (line.rfind("plugin ", 0) == 0) plugins.push_back(line.substr(7));
    EXPECT_EQ(game.Wait(), 0);
    for (const fs::path& path : made)
        fs::remove(path);
    // Only files of the program folder itself whose names end in ".hvmod", in name order; never
    // "tallyline.hvmod" nor a link out of the folder.
    EXPECT_EQ(plugins, (std::vector<std::string>{"a.hvmod", "b.hvmod"}));
}

TEST(RunEngine, KeysAndTextBecomeEngineEvents) {
    TGameProcess game({"--multiple", "options=typekeys=1&closeafter=20"});
    std::vector<std::string> events;
    for (const std::string& line : game.ReadAll())
        if (line.rfind("event 7 ", 0) == 0 || line.rfind("event 8 ", 0) == 0 ||
            line.rfind("event 9 ", 0) == 0)
            events.push_back(line);
    EXPECT_EQ(game.Wait(), 0);
    const std::vector<std::string> expected = {
        "event 7 13",  "event 9 13",    // Enter, and the character Windows sends with it
        "event 8 13",  "event 7 67",    // Ctrl+C
        "event 9 3",   "event 7 -124",  // Shift+Insert: paste
        "event 9 233", "event 9 128512" // one event for the character beyond U+FFFF
    };
    EXPECT_EQ(events, expected);
}

// Input that comes while a frame is slow is handled before the next frame: the frame timer's ticks
// missed meanwhile do not pile up ahead of it (each pair of them would render a frame first).
TEST(RunEngine, InputAfterASlowFrameComesBeforeTheNextFrame) {
    TGameProcess game({"--multiple", "options=slowframe=1&closeafter=20"});
    const std::vector<std::string> lines = game.ReadAll();
    EXPECT_EQ(game.Wait(), 0);
    const size_t enter = IndexOf(lines, "event 7 13"), second = IndexOf(lines, "update 2");
    ASSERT_LT(enter, lines.size());
    ASSERT_LT(second, lines.size());
    EXPECT_LT(enter, second);
}

// A termination request during start-up (before the main loop) ends the program at once.
TEST(RunEngine, TerminationBeforeTheLoopEndsTheProgram) {
    TGameProcess game({"--multiple", "options=holdinit=1"});
    ASSERT_TRUE(game.WaitForLine("holding"));
    game.Terminate();
    // Ending takes what the exit's checks take on a busy machine; only a program that never ends
    // runs for the minute.
    bool running = true;
    for (int i = 0; i < 1200 && running; ++i) {
        usleep(50 * 1000);
        running = game.IsRunning();
    }
    EXPECT_FALSE(running) << "still running a minute after SIGTERM";
}

TEST(RunEngine, FailedInitSkipsTheLoopButShutsDown) {
    TGameProcess game({"--multiple", "options=failinit=1"});
    const std::vector<std::string> lines = game.ReadAll();
    EXPECT_EQ(game.Wait(), 0);
    EXPECT_LT(IndexOf(lines, "init"), lines.size());
    EXPECT_EQ(IndexOf(lines, "update"), lines.size());
    EXPECT_LT(IndexOf(lines, "shutdown"), IndexOf(lines, "delete assets"));
}

TEST(RunEngine, HostWindowSwitchExitsAtOnce) {
    TGameProcess game({"-wnd=1234"});
    const std::vector<std::string> lines = game.ReadAll();
    EXPECT_EQ(game.Wait(), -1);
    EXPECT_EQ(lines, (std::vector<std::string>{"exit -1"}));
}

TEST(RunEngine, SecondInstanceHandsOverAndExits) {
    // "update" comes from the first frame: the main loop runs (a request to end before it ends
    // the program at once).
    TGameProcess first({"options=closeafter=0"});
    ASSERT_TRUE(first.WaitForLine("update"));

    TGameProcess second({"options=closeafter=0"});
    const std::vector<std::string> lines = second.ReadAll();
    EXPECT_EQ(second.Wait(), 0);
    // It ended before making anything: no init, no window.
    EXPECT_EQ(lines, (std::vector<std::string>{"exit 0"}));
    EXPECT_TRUE(first.IsRunning());

    // With "--multiple" a second one runs beside the first.
    TGameProcess third({"--multiple", "options=closeafter=0"});
    ASSERT_TRUE(third.WaitForLine("update"));
    EXPECT_TRUE(first.IsRunning());
    EXPECT_TRUE(third.IsRunning());

    // A request to end ends the loop as a quit does, without asking the game: no close event.
    first.Terminate();
    third.Terminate();
    const std::vector<std::string> rest = first.ReadAll();
    EXPECT_EQ(IndexOf(rest, "event 0 0"), rest.size());
    EXPECT_LT(IndexOf(rest, "shutdown"), rest.size());
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_EQ(third.Wait(), 0);
}

// The test hook and the collation library beside the program are loaded as the plug-in modules are:
// only where nobody but their owner can change them. Each case places the one library under both
// names beside a copy of the test game; a library that loads runs its constructor (it leaves a
// marker file), replaces the command line and decides string order.
TEST(RunEngine, LibrariesBesideTheProgramLoadOnlyWhereNobodyElseCanChangeThem) {
    namespace fs = std::filesystem;
    char made[] = "/tmp/ts-beside-XXXXXX"; // below /tmp: the whole path must pass the checks
    ASSERT_NE(mkdtemp(made), nullptr);
    const fs::path base = fs::canonical(made);
    const std::string dataHome = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    const char* const names[] = {"hvHarness.so", "hvlocale.so"};
    const struct Case {
        const char* what;
        fs::perms folder;
        fs::perms files;
        const char* refusal; // after "refused: ", the program folder written as "@"; null: loaded
    } cases[] = {
        {"open-folder", fs::perms(0777), fs::perms(0666), "@ is writable by other users"},
        {"open-files", fs::perms(0755), fs::perms(0666), "@/%s is writable by other users"},
        {"owned", fs::perms(0755), fs::perms(0755), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path program = base / c.what / "program";
        const fs::path markers = base / c.what / "markers";
        const fs::path data = base / c.what / "data";
        fs::create_directories(program);
        fs::create_directories(markers);
        fs::create_directories(data);
        fs::permissions(base / c.what, fs::perms(0755));
        std::error_code linked;
        fs::create_hard_link(TS_TESTGAME, program / "ts_testgame", linked);
        if (linked) fs::copy_file(TS_TESTGAME, program / "ts_testgame");
        for (const char* name : names) {
            fs::copy_file(TS_BESIDE_LIBRARY, program / name);
            fs::permissions(program / name, c.files);
        }
        fs::permissions(program, c.folder);
        setenv("TS_LIBRARY_MARKERS", markers.c_str(), 1);
        setenv("XDG_DATA_HOME", data.c_str(), 1); // the game's trace log is this case's own

        TGameProcess game({"--multiple", "options=failinit=1"}, (program / "ts_testgame").string());
        const std::vector<std::string> lines = game.ReadAll();
        EXPECT_EQ(game.Wait(), 0);
        const std::string log =
            TS50::support::TTestFolder::ReadText(data / "Tumbleset Tests" / "Test Game" / "logfile.txt");
        const bool loaded = c.refusal == nullptr;
        EXPECT_EQ(IndexOf(lines, "hooked") < lines.size(), loaded);
        EXPECT_LT(IndexOf(lines, loaded ? "collation by library" : "collation by bytes"), lines.size());
        for (const char* name : names) {
            EXPECT_EQ(fs::exists(markers / (std::string(name) + ".ran")), loaded) << name;
            if (loaded) {
                EXPECT_EQ(log.find(std::string(name) + " refused"), std::string::npos) << log;
                continue;
            }
            char reason[512];
            std::snprintf(reason, sizeof reason, c.refusal, name);
            std::string line = std::string("Library ") + name + " refused: " + reason;
            line.replace(line.find('@'), 1, program.string());
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        }
        fs::permissions(program, fs::perms(0755));
    }
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    unsetenv("TS_LIBRARY_MARKERS");
    fs::remove_all(base);
}
