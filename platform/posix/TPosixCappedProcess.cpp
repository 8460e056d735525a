/*
 * Runs a helper program under a limit on its output and on its running time, and reports how it
 * ended. Run puts the input in a memory file, spawns the helper, collects the pipe's output until
 * it ends or a limit is hit, then reaps the process and turns its status into an outcome. One
 * deadline, set after the spawn, governs both the reading and the reaping. Output is handed back
 * only for a helper that exits with 0.
 */
#include "platform/posix/TPosixCappedProcess.h"

#include "platform/posix/TSpawnAttributes.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace TS50 {

namespace {

using Clock = std::chrono::steady_clock;

std::string ProgramFolder() {
    char path[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0) return {};
    // readlink writes no terminator, so the string is made from the length it returned.
    std::string folder(path, static_cast<size_t>(length));
    const size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

// An anonymous file holding the bytes, read from its start; -1 on failure.
int MemoryFileOf(const std::vector<unsigned char>& bytes) {
    const int fd = memfd_create("capped-input", MFD_CLOEXEC);
    if (fd < 0) return -1;
    size_t written = 0;
    // A write may take only part of the bytes or be interrupted by a signal, so it goes on from
    // where the last one stopped.
    while (written < bytes.size()) {
        const ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            close(fd);
            return -1;
        }
        written += static_cast<size_t>(count);
    }
    // The helper's standard input is a duplicate of this descriptor and shares its file position;
    // without the rewind it would start at the end and read nothing.
    if (lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Clamped at 0 because poll takes a negative timeout as waiting forever.
    return left < 0 ? 0 : static_cast<int>(left);
}

// The child's status, waiting for it until the deadline and killing it there.
int Reap(pid_t pid, Clock::time_point deadline, bool& timedOut) {
    int status = 0;
    for (;;) {
        // waitpid has no timeout of its own, so the child is polled about once a millisecond until
        // the deadline.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return status;
        if (done < 0 && errno != EINTR) return -1;
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    timedOut = true;
    kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so this blocking wait ends, and it collects the child so that no
    // zombie stays behind.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return status;
}

} // namespace

TCappedProcess::Result TPosixCappedProcess::Run(const std::string& program,
                                                const std::vector<unsigned char>& input, size_t outputLimit,
                                                int wallMilliseconds) {
    Result result;
    const std::string folder = ProgramFolder();
    if (folder.empty() || program.empty() || program.find('/') != std::string::npos) return result;
    std::string path = folder + "/" + program;

    const int in = MemoryFileOf(input);
    if (in < 0) return result;
    int out[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates on 0 and 1 lose the close-on-exec flag and survive into the helper. Closing
    // from 3 up must come last, since the descriptors being duplicated may lie in that range.
    posix_spawn_file_actions_adddup2(&actions, in, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    char* argv[] = {path.data(), nullptr};
    char* environment[] = {nullptr};
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.c_str(), &actions, TSpawnAttributes().Get(), argv, environment);
    posix_spawn_file_actions_destroy(&actions);
    close(in);
    // The parent has to give up its write end, or the read below would never see the end of the
    // output.
    close(out[1]);
    if (failed != 0) {
        close(out[0]);
        return result;
    }

    // Reserved, not touched: the output lands in place as it comes, however much of it there is.
    result.output.reserve(outputLimit);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(wallMilliseconds);
    bool timedOut = false;
    bool tooMuch = false;
    unsigned char chunk[65536];
    for (;;) {
        pollfd ready = {out[0], POLLIN, 0};
        const int polled = poll(&ready, 1, MillisecondsLeft(deadline));
        if (polled < 0 && errno == EINTR) continue;
        if (polled == 0) {
            timedOut = true;
            break;
        }
        if (polled < 0) break;
        const ssize_t count = read(out[0], chunk, sizeof(chunk));
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (count <= 0) break;
        // Tested before the chunk is added, so the output never exceeds the limit. With a limit of
        // 100000 and 65536 bytes held, a chunk of 40000 would make 105536 and stops the run;
        // reaching exactly 100000 is allowed.
        if (result.output.size() + static_cast<size_t>(count) > outputLimit) {
            tooMuch = true;
            break;
        }
        result.output.insert(result.output.end(), chunk, chunk + count);
    }
    close(out[0]);
    // Killed before reaping, so that Reap need not wait out the time left. A helper that closed
    // its output but still runs is not killed here; Reap gives it until the deadline.
    if (timedOut || tooMuch) kill(pid, SIGKILL);
    const int status = Reap(pid, deadline, timedOut);

    // The limits come before the status: a helper killed here also shows as ended by a signal and
    // would otherwise be reported as kKilled.
    if (tooMuch) {
        result.outcome = Outcome::kTooMuchOutput;
    } else if (timedOut) {
        result.outcome = Outcome::kTimedOut;
    } else if (status < 0) {
        result.outcome = Outcome::kFailed;
        result.code = -1;
    } else if (WIFSIGNALED(status)) {
        result.outcome = Outcome::kKilled;
        result.code = WTERMSIG(status);
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        result.outcome = Outcome::kFinished;
        return result;
    } else {
        result.outcome = Outcome::kFailed;
        result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Partial output is dropped for each outcome but kFinished, which has returned above.
    result.output.clear();
    return result;
}

void TPosixCappedProcess::BindDefault() {
    static TPosixCappedProcess instance;
    TCappedProcess::Bind(&instance);
}

} // namespace TS50
