#include "fuzz/support/FuzzCpuWatch.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TS_FUZZ_SANITIZER_STACK 1
#endif
#endif
#if !defined(TS_FUZZ_SANITIZER_STACK) && (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__))
#define TS_FUZZ_SANITIZER_STACK 1
#endif
#if defined(TS_FUZZ_SANITIZER_STACK)
extern "C" void __sanitizer_print_stack_trace();
#endif
// Under the thread sanitizer printing a stack in a signal handler is reported as an unsafe call.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TS_FUZZ_THREAD_SANITIZER 1
#endif
#endif
#if !defined(TS_FUZZ_THREAD_SANITIZER) && defined(__SANITIZE_THREAD__)
#define TS_FUZZ_THREAD_SANITIZER 1
#endif

namespace TS50 {
namespace {

// How often the watch looks, and how long it gives the watched thread to abort by itself.
constexpr long kLookEveryNanoseconds = 10 * 1000 * 1000;
constexpr int kLooksBeforeAborting = 200;

// Shared with the watch's thread; Start and Stop bump the generation, so that a look that spans
// the end of one input and the start of the next is dropped.
std::atomic<uint64_t> generation{0};
std::atomic<bool> watching{false};
std::atomic<clockid_t> watchedClock{CLOCK_THREAD_CPUTIME_ID};
std::atomic<pthread_t> watchedThread{};
std::atomic<uint64_t> startNanoseconds{0};
std::atomic<uint64_t> limit{0};
std::atomic<FuzzCpuWatch::Overrun> overrunCall{nullptr};

uint64_t Read(clockid_t clock) {
    timespec now{};
    if (clock_gettime(clock, &now) != 0) return 0;
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

// A real-time signal that none of the harnesses' libraries uses: the watched thread's stack is
// printed where it is spending its time.
int StopSignal() {
    return SIGRTMIN + 3;
}

// Runs on the watched thread: the line says that it was stopped while it read.
void PrintStackAndAbort(int) {
    static const char kLine[] = "==fuzz cost== the reading was stopped while it ran, here:\n";
    (void)!write(2, kLine, sizeof kLine - 1);
#if defined(TS_FUZZ_SANITIZER_STACK) && !defined(TS_FUZZ_THREAD_SANITIZER)
    __sanitizer_print_stack_trace();
#endif
    std::abort();
}

void Sleep() {
    timespec pause{0, kLookEveryNanoseconds};
    nanosleep(&pause, nullptr);
}

void* Watch(void*) {
    for (;;) {
        Sleep();
        const uint64_t before = generation.load();
        if (!watching.load()) continue;
        const uint64_t now = Read(watchedClock.load());
        const uint64_t start = startNanoseconds.load();
        if (now < start || now - start <= limit.load() || generation.load() != before) continue;
        const uint64_t used = now - start;
        const FuzzCpuWatch::Overrun overrun = overrunCall.load();
        if (!overrun || !overrun(used)) continue;
        pthread_kill(watchedThread.load(), StopSignal());
        // The watched thread aborts at once; should the signal never reach it, the watch does.
        for (int look = 0; look < kLooksBeforeAborting; ++look)
            Sleep();
        std::abort();
    }
    return nullptr;
}

void StartWatchThread() {
    struct sigaction action = {};
    action.sa_handler = PrintStackAndAbort;
    sigemptyset(&action.sa_mask);
    sigaction(StopSignal(), &action, nullptr);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    pthread_create(&thread, &attributes, Watch, nullptr);
    pthread_attr_destroy(&attributes);
}

} // namespace

void FuzzCpuWatch::Start(uint64_t limitNanoseconds, Overrun overrun) {
    static const bool started = [] {
        StartWatchThread();
        return true;
    }();
    (void)started;
    clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
    if (pthread_getcpuclockid(pthread_self(), &clock) != 0) return;
    generation.fetch_add(1);
    watchedThread.store(pthread_self());
    watchedClock.store(clock);
    limit.store(limitNanoseconds);
    overrunCall.store(overrun);
    startNanoseconds.store(Read(CLOCK_THREAD_CPUTIME_ID));
    watching.store(true);
}

void FuzzCpuWatch::SetLimit(uint64_t limitNanoseconds) {
    limit.store(limitNanoseconds);
}

void FuzzCpuWatch::Stop() {
    watching.store(false);
    generation.fetch_add(1);
}

uint64_t FuzzCpuWatch::Used() {
    const uint64_t now = Read(CLOCK_THREAD_CPUTIME_ID);
    const uint64_t start = startNanoseconds.load();
    return now > start ? now - start : 0;
}

} // namespace TS50
