/*
 * Starts a program straight from an argument vector and leaves a detached thread to collect its
 * exit status, so the caller neither waits nor learns how the program ended.
 */
#include "platform/posix/TProcessLauncher.h"

#include "platform/posix/TSpawnAttributes.h"

#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace TS50 {

bool TProcessLauncher::Start(const std::string& program, const std::vector<std::string>& arguments) {
    if (program.empty()) return false;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, TSpawnAttributes().Get(), argv.data(), environ) != 0)
        return false;
    // Without this waitpid an ended child would stay a zombie while the engine runs.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

} // namespace TS50
