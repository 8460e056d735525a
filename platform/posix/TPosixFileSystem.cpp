/*
 * Implements file access checks, read-only file mapping and the lookup of well-known folders with
 * POSIX calls. The folder lookups take the environment, /proc or a small helper program as their
 * source and give an empty string when they find no answer. BindDefault hands one shared instance
 * to the engine's services, through which the rest of the program can reach it.
 */
#include "platform/posix/TPosixFileSystem.h"

#include "core/base/TEngineServices.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace TS50 {

namespace {

// Runs a program found on the PATH with the given arguments (no shell) and returns what it wrote to
// its standard output; empty when it cannot be started or fails.
std::string RunAndCapture(const char* program, const char* argument) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* const argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
    pid_t child = 0;
    int failed = posix_spawnp(&child, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // Only the child may keep the write end open; otherwise the loop below would never reach the
    // end of the output.
    close(pipeEnds[1]);
    std::string output;
    if (failed == 0) {
        char chunk[512];
        for (;;) {
            ssize_t got = read(pipeEnds[0], chunk, sizeof chunk);
            if (got > 0) {
                output.append(chunk, size_t(got));
            } else if (got < 0 && errno == EINTR) {
                continue;
            } else {
                break;
            }
        }
    }
    close(pipeEnds[0]);
    if (failed != 0) return {};
    int status = 0;
    // The wait comes after the output has been drained: a child blocked on a full pipe would never
    // exit. It is repeated when a signal interrupts it.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    // The program ends its answer with a newline, which would otherwise become part of the path:
    // "/home/me/Desktop\n" becomes "/home/me/Desktop".
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    return output;
}

} // namespace

bool TPosixFileSystem::Access(const std::string& path, int mode) {
    int how = F_OK;
    // Bit 4 asks for reading and bit 2 for writing, so 6 asks for both; with neither, F_OK tests
    // only that the path exists.
    if (mode & 4) how |= R_OK;
    if (mode & 2) how |= W_OK;
    return access(path.c_str(), how) == 0;
}

const uint8_t* TPosixFileSystem::MapFile(const std::string& path, uint64_t& size) {
    size = 0;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    void* view = MAP_FAILED;
    // mmap refuses a length of 0, so an empty file gives null and size 0, just as one that cannot
    // be opened does.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        view = mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd); // the mapping keeps the file alive
    if (view == MAP_FAILED) return nullptr;
    size = uint64_t(info.st_size);
    return static_cast<const uint8_t*>(view);
}

void TPosixFileSystem::UnmapFile(const uint8_t* base, uint64_t size) {
    // The size must be the one MapFile gave for this base, so that the whole mapping is released.
    if (base) munmap(const_cast<uint8_t*>(base), size_t(size));
}

std::string TPosixFileSystem::DesktopFolder() {
    std::string folder = RunAndCapture("xdg-user-dir", "DESKTOP");
    // Only an absolute path is accepted from the helper program; anything else falls back to
    // "Desktop" under HOME.
    if (!folder.empty() && folder.front() == '/') return folder;
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {};
    return std::string(home) + "/Desktop";
}

std::string TPosixFileSystem::DataHome() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask, and the default
    // under HOME is used.
    if (dataHome && dataHome[0] == '/') return dataHome;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share";
    return {};
}

std::string TPosixFileSystem::ExecutablePath() {
    char buffer[4096];
    // readlink adds no terminator, so the returned length alone marks the end of the path.
    ssize_t got = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (got <= 0) return {};
    return std::string(buffer, size_t(got));
}

void TPosixFileSystem::BindDefault() {
    // The services are given a pointer, so the instance is static and outlives this call; binding
    // again passes the same one.
    static TPosixFileSystem instance;
    TEngineServices::Get().fileSystem.Bind(&instance);
}

} // namespace TS50
