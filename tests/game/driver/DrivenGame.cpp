/*
 * Runs the game as a child process inside a scratch home folder, waits for it to end, and reads
 * back the files it left there. Constructing a DrivenGame empties that home; Run and RunOnScreen
 * then both go through Spawn, which builds the child's environment and truncates the output and
 * error files, so those two files tell of the latest run alone. RunOnScreen brackets the same path
 * with an X server of its own, started before the game and stopped after it.
 */
#include "tests/game/driver/DrivenGame.h"

#include "tests/support/StoredFrame.h"
#include "tests/support/TTestFolder.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves it to the program to declare environ. The X server gets it unchanged, the game an
// altered copy.
extern char** environ;

namespace fs = std::filesystem;
using TS50::support::TTestFolder;

// Two objects with the same topic share one folder, and constructing the second deletes what the
// first one's runs left.
DrivenGame::DrivenGame(std::string program, const std::string& topic)
    : m_program(std::move(program)), m_home(TTestFolder::DataHome() / topic) {
    std::error_code error;
    fs::remove_all(m_home, error);
    fs::create_directories(m_home / "run");
    // The XDG rules want the runtime folder open to its owner alone; Spawn names this folder in
    // XDG_RUNTIME_DIR.
    fs::permissions(m_home / "run", fs::perms::owner_all, error);
}

// "data" has to stay the folder Spawn sets as XDG_DATA_HOME, or the log is looked for where the
// game never wrote it.
fs::path DrivenGame::UserFolder() const {
    return m_home / "data" / "Red Lark" / "lustrin_survey";
}

int DrivenGame::Run(const Environment& environment, const std::vector<std::string>& arguments) {
    std::vector<std::string> words{m_program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return Spawn(std::move(words), environment);
}

// The X server is started here rather than through the usual wrapper script, which waits for the
// server's ready signal with a shell `wait` and hangs for good when the signal comes before the
// wait does (seen on a loaded machine). The server picks a free display itself and writes its
// number to a pipe once it takes connections.
int DrivenGame::RunOnScreen(const std::string& screen, const Environment& environment) {
    int ready[2];
    if (pipe(ready) != 0) return -2000;
    // Only the read end closes on exec. The server must inherit the write end under the same
    // number, since -displayfd names it.
    fcntl(ready[0], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string errors = (m_home / "xserver.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> arguments{
        "Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen, "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t server = -1;
    const int spawned = posix_spawnp(&server, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's write end still open, a server that dies without writing would leave the
    // read below waiting forever instead of meeting the end of the pipe.
    close(ready[1]);
    std::string display;
    char byte = 0;
    // A server that writes "7" and a line end leaves display at "7", so DISPLAY becomes ":7". If
    // the pipe ends with nothing written, display stays empty and the game is not started.
    while (spawned == 0 && read(ready[0], &byte, 1) == 1 && byte != '\n')
        display += byte;
    close(ready[0]);
    if (spawned != 0) return -2000;
    int code = -2000;
    if (!display.empty()) {
        // Added behind the caller's variables, so these two win when a name is given twice.
        Environment withX = environment;
        withX.emplace_back("SDL_VIDEODRIVER", "x11");
        withX.emplace_back("DISPLAY", ":" + display);
        code = Spawn({m_program}, withX);
    }
    // Reached whether or not a display came up. Until waitpid collects it, even a server that has
    // already ended keeps its process id, so the signal cannot hit another process.
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return code;
}

namespace {
// This process's environment with the variables given set (or replaced): the child's alone, so that
// one run's variables (the X display's driver, the data home) do not reach the next test's.
std::vector<std::string> ChildEnvironment(const DrivenGame::Environment& changes) {
    std::vector<std::pair<std::string, std::string>> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // Split at the first equals sign, so a value may hold more of them: "A=b=c" gives "A" and
        // "b=c".
        const size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables.emplace_back(text.substr(0, equals), text.substr(equals + 1));
    }
    // Applied in order, so a later change of the same name replaces an earlier one: "offscreen"
    // followed by "x11" leaves "x11". Spawn relies on this.
    for (const auto& [name, value] : changes) {
        auto found = std::find_if(variables.begin(), variables.end(),
                                  [&name = name](const auto& variable) { return variable.first == name; });
        if (found != variables.end())
            found->second = value;
        else
            variables.emplace_back(name, value);
    }
    std::vector<std::string> texts;
    for (const auto& [name, value] : variables)
        texts.push_back(name + "=" + value);
    return texts;
}
} // namespace

int DrivenGame::Spawn(std::vector<std::string> arguments, const Environment& environment) {
    // The defaults come first and the caller's environment is appended last, which lets a caller
    // override each of them.
    Environment changes{{"XDG_DATA_HOME", (m_home / "data").string()},
                        {"XDG_RUNTIME_DIR", (m_home / "run").string()}};
    // The GL driver's own blocks are reported by the leak checker at exit; address and
    // undefined-behaviour checks stay on.
    const char* asan = std::getenv("ASAN_OPTIONS");
    // Joined behind the inherited options, because the last setting of a sanitizer flag counts.
    changes.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0");
    // A driver chosen for the whole test run is kept; "offscreen" is only the fallback when none
    // is set.
    if (!std::getenv("SDL_VIDEODRIVER")) changes.emplace_back("SDL_VIDEODRIVER", "offscreen");
    changes.insert(changes.end(), environment.begin(), environment.end());
    std::vector<std::string> variables = ChildEnvironment(changes);
#ifndef __SANITIZE_THREAD__
    // A driven program checks no leaks, so its renderer may draw with all its threads, as it does
    // for a player; under ThreadSanitizer it keeps to one.
    std::erase_if(variables, [](const std::string& text) { return text.rfind("LP_NUM_THREADS=", 0) == 0; });
#endif
    // These pointers lead into the strings of variables, so nothing may be added to or erased from
    // it between here and the spawn.
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = (m_home / "output.txt").string(), errors = (m_home / "errors.txt").string();
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Answers an error number rather than setting errno; a program name without a slash is looked
    // up on PATH.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -2000;
    int status = 0;
    waitpid(pid, &status, 0);
    // A program that returns 3 gives 3; one ended by an abort signal has no exit code and gives
    // -1000.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
}

std::string DrivenGame::Output() const {
    return TTestFolder::ReadText(m_home / "output.txt");
}

// The word must stand at the very start of the line, and case counts. A last line without a line
// end gets one.
std::string DrivenGame::OutputLinesStartingWith(const std::string& word) const {
    std::istringstream in(Output());
    std::string line, found;
    while (std::getline(in, line))
        if (line.rfind(word, 0) == 0) found += line + "\n";
    return found;
}

std::string DrivenGame::Report() const {
    return "output:\n" + Output() + "errors:\n" + TTestFolder::ReadText(m_home / "errors.txt") + "log:\n" +
           TTestFolder::ReadText(UserFolder() / "logfile.txt") + "X server:\n" +
           TTestFolder::ReadText(m_home / "xserver.txt");
}

std::string DrivenGame::LogFaults() const {
    std::istringstream log(TTestFolder::ReadText(UserFolder() / "logfile.txt"));
    std::string faults, line;
    while (std::getline(log, line))
        for (const char* fault :
             {"Lua error", "Lua Error", "Failed to run script", "ERROR", "DX Error", "cannot be used"})
            if (line.find(fault) != std::string::npos) {
                faults += line + "\n";
                // One match is enough: a line holding both "ERROR" and "Lua error" is listed once.
                break;
            }
    return faults;
}

::testing::AssertionResult MatchesStoredFrame(const fs::path& path, const std::string& name,
                                              const std::function<bool(int x, int y)>& ignored) {
    TS50::support::FramePng frame;
    if (!frame.Read(path.string())) return ::testing::AssertionFailure() << "no frame captured at " << path;
    ::testing::AssertionResult result = TS50::support::MatchesStoredFrame(
        frame, fs::path(TS_SOURCE_DIR) / "tests" / "data" / "game" / name, ignored);
    if (!result) result << "; this run's frame: " << path;
    return result;
}
