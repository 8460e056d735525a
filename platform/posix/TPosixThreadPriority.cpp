#include "platform/posix/TPosixThreadPriority.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace TS50 {

namespace {
constexpr int kNicest = 19;
constexpr int kLeastNice = -20;
constexpr int kStep = 5;
} // namespace

void TPosixThreadPriority::ApplyToCurrentThread(int priority) {
    // On Linux a thread's nice value is its own: PRIO_PROCESS with the thread's id sets just it.
    const id_t thread = static_cast<id_t>(gettid());
    int nice = 0;
    if (priority == -2) {
        nice = kNicest;
    } else if (priority == 1 || priority == -1) {
        errno = 0;
        const int current = getpriority(PRIO_PROCESS, thread);
        if (current == -1 && errno != 0) return;
        nice = std::clamp(priority == 1 ? current - kStep : current + kStep, kLeastNice, kNicest);
    } else {
        return;
    }
    // Raising a thread above its start needs a right an ordinary user lacks: then it stays as it is.
    setpriority(PRIO_PROCESS, thread, nice);
}

} // namespace TS50
